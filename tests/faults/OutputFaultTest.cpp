// Output that cannot be written: a full disk, or no standard output at all.
// The run ends with exit 2 and says why on stderr; a generator is set only
// after its row was written, and with stdout closed nothing reaches the
// server (the connection must not take stdout's place).

#include <gtest/gtest.h>

#include "support/BoundedRun.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

TEST(OutputFault, AWriteThatFailsEndsTheRunBeforeAnyChange)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const DatabaseState before = ReadState(db);
    struct Case {
        std::string stdoutTo;
        std::string format;
        std::string err;
        bool connects; // table and tsv write nothing before the first row
    };
    const std::string full = "brenka-cli: Cannot write the output: No space left on device.\n";
    const std::string closed = "brenka-cli: Cannot write the output: Bad file descriptor.\n";
    const Case cases[] = {
        {"/dev/full", "table", full, true}, {"/dev/full", "tsv", full, true}, {"/dev/full", "json", full, false},
        {"", "table", closed, false},       {"", "tsv", closed, false},       {"", "json", closed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.stdoutTo.empty() ? std::string("stdout closed") : c.stdoutTo) + ", " + c.format);
        const TcpRelay relay;
        BoundedRunOptions options;
        options.env = CliEnvironment(ServerCredentials().password);
        options.stdoutTo = c.stdoutTo;
        const BoundedResult r =
            RunBounded(kCli, {"--adjust", "--format", c.format, LocationThroughPort(relay.Port(), db.Path())}, options);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(relay.Answers() > 0, c.connects) << relay.Answers() << " answers";
        EXPECT_EQ(StateDifferences(ReadState(db), before), "");
    }
}

// The same for the two commands that only write.
TEST(OutputFault, HelpAndVersionCheckTheirWritesToo)
{
    for (const char* option : {"--help", "--version"}) {
        for (const char* stdoutTo : {"/dev/full", ""}) {
            BoundedRunOptions options;
            options.stdoutTo = stdoutTo;
            const BoundedResult r = RunBounded(kCli, {option}, options);
            EXPECT_EQ(r.status, 2) << option << " " << stdoutTo;
            EXPECT_EQ(r.err.rfind("brenka-cli: Cannot write the output: ", 0), 0u) << r.err;
        }
    }
}

} // namespace
} // namespace brenka::test
