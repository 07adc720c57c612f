#pragma once
// The tests' one runner of programs: as a script would run one, without a
// terminal and never for longer than a bound (a run that outlives it is
// killed and reported as hung), or on a terminal of its own, as a user would.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brenka::test {

struct BoundedResult {
    int status = -1;    // exit status; -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    bool hung = false;  // killed at the bound
    double seconds = 0; // how long it ran
    std::string out;
    std::string err;
};

struct BoundedRunOptions {
    std::map<std::string, std::string> env; // exactly the program's environment
    std::string workingDirectory;           // "" keeps the test's own
    std::chrono::seconds bound{60};
    // Called once while the program runs, with its process id.
    std::function<void(pid_t)> whileRunning;
    // Where stdout goes instead of being captured: a file to open for
    // writing, or "" for none (the program starts with it closed).
    std::optional<std::string> stdoutTo;
};

// Runs `program` with `args` in a session of its own without a terminal;
// stdin reads nothing; stdout and stderr are captured.
BoundedResult RunBounded(const std::string& program, const std::vector<std::string>& args,
                         const BoundedRunOptions& options);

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

// This process's environment, with each entry of `overrides` set (a value)
// or removed (nullopt).
Environment EnvironmentWith(const std::map<std::string, std::optional<std::string>>& overrides);

} // namespace brenka::test
