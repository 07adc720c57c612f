// brenka-cli as the hourly check runs it, when a server falls silent: the
// metrics still say which database did not complete, and an output file is
// left as it was by a run that is stopped.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "LaggingDatabase.h"
#include "TcpRelay.h"
#include "support/RunProcess.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

class SilentMonitoring : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Execute(LaggingSchema());
        file_ = (folder_.Path() / "brenka.prom").string();
        // How many answers a whole scan takes; the one before the detach's
        // comes while the scan's connection is open.
        TcpRelay relay;
        const BoundedResult whole = Run(relay, {});
        ASSERT_EQ(whole.status, 1) << whole.err;
        answers_ = relay.Answers();
        ASSERT_GE(answers_, 3u);
    }
    BoundedResult Run(const TcpRelay& relay, const std::vector<std::string>& flags,
                      const std::function<void(pid_t)>& whileRunning = {},
                      const std::vector<std::string>& after = {}) const
    {
        std::vector<std::string> args = {"--format", "openmetrics", "--output", file_};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(LocationThroughPort(relay.Port(), db_.Path()));
        args.insert(args.end(), after.begin(), after.end());
        BoundedRunOptions options;
        options.env = CliEnvironment(ServerCredentials().password);
        options.bound = std::chrono::seconds(60);
        options.whileRunning = whileRunning;
        return RunBounded(kCli, args, options);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDatabase db_;
    TempFolder folder_{"brenka-metrics-"};
    std::string file_;
    std::size_t answers_ = 0;
};

// The database whose server fell silent is timed out and says so with a
// completion of 0; the one behind it, reached directly, completes.
TEST_F(SilentMonitoring, ATimedOutDatabaseHasItsCompletionOfZero)
{
    TempDatabase behind;
    behind.Execute(LaggingSchema());
    TcpRelay relay;
    relay.WithholdAfter(answers_ - 2);
    const BoundedResult run = Run(relay, {"--timeout", "1"}, {}, {behind.Path()});
    ASSERT_FALSE(run.hung);
    EXPECT_TRUE(relay.WaitWithheld(std::chrono::milliseconds(0)));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("Timed out after 1 s."), std::string::npos) << run.err;
    const std::string metrics = ReadFileText(file_);
    // The location's backslashes doubled in its label.
    std::string label = LocationThroughPort(relay.Port(), db_.Path());
    for (std::size_t at = 0; (at = label.find('\\', at)) != std::string::npos; at += 2)
        label.insert(at, "\\");
    EXPECT_NE(metrics.find("brenka_scan_complete{database=\"" + label + "\"} 0\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("brenka_scan_complete{database=\"" + behind.Path() + "\"} 1\n"), std::string::npos)
        << metrics;
    const BoundedResult check =
        RunBounded("/bin/sh", {"-c", "exec /usr/bin/promtool check metrics < \"$0\"", file_}, {});
    EXPECT_EQ(check.status, 0) << check.out << check.err << metrics;
}

// SIGTERM (as systemd stops a unit) or SIGINT while the server is silent:
// the run ends as interrupted and the file keeps what it held.
TEST_F(SilentMonitoring, AnInterruptedRunLeavesTheFileAsItWas)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::ofstream(file_) << "# the last hour's metrics\n";
        TcpRelay relay;
        relay.WithholdAfter(answers_ - 2);
        const BoundedResult run = Run(relay, {"--jobs", "1"}, [&](pid_t pid) {
            ASSERT_TRUE(relay.WaitWithheld(std::chrono::seconds(20)));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(pid, signal);
        });
        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFileText(file_), "# the last hour's metrics\n");
        EXPECT_EQ(Names(), std::vector<std::string>{"brenka.prom"});
    }
}

} // namespace
} // namespace brenka::test
