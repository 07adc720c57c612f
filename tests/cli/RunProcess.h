#pragma once
// Running a program the way a script or a terminal user would.

#include <map>
#include <string>
#include <vector>

namespace brenka::test {

struct ProcessResult {
    int status = -1; // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
    int signal = 0; // the signal that ended it, if one did
};

using Environment = std::map<std::string, std::string>;

// Runs `program` with `args` and exactly `env`, in a session of its own
// without a terminal; stdin reads nothing; stdout and stderr are captured.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const Environment& env);

// Runs `program` on a new pseudo-terminal (stdin, stdout and stderr, and the
// controlling terminal). When `answerAfter` shows up in the output, `answer`
// and a line end are typed. `out` holds what the terminal showed.
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                            const std::string& answerAfter = "", const std::string& answer = "");

struct TerminalOptions {
    // When answerAfter shows up in the output, answer is typed, followed by
    // a line end when lineEnd is set.
    std::string answerAfter;
    std::string answer;
    bool lineEnd = true;
    std::string workingDirectory; // "" keeps the test's own
    bool coreDumps = false;       // lifts the limit on core dump size
};
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                            const TerminalOptions& options);

} // namespace brenka::test
