/*
 * Runs a program with posix_spawn in a session of its own, with stdin read from /dev/null and
 * stderr, and stdout unless redirected, sent to files in a temporary folder. It then polls waitpid
 * every 20 ms until the child exits or the bound passes; at the bound the whole session is killed
 * with SIGKILL. SpawnSetup owns the spawn objects for the length of the call. Pointers builds the
 * argv and envp arrays, which point into string vectors that must outlive the spawn. The output
 * files are read only after the child has been reaped, and the folder removes them when the
 * function returns.
 */
#include "support/BoundedRun.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brenka::test {

namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    // Both objects are set up here and torn down in the destructor, so a throw later in RunBounded
    // still releases them.
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The pointers alias the strings' own buffers, so `items` must stay alive and unchanged while they
// are used; the trailing nullptr ends the array as argv and envp require, and an empty `items`
// yields just {nullptr}.
std::vector<char*> Pointers(std::vector<std::string>& items)
{
    std::vector<char*> pointers;
    for (std::string& item : items)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

BoundedResult RunBounded(const std::string& program, const std::vector<std::string>& args,
                         const BoundedRunOptions& options)
{
    // The captured output, removed on every path.
    const TempFolder folder("brenka-fault-run-");
    const std::string outPath = (folder.Path() / "out").string();
    const std::string errPath = (folder.Path() / "err").string();

    SpawnSetup setup;
    // Any read from stdin sees end of file at once.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // There are three cases: no stdoutTo captures stdout into the temp file; "" starts the child
    // with fd 1 closed; otherwise the named file is opened without O_CREAT or O_TRUNC, so it must
    // already exist and is written from its start.
    if (!options.stdoutTo)
        posix_spawn_file_actions_addopen(&setup.actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else if (options.stdoutTo->empty())
        posix_spawn_file_actions_addclose(&setup.actions, 1);
    else
        posix_spawn_file_actions_addopen(&setup.actions, 1, options.stdoutTo->c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
    // POSIX_SPAWN_SETSID makes the child a session and group leader with its group id equal to its
    // pid, which is what lets kill(-pid) below reach everything it started.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);

    std::vector<std::string> argvItems = {program};
    argvItems.insert(argvItems.end(), args.begin(), args.end());
    // Nothing is inherited: an empty map gives the program an empty environment.
    std::vector<std::string> envItems;
    for (const auto& [name, value] : options.env)
        envItems.push_back(name + "=" + value);
    const std::vector<char*> argv = Pointers(argvItems);
    const std::vector<char*> envp = Pointers(envItems);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn returns its error number rather than setting errno, hence strerror(failed);
    // `program` is used as a path, not looked up in PATH.
    if (const int failed =
            ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()))
        throw std::runtime_error("Cannot start " + program + ": " + std::strerror(failed));

    BoundedResult result;
    try {
        // If the callback throws, the child's session is killed and reaped before rethrowing, so
        // no process outlives the test.
        if (options.whileRunning)
            options.whileRunning(pid);
    } catch (...) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw;
    }

    int status = 0;
    for (;;) {
        // With WNOHANG this returns 0 while the child is still running, which falls through to the
        // bound check.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        // With the default bound of 60 s, the first poll after 60 s kills the run, so `seconds`
        // can exceed the bound by about one poll interval plus the kill.
        if (std::chrono::steady_clock::now() - started > options.bound) {
            result.hung = true;
            ::kill(-pid, SIGKILL); // its whole session
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A killed run, hung ones included, exits by signal: status stays -1 and signal holds SIGKILL.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}

} // namespace brenka::test
