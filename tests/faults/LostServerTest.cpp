// A scan with adjusting loses its server part-way: the run ends with the
// client library's error, keeps what it did and does nothing else; the next
// run finishes the work.

#include <gtest/gtest.h>

#include "LostRun.h"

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
// open. Nothing bounds this wait today but TCP keep-alive (hours with the
// system's defaults): the attach's connect timeout no longer applies, and
// the client library has no timeout for an answer. Disabled until the
// database layer bounds every exchange; run with
// --gtest_also_run_disabled_tests to see it.
TEST_F(LostServer, DISABLED_ServerFallsSilentMidScan)
{
    TcpRelay relay;
    relay.HoldAfter(answers_ / 2); // and never released
    const BoundedResult run = ScanThroughRelay(db_, relay);
    EXPECT_FALSE(run.hung) << "still waiting after " << run.seconds << " s";
    EXPECT_EQ(run.status, 2) << run.err;
}

} // namespace
} // namespace brenka::test
