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

} // namespace
} // namespace brenka::test
