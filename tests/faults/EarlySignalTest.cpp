// SIGTERM and SIGINT in the first milliseconds of a run, from the moment the
// system's loader hands the program over, before its scan has started: the
// run ends as interrupted (exit 143 or 130, "Interrupted." on stderr), and
// --output's file keeps its old content, with no new file left beside it.
// The loader's moment is told by an audit module of the loader's own
// (LD_AUDIT), which writes a byte to descriptor 3 then.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/FileText.h"
#include "support/TempFolder.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"

extern char** environ;

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

struct Ended {
    int status = -1; // exit status, -1 when a signal ended it
    int signal = 0;
    std::string err;
};

// Starts the program, waits until the loader is done with it, waits
// `delay` more and sends `signal`.
Ended SignalledRun(const std::vector<std::string>& args, const std::string& errFile, int signal,
                   std::chrono::microseconds delay)
{
    std::vector<std::string> argvItems = {kCli};
    argvItems.insert(argvItems.end(), args.begin(), args.end());
    std::vector<std::string> envItems;
    for (const auto& [name, value] : CliEnvironment(ServerCredentials().password))
        envItems.push_back(name + "=" + value);
    envItems.push_back(std::string("LD_AUDIT=") + BRENKA_LOADER_AUDIT);
    // In a sanitizer build, the leak checker's tracer fails on a process
    // loaded with an audit module ("Tracer caught signal 11"); every other
    // run of the program is checked for leaks.
    envItems.push_back("ASAN_OPTIONS=detect_leaks=0");
    int loaded[2];
    if (::pipe2(loaded, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<char*> argv, envp;
    for (std::string& item : argvItems)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    for (std::string& item : envItems)
        envp.push_back(item.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, loaded[1], 3);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(loaded[1]);
    if (spawned != 0) {
        ::close(loaded[0]);
        throw std::runtime_error("posix_spawn failed");
    }
    char byte = 0;
    const bool handedOver = ::read(loaded[0], &byte, 1) == 1;
    ::close(loaded[0]);
    std::this_thread::sleep_for(delay);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ended ended;
    if (!handedOver)
        ended.err = "the loader never said it was done\n";
    if (WIFEXITED(status))
        ended.status = WEXITSTATUS(status);
    else
        ended.signal = WTERMSIG(status);
    ended.err += ReadFileText(errFile);
    return ended;
}

TEST(EarlySignal, TheFirstMillisecondsEndAsInterrupted)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const TempFolder folder("brenka-early-");
    const std::string report = (folder.Path() / "report.json").string();
    const std::string errFile = (folder.Path() / "err").string();
    std::ofstream(report) << "old\n";

    struct Case {
        int signal;
        int microseconds;
    };
    const Case cases[] = {{SIGTERM, 200},   {SIGTERM, 1000},  {SIGTERM, 2000}, {SIGTERM, 4000}, {SIGTERM, 7000},
                          {SIGTERM, 10000}, {SIGTERM, 15000}, {SIGINT, 500},   {SIGINT, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + std::to_string(c.microseconds) + " us after the loader");
        const Ended ended = SignalledRun({"--adjust", "--format", "json", "--output", report, db.Path()}, errFile,
                                         c.signal, std::chrono::microseconds(c.microseconds));
        EXPECT_EQ(ended.signal, 0);
        EXPECT_EQ(ended.status, 128 + c.signal) << ended.err;
        EXPECT_TRUE(ended.err.ends_with("brenka-cli: Interrupted.\n")) << ended.err;
        EXPECT_EQ(ReadFileText(report), "old\n");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"err", "report.json"}));
    }
}

} // namespace
} // namespace brenka::test
