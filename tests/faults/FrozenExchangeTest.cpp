// A server that freezes at any byte of its side of the conversation, the
// last answers (the commit's and the detach's) among them: with --timeout 3
// each run ends within two seconds of the bound, exits 2, keeps its json
// output one whole document, and reports each raise as the server may have
// left it. The cases run several at once, each on a database of its own.

#include <algorithm>
#include <chrono>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProductSchema.h"
#include "support/RunProcess.h"
#include "FaultSupport.h"
#include "JsonCheck.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

constexpr int kTimeout = 3;
// What a run may take after its bound: breaking the connection off, writing
// its output and ending, which for a sanitizer build on a loaded machine
// (six runs at once here, beside other tests) came to just over a second.
// A close or a cancel given a bound of its own would take kTimeout more.
constexpr double kEndAfterBound = 2.0;
// Cases at once: each mostly waits for its bound.
constexpr int kWorkers = 6;
// The end of the conversation, in bytes the server sends, covered in steps.
constexpr std::size_t kEndBytes = 200;
constexpr std::size_t kEndStep = 10;
// Points spread over the rest of it.
constexpr std::size_t kEarlierPoints = 12;

struct Lagging {
    const char* table;
    const char* generator;
    int highest;
    int start;
};
const Lagging kLagging[] = {{"A_LAG", "A_GEN", 120, 100}, {"B_LAG", "B_GEN", 8, 7}};

std::vector<std::string> Schema()
{
    std::vector<std::string> sql = KeldaSchema();
    for (const Lagging& t : kLagging)
        sql.insert(sql.end(),
                   {std::string("CREATE TABLE ") + t.table + " (ID INTEGER NOT NULL PRIMARY KEY)",
                    std::string("CREATE GENERATOR ") + t.generator,
                    std::string("INSERT INTO ") + t.table + " VALUES (" + std::to_string(t.highest) + ")",
                    std::string("INSERT INTO SYNCTABLEID VALUES ('") + t.table + "', '" + t.generator + "', 'Y')"});
    return sql;
}

void Reset(const TempDatabase& db)
{
    std::vector<std::string> sql;
    for (const Lagging& t : kLagging)
        sql.push_back(std::string("SET GENERATOR ") + t.generator + " TO " + std::to_string(t.start));
    db.Execute(sql);
}

// The status of a table's row in a json document ("" for none).
std::string StatusOf(const std::string& json, const std::string& table)
{
    const std::size_t row = json.find("{\"table\": \"" + table + "\"");
    if (row == std::string::npos)
        return "";
    const std::string key = "\"status\": \"";
    const std::size_t at = json.find(key, row);
    if (at == std::string::npos || at > json.find('}', row))
        return "";
    const std::size_t begin = at + key.size();
    return json.substr(begin, json.find('"', begin) - begin);
}

// A run through the relay, and when it first heard the server, counted
// from its start: the program's own start-up, however slow the machine
// (a sanitizer build under load), lies before that moment, and the bound
// starts there.
struct RelayedRun {
    BoundedResult result;
    std::optional<double> reachedSeconds;
};

RelayedRun RunThrough(const TcpRelay& relay, const TempDatabase& db, bool adjust)
{
    using Clock = std::chrono::steady_clock;
    RelayedRun run;
    BoundedRunOptions options;
    options.env = CliEnvironment(ServerCredentials().password);
    options.bound = std::chrono::seconds(60);
    options.whileRunning =
        WhenReached([&] { return relay.ServerBytes() > 0; }, run.reachedSeconds, Clock::now(), options.bound);
    std::vector<std::string> args = {"--all",
                                     "--format",
                                     "json",
                                     "--timeout",
                                     std::to_string(kTimeout),
                                     LocationThroughPort(relay.Port(), db.Path())};
    if (adjust)
        args.insert(args.begin(), "--adjust");
    run.result = RunBounded(kCli, args, options);
    return run;
}

struct Case {
    bool adjust;
    std::size_t freezeAfter; // bytes of the server passed on
    std::string Name() const
    {
        return std::string(adjust ? "adjusting" : "report-only") + ", frozen after " + std::to_string(freezeAfter) +
               " bytes";
    }
};

// The points of a conversation of `total` bytes: spread over the start, then
// every step of the end.
std::vector<std::size_t> FreezePoints(std::size_t total)
{
    std::vector<std::size_t> points;
    const std::size_t endStart = total > kEndBytes ? total - kEndBytes : 0;
    for (std::size_t i = 0; i < kEarlierPoints; ++i)
        points.push_back(endStart * i / kEarlierPoints);
    for (std::size_t at = endStart; at < total; at += kEndStep)
        points.push_back(at);
    return points;
}

void Check(const Case& c, const TempDatabase& db)
{
    SCOPED_TRACE(c.Name());
    // The same conversation as the counted one: an adjusting case before
    // on this database raised the generators.
    Reset(db);
    TcpRelay relay;
    relay.FreezeAfterServerBytes(c.freezeAfter);
    const RelayedRun run = RunThrough(relay, db, c.adjust);
    const BoundedResult& r = run.result;
    ASSERT_FALSE(r.hung) << "still waiting after " << r.seconds << " s";
    EXPECT_TRUE(relay.Frozen());
    ASSERT_TRUE(run.reachedSeconds) << "the run never heard the server: " << r.err;
    EXPECT_LT(r.seconds - *run.reachedSeconds, kTimeout + kEndAfterBound)
        << "heard the server after " << *run.reachedSeconds << " s, ended after " << r.seconds << " s";
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(IsOneJsonDocument(r.out)) << r.out;
    if (!c.adjust)
        return;
    // Each row says what is known of its generator.
    for (const Lagging& t : kLagging) {
        SCOPED_TRACE(t.table);
        const int value = db.QueryInt(std::string("SELECT GEN_ID(") + t.generator + ", 0) FROM RDB$DATABASE");
        const std::string status = StatusOf(r.out, t.table);
        if (status == "set")
            EXPECT_EQ(value, t.highest);
        else if (status == "unconfirmed")
            EXPECT_TRUE(value == t.start || value == t.highest) << value;
        else
            EXPECT_EQ(value, t.start) << status;
    }
}

TEST(FrozenExchange, EveryExchangeEndsWithinTheBound)
{
    std::vector<std::unique_ptr<TempDatabase>> databases;
    for (int i = 0; i < kWorkers; ++i) {
        databases.push_back(std::make_unique<TempDatabase>());
        databases.back()->Execute(Schema());
    }

    // How many bytes the server says in a whole run of each kind.
    std::vector<Case> cases;
    for (const bool adjust : {false, true}) {
        Reset(*databases.front());
        TcpRelay relay;
        const BoundedResult whole = RunThrough(relay, *databases.front(), adjust).result;
        ASSERT_EQ(whole.status, 1) << whole.err;
        ASSERT_GT(relay.ServerBytes(), kEndBytes);
        for (const std::size_t at : FreezePoints(relay.ServerBytes()))
            cases.push_back({adjust, at});
    }

    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            for (std::size_t at; (at = next++) < cases.size();)
                Check(cases[at], *databases[static_cast<std::size_t>(i)]);
        });
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace
} // namespace brenka::test
