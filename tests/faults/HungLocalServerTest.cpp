// A hung server on this machine, met on a bare path: the local-server probe's
// services attach is the first to meet it. The scan must end within the
// probe's connect time-out (15 s) plus a little, with the error the
// database attach gives a silent server, so that the command line and the
// window say the same whichever attach met it first.
//
// The probe is pointed at a silent port of the test's own; the machine's
// server is left alone.

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "support/ScanBench.h"
#include "FaultSupport.h"
#include "TcpRelay.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "ibutils/IbUtils.h"
#include "scan/ErrorText.h"
#include "scan/Scanner.h"

namespace brenka::test {
namespace {

// Restarts the location utilities with the probe aimed at Port, and with
// the module's defaults again afterwards.
class ProbeAimedAt {
public:
    explicit ProbeAimedAt(int port)
    {
        LocalServerProbeSettings probe;
        probe.protocol = TProtocol::TCP;
        probe.serverName = "127.0.0.1/" + std::to_string(port);
        IbUtilsShutdown();
        IbUtilsStartup(probe);
    }
    ~ProbeAimedAt()
    {
        IbUtilsShutdown();
        IbUtilsStartup();
    }
    ProbeAimedAt(const ProbeAimedAt&) = delete;
    ProbeAimedAt& operator=(const ProbeAimedAt&) = delete;
};

struct RunOutcome {
    std::string shown; // what a front end shows for the error; empty when none
    double seconds = 0;
};

RunOutcome ScanOf(const std::string& location)
{
    ScanBench bench;
    bench.location = location;
    bench.userName = ServerCredentials().user;
    bench.password = "not-the-password";
    RunOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        bench.Run();
    } catch (const std::exception& e) {
        outcome.shown = ErrorText(e);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

TEST(HungLocalServer, ScanOnABarePathEndsWithTheSilentServerError)
{
    SilentServer server;
    const ProbeAimedAt probe(server.Port());

    // At the same time, for comparison: the database attach meeting the same
    // silent server through a location that names it.
    std::future<RunOutcome> direct =
        std::async(std::launch::async, ScanOf, LocationThroughPort(server.Port(), "/tmp/nowhere.fdb"));
    const RunOutcome bare = ScanOf("/tmp/nowhere.fdb");
    const RunOutcome named = direct.get();

    std::printf("bare path, probe met the silent server: %.1f s, \"%s\"\n", bare.seconds, bare.shown.c_str());
    std::printf("named server, attach met it: %.1f s, \"%s\"\n", named.seconds, named.shown.c_str());
    EXPECT_FALSE(bare.shown.empty());
    EXPECT_EQ(bare.shown, named.shown);
    EXPECT_LT(bare.seconds, 15.0 + 2.0) << "the probe's connect time-out is 15 s";
    EXPECT_GE(server.Accepted(), 2u);
}

} // namespace
} // namespace brenka::test
