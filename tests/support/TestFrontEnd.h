#pragma once
// The scan's front end over plain values, for tests.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "scan/ScanFrontEnd.h"
#include "support/ProductSchema.h"

namespace brenka::test {

struct Row {
    std::string table, generator, maxValue, genValue;
    bool operator==(const Row&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.table << " | " << r.generator << " | " << r.maxValue << " | " << r.genValue;
}

// The front end that tests drive: settings and captions as plain values,
// rows collected in order, every read of the adjust choice counted.
struct TestFrontEnd : IScanFrontEnd {
    std::string location, userName, password;
    std::string pathCaption = "DB Path", userNameCaption = "Username", passwordCaption = "Password";
    // The answer to the n-th read of the adjust choice; `adjust` after the last.
    std::vector<bool> adjustPlan;
    bool adjust = false;
    mutable std::size_t adjustReads = 0;
    std::vector<Row> rows;
    std::size_t clears = 0;

    std::string DatabaseLocation() const override { return location; }
    std::string UserName() const override { return userName; }
    std::string Password() const override { return password; }
    std::string PathCaption() const override { return pathCaption; }
    std::string UserNameCaption() const override { return userNameCaption; }
    std::string PasswordCaption() const override { return passwordCaption; }
    bool AdjustGenerators() const override
    {
        const std::size_t read = adjustReads++;
        return read < adjustPlan.size() ? adjustPlan[read] : adjust;
    }
    void ClearResults() override
    {
        rows.clear();
        ++clears;
    }
    void AddResultRow(const std::string& t, const std::string& g, const std::string& m, const std::string& v) override
    {
        rows.push_back({t, g, m, v});
    }
};

} // namespace brenka::test
