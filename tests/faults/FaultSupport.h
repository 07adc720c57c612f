#pragma once
// What the fault tests share: the program under test, its environment and
// locations that reach a database through a port of 127.0.0.1.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "support/TempDatabase.h"

namespace brenka::test {

inline const std::string kCli = BRENKA_CLI_PATH;

// The environment of a script that knows the server's credentials.
inline std::map<std::string, std::string> CliEnvironment(const std::string& password)
{
    return {{"ISC_USER", ServerCredentials().user}, {"ISC_PASSWORD", password}, {"PATH", "/usr/bin:/bin"}};
}

// The network form of a location: the server "127.0.0.1/port", then the
// database's path on it.
inline std::string LocationThroughPort(int port, const std::string& path)
{
    return "\\\\127.0.0.1/" + std::to_string(port) + "\\" + path;
}

// A watcher for BoundedRunOptions::whileRunning: sets `seconds` to when
// reached() first held, counted from `started`, unless the program ended or
// `bound` passed first. The program's own start-up lies before that moment,
// so a bound counted from it does not grow with a slow machine.
inline std::function<void(pid_t)> WhenReached(std::function<bool()> reached, std::optional<double>& seconds,
                                              std::chrono::steady_clock::time_point started, std::chrono::seconds bound)
{
    return [reached = std::move(reached), &seconds, started, bound](pid_t pid) {
        using Clock = std::chrono::steady_clock;
        for (;;) {
            if (reached()) {
                seconds = std::chrono::duration<double>(Clock::now() - started).count();
                return;
            }
            siginfo_t info{};
            const bool ended =
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
            if (ended || Clock::now() - started > bound)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
}

} // namespace brenka::test
