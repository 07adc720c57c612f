// brenka-cli with DISPLAY naming an X display that never answers: the
// command line does not look for the server's window, so it never connects
// to the display and does not wait for it; the run goes on to the database.

#include <memory>

#include <gtest/gtest.h>

#include "support/XvfbDisplay.h"
#include "FaultSupport.h"
#include "support/RunProcess.h"

namespace brenka::test {
namespace {

TEST(FrozenDisplay, CliOnABarePathNeverConnectsToTheDisplay)
{
    std::unique_ptr<SilentDisplay> display;
    try {
        display = std::make_unique<SilentDisplay>();
    } catch (const std::exception& e) {
        FAIL() << "This test needs a local X socket of its own: " << e.what();
    }
    BoundedRunOptions options;
    options.env = CliEnvironment(ServerCredentials().password);
    options.env["DISPLAY"] = display->Name();
    options.bound = std::chrono::seconds(60);
    // A bare path is what sends the run through the local-server probe.
    const BoundedResult r = RunBounded(kCli, {"/tmp/brenka-no-such-folder/none.fdb"}, options);

    ASSERT_FALSE(r.hung) << "still waiting after " << r.seconds << " s";
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("none.fdb"), std::string::npos) << "the database's own error: " << r.err;
    EXPECT_EQ(display->Accepted(), 0u) << "brenka-cli connected to the display";
    // The window check alone would have waited 3 s for the display.
    EXPECT_LT(r.seconds, 2.5);
}

} // namespace
} // namespace brenka::test
