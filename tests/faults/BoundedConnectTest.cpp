// --timeout bounds the opening of the connection wherever the server falls
// silent: before its first answer, or in the middle of the attach. The run
// ends at the bound, says the server did not answer, keeps its output whole
// and exits with 2; the attach it gave up is never waited for.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProcess.h"
#include "support/ProductSchema.h"
#include "FaultSupport.h"
#include "JsonCheck.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

constexpr int kTimeout = 3;

BoundedResult RunWithTimeout(const std::string& location, const std::string& format)
{
    BoundedRunOptions options;
    options.env = CliEnvironment(ServerCredentials().password);
    options.bound = std::chrono::seconds(60);
    return RunBounded(kCli, {"--format", format, "--timeout", std::to_string(kTimeout), location}, options);
}

void ExpectEndedAtTheBound(const BoundedResult& r, const std::string& location)
{
    ASSERT_FALSE(r.hung) << "still waiting after " << r.seconds << " s";
    EXPECT_EQ(r.signal, 0);
    EXPECT_GE(r.seconds, kTimeout - 0.5);
    EXPECT_LT(r.seconds, kTimeout + 2.0);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "brenka-cli: " + location + ": The server did not answer within 3 s.\n");
}

TEST(BoundedConnect, SilentFromTheStart)
{
    SilentServer server;
    const std::string location = "127.0.0.1/" + std::to_string(server.Port()) + ":/tmp/nowhere.fdb";
    for (const std::string format : {"tsv", "json"}) {
        SCOPED_TRACE(format);
        const BoundedResult r = RunWithTimeout(location, format);
        ExpectEndedAtTheBound(r, location);
        if (format == "json") {
            EXPECT_TRUE(IsOneJsonDocument(r.out)) << r.out;
            EXPECT_NE(r.out.find("\"error\": \"The server did not answer within 3 s.\""), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_GE(server.Accepted(), 2u);
}

// The relay passes the first answers of the attach on, then holds what the
// client says next: the attach is left waiting half-way.
TEST(BoundedConnect, SilentInTheMiddleOfTheAttach)
{
    TempDatabase db;
    for (const std::size_t answers : {1u, 2u}) {
        SCOPED_TRACE("held after " + std::to_string(answers) + " answers");
        TcpRelay relay;
        relay.HoldAfter(answers); // and never released
        const std::string location = "127.0.0.1/" + std::to_string(relay.Port()) + ":" + db.Path();
        const BoundedResult r = RunWithTimeout(location, "json");
        EXPECT_TRUE(relay.WaitHeld(std::chrono::milliseconds(0)));
        ExpectEndedAtTheBound(r, location);
        EXPECT_TRUE(IsOneJsonDocument(r.out)) << r.out;
        EXPECT_NE(r.out.find("\"complete\": false"), std::string::npos) << r.out;
    }
}

// The bound leaves a server that answers alone: the same relay, not held,
// carries the whole run.
TEST(BoundedConnect, AnsweringServerRunsToTheEnd)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    TcpRelay relay;
    const std::string location = "127.0.0.1/" + std::to_string(relay.Port()) + ":" + db.Path();
    const BoundedResult r = RunWithTimeout(location, "tsv");
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GT(relay.Answers(), 2u);
}

} // namespace
} // namespace brenka::test
