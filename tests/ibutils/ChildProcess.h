#pragma once
// Running a helper program with an environment of the test's choosing.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brenka::test {

struct ChildResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // its standard output
};

// Runs Program with Args. The environment is this process's, with each
// entry of Overrides set (a value) or removed (nullopt).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::optional<std::string>>& overrides);

} // namespace brenka::test
