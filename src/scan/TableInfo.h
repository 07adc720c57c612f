#pragma once
// One table to examine: the table, its key column and the generator that
// feeds the key. Names are stored upper-cased (a to z only), then trimmed of
// leading and trailing characters of code 32 or less.

#include <memory>
#include <string>
#include <vector>

namespace brenka {

class TBrenkaTableInfo {
public:
    TBrenkaTableInfo(const std::string& aTablename, const std::string& aFieldName, const std::string& aGeneratorName);

    const std::string& Tablename() const noexcept { return FTablename; }
    const std::string& FieldName() const noexcept { return FFieldName; }
    const std::string& GeneratorName() const noexcept { return FGeneratorName; }

private:
    std::string FTablename;
    std::string FGeneratorName;
    std::string FFieldName;
};

// The ordered list of tables of one run; it owns its descriptors.
using TTableList = std::vector<std::unique_ptr<TBrenkaTableInfo>>;

} // namespace brenka
