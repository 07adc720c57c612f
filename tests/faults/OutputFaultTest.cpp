// Output that cannot be written: a full disk, or no standard output at all.
// The run ends with exit 2 and says why on stderr; a generator is set only
// after its row was written, and with stdout closed nothing reaches the
// server (the connection must not take stdout's place).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "support/RunProcess.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

TEST(OutputFault, AWriteThatFailsEndsTheRunBeforeAnyChange)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const DatabaseState before = ReadState(db);
    struct Case {
        std::string stdoutTo;
        std::string format;
        std::string err;
        bool connects; // table and tsv write nothing before the first row
    };
    const std::string full = "brenka-cli: Cannot write the output: No space left on device.\n";
    const std::string closed = "brenka-cli: Cannot write the output: Bad file descriptor.\n";
    const Case cases[] = {
        {"/dev/full", "table", full, true}, {"/dev/full", "tsv", full, true}, {"/dev/full", "json", full, false},
        {"", "table", closed, false},       {"", "tsv", closed, false},       {"", "json", closed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.stdoutTo.empty() ? std::string("stdout closed") : c.stdoutTo) + ", " + c.format);
        const TcpRelay relay;
        BoundedRunOptions options;
        options.env = CliEnvironment(ServerCredentials().password);
        options.stdoutTo = c.stdoutTo;
        const BoundedResult r =
            RunBounded(kCli, {"--adjust", "--format", c.format, LocationThroughPort(relay.Port(), db.Path())}, options);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(relay.Answers() > 0, c.connects) << relay.Answers() << " answers";
        EXPECT_EQ(StateDifferences(ReadState(db), before), "");
    }
}

// A reader that goes away, as `brenka-cli --adjust | head -n 1` does: once
// its pipe is closed, the run sends no further raise. With SIGPIPE as a
// shell leaves it, the program ends quietly by that signal, as cat and grep
// do; where SIGPIPE is ignored, the write fails and the run ends with exit 2
// and says so. The run is stopped while the test takes everything it wrote
// and closes the pipe, so that what it wrote is known exactly.
TEST(OutputFault, AClosedPipeEndsTheRunBeforeItsNextRaise)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const DatabaseState before = ReadState(db);
    std::vector<std::string> environment;
    for (const auto& [name, value] : CliEnvironment(ServerCredentials().password))
        environment.push_back(name + "=" + value);
    struct Case {
        const char* what;
        bool ignored;
        int signal; // that ends the run, or 0
        int status; // when no signal ends it
        std::string err;
    };
    const Case cases[] = {
        {"SIGPIPE as a shell leaves it", false, SIGPIPE, 0, ""},
        {"SIGPIPE ignored", true, 0, 2, "brenka-cli: Cannot write the output: Broken pipe.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGenerators(db);
        int out[2], err[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        std::vector<std::string> args = {kCli, "--adjust", "--format", "tsv", db.Path()};
        std::vector<char*> argv, envp;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::signal(SIGPIPE, c.ignored ? SIG_IGN : SIG_DFL);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);

        // The first row, then the run held still while the rest of what it
        // wrote is taken and the pipe closed.
        std::string written;
        char buffer[4096];
        while (written.find('\n') == std::string::npos) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0) << "the run wrote no row";
            written.append(buffer, static_cast<std::size_t>(n));
        }
        ::kill(pid, SIGSTOP);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        ::fcntl(out[0], F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            written.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        ::kill(pid, SIGCONT);
        std::string said;
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
            if (n > 0)
                said.append(buffer, static_cast<std::size_t>(n));
        ::close(err[0]);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        if (c.signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.status);
        }
        EXPECT_EQ(said, c.err);
        // Each row the run wrote was raised after it; none after them.
        const std::vector<std::string> rows = OutputRows(written);
        ASSERT_LT(rows.size(), static_cast<std::size_t>(kLaggingTables)) << "the run ended before the pipe closed";
        DatabaseState expected = before;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            // The last row may end where its head ends: its names and
            // values, written before the raise, without the key column that
            // follows with the row's tail.
            const std::string row = LaggingRow(n);
            const bool headOnly = i + 1 == rows.size() && rows[i] == row.substr(0, row.rfind('\t'));
            if (!headOnly) {
                EXPECT_EQ(rows[i], row);
            }
            expected["GEN " + LaggingGenerator(n)] = before.at("MAX " + LaggingTable(n));
        }
        EXPECT_EQ(StateDifferences(ReadState(db), expected), "");
    }
}

// The same for the two commands that only write.
TEST(OutputFault, HelpAndVersionCheckTheirWritesToo)
{
    for (const char* option : {"--help", "--version"}) {
        for (const char* stdoutTo : {"/dev/full", ""}) {
            BoundedRunOptions options;
            options.stdoutTo = stdoutTo;
            const BoundedResult r = RunBounded(kCli, {option}, options);
            EXPECT_EQ(r.status, 2) << option << " " << stdoutTo;
            EXPECT_EQ(r.err.rfind("brenka-cli: Cannot write the output: ", 0), 0u) << r.err;
        }
    }
}

} // namespace
} // namespace brenka::test
