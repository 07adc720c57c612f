// A server that accepts the connection and then never answers: the run must
// end by itself, with an error that says what went wrong. What bounds it is
// the attach's connect timeout (15 s), which the client library applies to
// the whole attach, the wait for the server's first answer included.

#include <cstdio>

#include <gtest/gtest.h>

#include "support/RunProcess.h"
#include "FaultSupport.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

TEST(SilentServer, RunEndsWithinTheAttachTimeout)
{
    SilentServer server;
    BoundedRunOptions options;
    options.env = CliEnvironment("not-the-password");
    options.bound = std::chrono::seconds(90);
    const BoundedResult r =
        RunBounded(kCli, {"--adjust", LocationThroughPort(server.Port(), "/tmp/nowhere.fdb")}, options);

    ASSERT_FALSE(r.hung) << "still waiting after " << r.seconds << " s";
    EXPECT_LT(r.seconds, 30.0) << "the attach timeout is 15 s";
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_GE(server.Accepted(), 1u);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty()) << r.out;
    std::printf("silent server: ended after %.1f s with: %s", r.seconds, r.err.c_str());
}

} // namespace
} // namespace brenka::test
