// A scan with adjusting loses its server part-way: the run ends with the
// client library's error, keeps what it did and does nothing else; the next
// run finishes the work.

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "LostRun.h"
#include "scan/NameText.h"

namespace brenka::test {
namespace {

class LostServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Execute(LaggingSchema());
        before_ = ReadState(db_);
        answers_ = AnswersInWholeRun(db_);
    }

    TempDatabase db_;
    DatabaseState before_;
    std::size_t answers_ = 0;
};

TEST_F(LostServer, ConnectionDroppedMidScan)
{
    // At a quarter and at half of the conversation.
    for (const std::size_t part : {4u, 2u}) {
        SCOPED_TRACE("dropped after 1/" + std::to_string(part) + " of " + std::to_string(answers_) + " answers");
        TcpRelay relay;
        relay.DropAfter(answers_ / part);
        const BoundedResult run = ScanThroughRelay(db_, relay);
        EXPECT_TRUE(relay.Dropped());
        const std::size_t listed = ExpectFailedPartWay(run);
        ExpectOnlyListedGeneratorsSet(before_, ReadState(db_), listed);
        ExpectNextRunsComplete(db_, before_);
        ResetGenerators(db_);
    }
}

// A server that stops answering after the attach, with the connection left
// open: nothing in the client library bounds that wait, so --timeout does;
// a second, healthy database of the same run is listed all the same.
TEST_F(LostServer, ServerFallsSilentMidScan)
{
    TempDatabase healthy;
    healthy.Execute(LaggingSchema());
    constexpr int kTimeout = 4;
    TcpRelay relay;
    relay.HoldAfter(answers_ / 2); // and never released
    const std::string silent = LocationThroughPort(relay.Port(), db_.Path());

    BoundedRunOptions options;
    options.env = CliEnvironment(ServerCredentials().password);
    options.bound = std::chrono::seconds(60);
    const BoundedResult run = RunBounded(
        kCli, {"--adjust", "--format", "tsv", "--timeout", std::to_string(kTimeout), silent, healthy.Path()}, options);

    ASSERT_FALSE(run.hung) << "still waiting after " << run.seconds << " s";
    EXPECT_TRUE(relay.WaitHeld(std::chrono::milliseconds(0)));
    EXPECT_LT(run.seconds, kTimeout + 2.0);
    EXPECT_EQ(run.status, 2) << run.err;
    // Held at a table's advance, the run cannot know whether it reached the
    // server: it says so of that table.
    const std::string timedOut = "brenka-cli: " + silent + ": Timed out after " + std::to_string(kTimeout) + " s.\n";
    EXPECT_TRUE(run.err == timedOut || (run.err.starts_with("brenka-cli: Warning: " + silent + ": table ") &&
                                        run.err.ends_with(": the raise was sent but its answer never came; run "
                                                          "again to confirm it.\n" +
                                                          timedOut)))
        << run.err;

    // The silent database's rows up to the silence, then every row of the
    // healthy one, and each generator set only after its row was written.
    // The tsv column shows the location with its backslashes doubled.
    const std::string silentColumn = ShownColumnText(silent);
    std::vector<std::string> silentRows, healthyRows;
    for (const std::string& line : OutputRows(run.out)) {
        if (line.rfind(silentColumn + "\t", 0) == 0)
            silentRows.push_back(line.substr(silentColumn.size() + 1));
        else if (line.rfind(healthy.Path() + "\t", 0) == 0)
            healthyRows.push_back(line.substr(healthy.Path().size() + 1));
        else
            ADD_FAILURE() << "a row of no database: " << line;
    }
    EXPECT_GT(silentRows.size(), 0u);
    EXPECT_LT(silentRows.size(), static_cast<std::size_t>(kLaggingTables));
    for (std::size_t i = 0; i < silentRows.size(); ++i)
        EXPECT_EQ(silentRows[i], LaggingRow(static_cast<int>(i + 1)));
    ASSERT_EQ(healthyRows.size(), static_cast<std::size_t>(kLaggingTables));
    for (std::size_t i = 0; i < healthyRows.size(); ++i)
        EXPECT_EQ(healthyRows[i], LaggingRow(static_cast<int>(i + 1)));
    ExpectOnlyListedGeneratorsSet(before_, ReadState(db_), silentRows.size());
}

} // namespace
} // namespace brenka::test
