// The server itself stops in the middle of an adjusting scan and is started
// again. This test stops the machine's only server, so it runs alone, and
// it starts the server again on every way out.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "LostRun.h"

namespace brenka::test {
namespace {

const std::string kScripts = BRENKA_SCRIPTS_DIR;

int RunScript(const std::string& name)
{
    return std::system(("bash '" + kScripts + "/" + name + "'").c_str());
}

// Starts the server again when the test ends, however it ends. The script
// waits 10 s for the port, which a busy machine can overrun: it is asked
// again, a bounded number of times.
struct ServerBackAtEnd {
    ~ServerBackAtEnd()
    {
        for (int attempt = 0; attempt < 6; ++attempt)
            if (RunScript("start-firebird.sh") == 0)
                return;
        ADD_FAILURE() << "The Firebird server did not start again";
    }
};

TEST(ServerRestart, StoppedMidScanThenStartedAgain)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const DatabaseState before = ReadState(db);
    const std::size_t answers = AnswersInWholeRun(db);

    TcpRelay relay;
    relay.HoldAfter(answers / 2);
    BoundedResult run;
    {
        const ServerBackAtEnd serverBack;
        run = ScanThroughRelay(db, relay, [&](pid_t) {
            // Half-way through, the client waits for an answer while the
            // server goes away.
            ASSERT_TRUE(relay.WaitHeld(std::chrono::seconds(30))) << "the scan never got half-way";
            ASSERT_EQ(RunScript("stop-firebird.sh"), 0);
            relay.Release();
        });
    }
    const std::size_t listed = ExpectFailedPartWay(run);
    ExpectOnlyListedGeneratorsSet(before, ReadState(db), listed);
    ExpectNextRunsComplete(db, before);
}

} // namespace
} // namespace brenka::test
