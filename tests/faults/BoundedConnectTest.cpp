// --timeout bounds the opening of the connection wherever the server falls
// silent: before its first answer, or in the middle of the attach. The run
// ends at the bound, says the server did not answer, keeps its output whole
// and exits with 2; the attach it gave up is never waited for.

#include <chrono>
#include <functional>
#include <optional>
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

// A run and the moment it first reached the server, both counted from its
// start: the run's own start-up, however slow the machine is, lies before
// that moment, and the bound starts just before it.
struct TimedRun {
    BoundedResult result;
    std::optional<double> reachedSeconds;
};

// reached() tells whether the run has reached the server yet.
TimedRun RunWithTimeout(const std::string& location, const std::string& format, const std::function<bool()>& reached)
{
    using Clock = std::chrono::steady_clock;
    TimedRun run;
    BoundedRunOptions options;
    options.env = CliEnvironment(ServerCredentials().password);
    options.bound = std::chrono::seconds(60);
    options.whileRunning = WhenReached(reached, run.reachedSeconds, Clock::now(), options.bound);
    run.result = RunBounded(kCli, {"--format", format, "--timeout", std::to_string(kTimeout), location}, options);
    return run;
}

// The run gave up at the bound: not before it, and, counted from when it
// reached the server, before a second bound could have passed. A run that
// waited for the attach it gave up would wait for the client library's own
// 15 s, or for ever.
void ExpectEndedAtTheBound(const TimedRun& run, const std::string& location)
{
    const BoundedResult& r = run.result;
    ASSERT_FALSE(r.hung) << "still waiting after " << r.seconds << " s";
    ASSERT_TRUE(run.reachedSeconds) << "the run never reached the server: " << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_GE(r.seconds, kTimeout - 0.5);
    EXPECT_LT(r.seconds - *run.reachedSeconds, 2.0 * kTimeout)
        << "reached the server after " << *run.reachedSeconds << " s, ended after " << r.seconds << " s";
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "brenka-cli: " + location + ": The server did not answer within 3 s.\n");
}

TEST(BoundedConnect, SilentFromTheStart)
{
    SilentServer server;
    const std::string location = "127.0.0.1/" + std::to_string(server.Port()) + ":/tmp/nowhere.fdb";
    for (const std::string format : {"tsv", "json"}) {
        SCOPED_TRACE(format);
        const std::size_t before = server.Accepted();
        const TimedRun run = RunWithTimeout(location, format, [&] { return server.Accepted() > before; });
        const BoundedResult& r = run.result;
        ExpectEndedAtTheBound(run, location);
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
        const TimedRun run = RunWithTimeout(location, "json", [&] { return relay.Answers() > 0; });
        const BoundedResult& r = run.result;
        EXPECT_TRUE(relay.WaitHeld(std::chrono::milliseconds(0)));
        ExpectEndedAtTheBound(run, location);
        EXPECT_TRUE(IsOneJsonDocument(r.out)) << r.out;
        EXPECT_NE(r.out.find("\"complete\": false"), std::string::npos) << r.out;
    }
}

// The bound leaves a server that answers alone: the same relay, not held,
// carries the whole run, and the lagging row read through it comes out
// (exit status 1: a generator lags).
TEST(BoundedConnect, AnsweringServerRunsToTheEnd)
{
    TempDatabase db;
    std::vector<std::string> sql = KeldaSchema();
    sql.insert(sql.end(), {"INSERT INTO JEDTL VALUES (120)", "SET GENERATOR JEDTLNO_GENERATOR TO 100"});
    db.Execute(sql);
    TcpRelay relay;
    const std::string location = "127.0.0.1/" + std::to_string(relay.Port()) + ":" + db.Path();
    const BoundedResult r = RunWithTimeout(location, "tsv", [] { return true; }).result;
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\n");
    EXPECT_GT(relay.Answers(), 2u);
}

} // namespace
} // namespace brenka::test
