#pragma once
// Running a program as a script would, but never for longer than a bound:
// a run that outlives it is killed and reported as hung.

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

} // namespace brenka::test
