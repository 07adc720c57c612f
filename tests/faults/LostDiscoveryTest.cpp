// A --discover run on a database without SYNCTABLEID that loses its
// connection at any point: it reports the lost connection, never a missing
// table.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "TcpRelay.h"
#include "support/RunProcess.h"
#include "support/TempDatabase.h"

namespace brenka::test {
namespace {

// Runs brenka-cli --discover on every table with tsv output, through the relay's port so the relay
// can count or cut the server's answers. The 60 s bound turns a hang into a hung result.
BoundedResult Discover(const TcpRelay& relay, const TempDatabase& db)
{
    BoundedRunOptions options;
    options.env = CliEnvironment(ServerCredentials().password);
    options.bound = std::chrono::seconds(60);
    return RunBounded(kCli, {"--discover", "--all", "--format", "tsv", LocationThroughPort(relay.Port(), db.Path())},
                      options);
}

TEST(LostDiscovery, ALostConnectionIsReportedAsItselfAtEveryPoint)
{
    TempDatabase db(3);
    db.Execute({"create generator G", "create table T (ID integer not null primary key)",
                "insert into T (ID) values (5)",
                "create trigger T_BI for T before insert as begin NEW.ID = GEN_ID(G, 1); end"});
    std::size_t answers = 0;
    {
        const TcpRelay relay;
        const BoundedResult whole = Discover(relay, db);
        ASSERT_EQ(whole.status, 1) << whole.err;
        // One row: table T, whose generator G stands at 0 below its row with ID 5, with the
        // trigger T_BI and key ID.
        ASSERT_EQ(whole.out, "T\tG\t5\t0\tlagging\t\tT_BI\tID\n");
        // The whole run's answer count fixes every point at which the loop below can cut the
        // connection.
        answers = relay.Answers();
    }
    // Tries every cut point short of the full conversation, one fresh relay each.
    for (std::size_t drop = 1; drop < answers; ++drop) {
        SCOPED_TRACE("dropped after " + std::to_string(drop) + " of " + std::to_string(answers) + " answers");
        TcpRelay relay;
        relay.DropAfter(drop);
        const BoundedResult run = Discover(relay, db);
        ASSERT_FALSE(run.hung);
        // Whatever query was cut off, the error must never read as a missing SYNCTABLEID.
        EXPECT_EQ(run.err.find("SYNCTABLEID"), std::string::npos) << run.err;
        // Lost at the detach, the run had done all its work.
        if (run.status != 2) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "T\tG\t5\t0\tlagging\t\tT_BI\tID\n");
            continue;
        }
        EXPECT_TRUE(relay.Dropped());
        EXPECT_TRUE(run.err.find("connection") != std::string::npos || run.err.find("network") != std::string::npos)
            << run.err;
    }
}

} // namespace
} // namespace brenka::test
