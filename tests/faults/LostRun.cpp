/*
 * Helpers for adjusting scans that lose their server part-way. AnswersInWholeRun first measures a
 * complete run through a relay, so tests can choose where to cut one. After a cut run,
 * ExpectFailedPartWay checks the error and the rows listed, ExpectOnlyListedGeneratorsSet checks
 * that only those tables' generators moved, and ExpectNextRunsComplete checks that two direct runs
 * finish the work. Between cases, ResetGenerators puts the generators back.
 */
#include "LostRun.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "FaultSupport.h"

namespace brenka::test {

namespace {

BoundedResult Scan(const std::string& location, const std::function<void(pid_t)>& whileRunning = {})
{
    BoundedRunOptions options;
    options.whileRunning = whileRunning;
    options.env = CliEnvironment(ServerCredentials().password);
    options.bound = std::chrono::seconds(60);
    return RunBounded(kCli, {"--adjust", "--format", "tsv", location}, options);
}

std::string Gen(int n)
{
    // Matches the key ReadState uses for a generator, as in "GEN G07".
    return "GEN " + LaggingGenerator(n);
}

} // namespace

BoundedResult ScanThroughRelay(const TempDatabase& db, const TcpRelay& relay,
                               const std::function<void(pid_t)>& whileRunning)
{
    return Scan(LocationThroughPort(relay.Port(), db.Path()), whileRunning);
}

std::size_t AnswersInWholeRun(const TempDatabase& db)
{
    const DatabaseState before = ReadState(db);
    const TcpRelay relay;
    const BoundedResult run = ScanThroughRelay(db, relay);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(OutputRows(run.out).size(), static_cast<std::size_t>(kLaggingTables));
    // The whole run raised every generator. Setting them back and comparing with the state read
    // first leaves db as the cut runs need it.
    ResetGenerators(db);
    EXPECT_EQ(StateDifferences(ReadState(db), before), "");
    // The relay's count of the server's answers, from which callers choose drop points such as a
    // quarter or a half.
    return relay.Answers();
}

std::size_t ExpectFailedPartWay(const BoundedResult& run)
{
    EXPECT_FALSE(run.hung) << "still running after " << run.seconds << " s";
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 2) << run.err;
    // The client library's own words for a lost connection.
    EXPECT_TRUE(run.err.find("connection") != std::string::npos || run.err.find("network") != std::string::npos)
        << run.err;
    const std::vector<std::string> rows = OutputRows(run.out);
    EXPECT_GT(rows.size(), 0u) << "lost before any table was checked";
    EXPECT_LT(rows.size(), static_cast<std::size_t>(kLaggingTables)) << "lost after the last table";
    // The rows must be the first tables in order, from T01, with none skipped.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], LaggingRow(static_cast<int>(i + 1)));
    std::printf("lost after %zu of %d rows, in %.1f s: %s", rows.size(), kLaggingTables, run.seconds, run.err.c_str());
    return rows.size();
}

void ExpectOnlyListedGeneratorsSet(const DatabaseState& before, const DatabaseState& after, std::size_t listed)
{
    DatabaseState expected = before;
    // Every listed table but the last must have its generator at the table's highest ID. With
    // listed = 3, G01 and G02 are expected at 1001 and 1002, and G03 is handled below.
    for (std::size_t i = 1; i + 1 <= listed; ++i)
        expected[Gen(static_cast<int>(i))] = expected["MAX " + LaggingTable(static_cast<int>(i))];
    // The last listed generator: set when its commit reached the server.
    if (listed > 0) {
        const int last = static_cast<int>(listed);
        // The last one, G03 in that example, is accepted either unchanged or at 1003.
        if (after.at(Gen(last)) != before.at(Gen(last)))
            expected[Gen(last)] = expected["MAX " + LaggingTable(last)];
    }
    EXPECT_EQ(StateDifferences(after, expected), "");
}

void ExpectNextRunsComplete(const TempDatabase& db, const DatabaseState& before)
{
    const DatabaseState left = ReadState(db);
    std::vector<std::string> stillLagging;
    DatabaseState adjusted = left;
    for (int n = 1; n <= kLaggingTables; ++n) {
        // A generator below its table's highest ID still lags, so the next run must list that
        // table's row.
        if (left.at(Gen(n)) < left.at("MAX " + LaggingTable(n)))
            stillLagging.push_back(LaggingRow(n));
        // After the next run, every generator should stand at the highest ID its table had before.
        adjusted[Gen(n)] = before.at("MAX " + LaggingTable(n));
    }

    // Runs directly on the file path, without the relay, so nothing cuts it.
    const BoundedResult next = Scan(db.Path());
    EXPECT_EQ(next.status, 1) << next.err;
    EXPECT_EQ(OutputRows(next.out), stillLagging);
    EXPECT_EQ(StateDifferences(ReadState(db), adjusted), "");

    // With nothing left lagging, this run must exit 0 with no output.
    const BoundedResult after = Scan(db.Path());
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "");
}

} // namespace brenka::test
