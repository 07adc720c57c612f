/*
 * Starts test programs in two ways. RunBounded spawns the program in a new session with stdin on
 * /dev/null and stdout and stderr sent to files in a temporary folder. It polls for the program's
 * end, kills its process group once the bound passes, then reads the files back, and RunProcess
 * turns a hung run into an exception. RunOnTerminal forks onto a pseudo-terminal, collects what
 * the terminal shows and types an answer once a given text appears. EnvironmentWith builds the
 * environment map from this process's own.
 */
#include "support/RunProcess.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <csignal>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brenka::test {

namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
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

// The pointers point into `items`, which must outlive them and must not grow; the final null ends
// the array as argv and envp require.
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
    // Reading stdin gives end of file at once, so a program that asks for input cannot wait for
    // it.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // Unset: captured into `out`. Empty: descriptor 1 starts closed. Otherwise an existing file is
    // opened without O_CREAT, and `out` stays empty since nothing writes the capture file.
    if (!options.stdoutTo)
        posix_spawn_file_actions_addopen(&setup.actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else if (options.stdoutTo->empty())
        posix_spawn_file_actions_addclose(&setup.actions, 1);
    else
        posix_spawn_file_actions_addopen(&setup.actions, 1, options.stdoutTo->c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
    // A new session makes the child lead a process group with its own id, which is what kill(-pid)
    // reaches, its children included.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);

    std::vector<std::string> argvItems = {program};
    argvItems.insert(argvItems.end(), args.begin(), args.end());
    std::vector<std::string> envItems;
    // Only these entries: an empty map gives the program an empty environment.
    for (const auto& [name, value] : options.env)
        envItems.push_back(name + "=" + value);
    const std::vector<char*> argv = Pointers(argvItems);
    const std::vector<char*> envp = Pointers(envItems);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    if (const int failed =
            ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()))
        throw std::runtime_error("Cannot start " + program + ": " + std::strerror(failed));

    BoundedResult result;
    // If whileRunning throws, the program is killed and reaped before the exception goes on, so no
    // child outlives the test.
    try {
        if (options.whileRunning)
            options.whileRunning(pid);
    } catch (...) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw;
    }

    int status = 0;
    // WNOHANG makes waitpid give 0 while the program runs; with a look every 20 ms, a bound of 60
    // s allows about 3000 looks, and the kill comes at most one sleep after the bound.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() - started > options.bound) {
            result.hung = true;
            ::kill(-pid, SIGKILL); // its whole session
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // After a kill at the bound this gives status -1 and signal SIGKILL with hung set; a normal
    // exit gives its code and signal 0.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Read only after the program has ended, so the files hold all it wrote.
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}

namespace {

// argv and envp arrays over strings that outlive them.
struct CStrings {
    explicit CStrings(const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
            pointers.push_back(const_cast<char*>(item.c_str()));
        pointers.push_back(nullptr);
    }
    std::vector<char*> pointers;
};

std::vector<std::string> EnvLines(const Environment& env)
{
    std::vector<std::string> lines;
    for (const auto& [name, value] : env)
        lines.push_back(name + "=" + value);
    return lines;
}

void Wait(pid_t pid, ProcessResult& result)
{
    int status = 0;
    // Blocks until the program ends, retrying when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const Environment& env)
{
    BoundedRunOptions options;
    options.env = env;
    const BoundedResult run = RunBounded(program, args, options);
    // A run past the default bound of 60 s throws, e.g. "... still ran after 60 s", instead of
    // returning partial output.
    if (run.hung)
        throw std::runtime_error(program + " still ran after " + std::to_string(options.bound.count()) + " s");
    return {run.status, run.out, run.err, run.signal};
}

ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                            const std::string& answerAfter, const std::string& answer)
{
    TerminalOptions options;
    options.answerAfter = answerAfter;
    options.answer = answer;
    return RunOnTerminal(program, args, env, options);
}

ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                            const TerminalOptions& options)
{
    std::vector<std::string> argvItems = {program};
    argvItems.insert(argvItems.end(), args.begin(), args.end());
    // Built before the fork so the child only calls chdir, setrlimit, execve and _exit.
    const CStrings argv(argvItems);
    const std::vector<std::string> envItems = EnvLines(env);
    const CStrings envp(envItems);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    if (pid == 0) {
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
            ::_exit(126);
        if (options.coreDumps) {
            // Lifts both the soft and hard core size limit; a failure is ignored and the limit
            // stays.
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
        }
        ::execve(program.c_str(), argv.pointers.data(), envp.pointers.data());
        ::_exit(127);
    }

    ProcessResult result;
    // With no text to wait for, nothing is ever typed.
    bool answered = options.answerAfter.empty();
    char buffer[4096];
    for (;;) {
        pollfd watch{master, POLLIN, 0};
        // A timeout or a poll error both end the loop; only the program itself is killed, not its
        // group.
        if (::poll(&watch, 1, 30000) <= 0) {
            ::kill(pid, SIGKILL); // silent for 30 s: stuck
            break;
        }
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EIO once the program has ended
        result.out.append(buffer, static_cast<std::size_t>(n));
        // The whole output so far is searched, so a prompt split across two reads still matches;
        // the answer is typed once.
        if (!answered && result.out.find(options.answerAfter) != std::string::npos) {
            const std::string line = options.answer + (options.lineEnd ? "\n" : "");
            if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                throw std::runtime_error("Cannot type on the terminal");
            answered = true;
        }
    }
    ::close(master);
    // Reaps the program; after the kill above its status is -1 and signal SIGKILL. `err` stays
    // empty because stderr went to the terminal too.
    Wait(pid, result);
    return result;
}

Environment EnvironmentWith(const std::map<std::string, std::optional<std::string>>& overrides)
{
    Environment env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Split at the first '=', so "A=b=c" gives A with value "b=c"; entries with no '=' are
        // skipped.
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : overrides) {
        // Overrides come after the copy, so they win over this process's values.
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    return env;
}

} // namespace brenka::test
