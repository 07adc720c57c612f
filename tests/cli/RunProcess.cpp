/*
 * Runs a child program either without a terminal or on a pseudo-terminal, and hands back its exit
 * status, the ending signal and what it wrote. RunProcess passes only the environment to
 * RunBounded and turns a run still going past its bound into an exception. RunOnTerminal forks
 * onto a new pseudo-terminal, reads the master side until the child closes it or goes silent,
 * types one answer when a given text first shows up, and only then reaps the child. CStrings and
 * EnvLines build the null-ended argv and envp arrays that execve takes.
 */
#include "RunProcess.h"

#include "support/BoundedRun.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brenka::test {

namespace {

// argv and envp arrays over strings that outlive them.
struct CStrings {
    // Each pointer borrows the c_str() of an item, so the vector passed in must outlive the
    // arrays; the final nullptr ends the list, as execve requires.
    explicit CStrings(const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
            pointers.push_back(const_cast<char*>(item.c_str()));
        pointers.push_back(nullptr);
    }
    std::vector<char*> pointers;
};

// Environment is a std::map, so the lines come out sorted by name; for example, {"ISC_USER", "u"}
// becomes "ISC_USER=u".
std::vector<std::string> EnvLines(const Environment& env)
{
    std::vector<std::string> lines;
    for (const auto& [name, value] : env)
        lines.push_back(name + "=" + value);
    return lines;
}

// Retries waitpid when a signal interrupts it. A child that exits gets its exit code and signal 0;
// one killed by a signal gets status -1 and that signal's number.
void Wait(pid_t pid, ProcessResult& result)
{
    int status = 0;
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
    // Only env is set; every other option, including the bound named in the error message, keeps
    // its default.
    const BoundedResult run = RunBounded(program, args, options);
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
    // argv[0] is the program path itself, followed by the given arguments.
    std::vector<std::string> argvItems = {program};
    argvItems.insert(argvItems.end(), args.begin(), args.end());
    const CStrings argv(argvItems);
    const std::vector<std::string> envItems = EnvLines(env);
    const CStrings envp(envItems);

    int master = -1;
    // In the child, stdin, stdout, stderr and the controlling terminal all become the slave side;
    // the parent reads and writes through master.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    if (pid == 0) {
        // _exit skips the atexit handlers and stream flushes inherited from the test process. Exit
        // code 126 marks a failed chdir and 127 a failed execve.
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
            ::_exit(126);
        if (options.coreDumps) {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
        }
        ::execve(program.c_str(), argv.pointers.data(), envp.pointers.data());
        ::_exit(127);
    }

    ProcessResult result;
    // With no prompt to wait for, the run counts as already answered and nothing is typed.
    bool answered = options.answerAfter.empty();
    char buffer[4096];
    for (;;) {
        pollfd watch{master, POLLIN, 0};
        // Thirty seconds without output, or a poll failure, kills the child; Wait then reports
        // status -1 and SIGKILL.
        if (::poll(&watch, 1, 30000) <= 0) {
            ::kill(pid, SIGKILL); // silent for 30 s: stuck
            break;
        }
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero or an error other than EINTR ends the loop; stderr shares the terminal,
        // so out holds both streams.
        if (n <= 0)
            break; // EIO once the program has ended
        result.out.append(buffer, static_cast<std::size_t>(n));
        // The search covers all output so far, so a prompt split across two reads is still found;
        // answered makes sure it is typed only once.
        if (!answered && result.out.find(options.answerAfter) != std::string::npos) {
            const std::string line = options.answer + (options.lineEnd ? "\n" : "");
            if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                throw std::runtime_error("Cannot type on the terminal");
            answered = true;
        }
    }
    ::close(master);
    // The child is reaped after the master is closed, so status and signal are filled in before
    // returning.
    Wait(pid, result);
    return result;
}

} // namespace brenka::test
