#pragma once
// One table to examine: the table, its key column and the generator that
// feeds the key. Names are stored upper-cased (a to z only), then trimmed of
// leading and trailing characters of code 32 or less; that is how they are
// checked, listed and shown. Beside them the descriptor keeps the names as
// the database stores them, which is what statements name.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brenka {

class TBrenkaTableInfo {
public:
    // Names given by the program: the normalised names are the names.
    TBrenkaTableInfo(const std::string& aTablename, const std::string& aFieldName, const std::string& aGeneratorName);

    // A row of the catalog query: the table and key column as the catalog
    // stores them, the generator name as the product table holds it. Only
    // trailing blanks are dropped from them (they carry no meaning in a
    // name); case and leading characters are part of the name.
    static TBrenkaTableInfo FromCatalog(const std::string& aTablename, const std::string& aFieldName,
                                        const std::string& aGeneratorName);

    const std::string& Tablename() const noexcept { return FTablename; }
    const std::string& FieldName() const noexcept { return FFieldName; }
    const std::string& GeneratorName() const noexcept { return FGeneratorName; }

    // The table and key column exactly as the database stores them.
    const std::string& StoredTablename() const noexcept { return storedTablename_; }
    const std::string& StoredFieldName() const noexcept { return storedFieldName_; }
    // The generator name as given. When MatchesGenerator() it is only what
    // the product table says: the generator is the one of the catalog named
    // GeneratorName() (how the application's SQL without quotes reaches
    // it), else the one with exactly this name. Otherwise it is the name
    // itself.
    const std::string& GivenGeneratorName() const noexcept { return givenGeneratorName_; }
    bool MatchesGenerator() const noexcept { return matchesGenerator_; }

    // A pair found in the catalog itself: the three names exactly as the
    // catalog stores them. They are written delimited, as stored, whatever
    // they hold, so they need not be plain identifiers.
    static TBrenkaTableInfo Discovered(const std::string& aTablename, const std::string& aFieldName,
                                       const std::string& aGeneratorName, const std::string& aSource);
    bool IsDiscovered() const noexcept { return discovered_; }

    // Where the pair came from ("fixed", "SYNCTABLEID", "identity", a
    // trigger's name), when the scan tells it; set while the list is built.
    const std::string& Source() const noexcept { return source_; }
    void SetSource(std::string source) { source_ = std::move(source); }

    // Why a discovered pair's generator is checked but never raised (empty
    // when it may be raised).
    const std::string& HeldReason() const noexcept { return heldReason_; }
    void SetHeldReason(std::string reason) { heldReason_ = std::move(reason); }

private:
    std::string FTablename;
    std::string FGeneratorName;
    std::string FFieldName;

    std::string storedTablename_;
    std::string storedFieldName_;
    std::string givenGeneratorName_;
    bool matchesGenerator_ = false;
    bool discovered_ = false;
    std::string source_;
    std::string heldReason_;
};

// A name as the descriptor stores it: upper-cased (a to z), then trimmed.
std::string NormalisedName(const std::string& name);

// How a row names an object the database stores under `stored`: as stored
// when that is its own normalised form (every ordinary name), else as
// stored in double quotes, as a delimited identifier: a table made as
// "Widget" shows "Widget", apart from a WIDGET beside it.
std::string RowName(const std::string& stored);

// The ordered list of tables of one run; it owns its descriptors.
using TTableList = std::vector<std::unique_ptr<TBrenkaTableInfo>>;

} // namespace brenka
