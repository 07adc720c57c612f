// An adjusting run whose server goes silent at any point of the
// conversation, the advance's answer withheld among them: whatever the server
// did is reported as it may be, and a generator the server moved is never
// shown as lagging. Ended by the run's --timeout, or by SIGINT and SIGTERM.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "scan/AdjusterLock.h"
#include "scan/DatabaseIdentity.h"
#include "support/RunProcess.h"
#include "support/ProductSchema.h"
#include "FaultSupport.h"
#include "JsonCheck.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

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

void ResetGenerators(const TempDatabase& db)
{
    std::vector<std::string> sql;
    for (const Lagging& t : kLagging)
        sql.push_back(std::string("SET GENERATOR ") + t.generator + " TO " + std::to_string(t.start));
    db.Execute(sql);
}

// The status of each lagging table's row in a json document ("" for none).
std::map<std::string, std::string> Statuses(const std::string& json)
{
    std::map<std::string, std::string> statuses;
    for (const Lagging& t : kLagging) {
        std::string& status = statuses[t.table];
        const std::size_t row = json.find("{\"table\": \"" + std::string(t.table) + "\"");
        if (row == std::string::npos)
            continue;
        const std::string key = "\"status\": \"";
        const std::size_t at = json.find(key, row);
        if (at == std::string::npos || at > json.find('}', row))
            continue;
        const std::size_t begin = at + key.size();
        status = json.substr(begin, json.find('"', begin) - begin);
    }
    return statuses;
}

// What the run reported against what the server holds. Returns how many
// generators the server moved while the run said "unconfirmed".
int ExpectReportedAsTheServerLeftThem(const TempDatabase& db, const std::string& json)
{
    int unconfirmedMoved = 0;
    const std::map<std::string, std::string> statuses = Statuses(json);
    for (const Lagging& t : kLagging) {
        SCOPED_TRACE(t.table);
        const int value = db.QueryInt(std::string("SELECT GEN_ID(") + t.generator + ", 0) FROM RDB$DATABASE");
        const std::string& status = statuses.at(t.table);
        if (status == "set") {
            EXPECT_EQ(value, t.highest);
        } else if (status == "unconfirmed") {
            EXPECT_TRUE(value == t.start || value == t.highest) << value;
            unconfirmedMoved += value == t.highest;
            EXPECT_NE(json.find("\"status\": \"unconfirmed\", \"reason\": \"the raise was sent but its answer never "
                                "came\", \"after\": null"),
                      std::string::npos)
                << json;
        } else {
            // Listed as lagging or not reached: never moved.
            EXPECT_TRUE(status == "lagging" || status.empty()) << status;
            EXPECT_EQ(value, t.start);
        }
    }
    return unconfirmedMoved;
}

class UnconfirmedAdvance : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Execute(Schema());
        ResetGenerators(db_);
        // How many answers a whole adjusting run takes.
        const TcpRelay relay;
        const BoundedResult whole = Run(relay, {});
        ASSERT_EQ(whole.status, 1) << whole.err;
        ASSERT_EQ(Statuses(whole.out), (std::map<std::string, std::string>{{"A_LAG", "set"}, {"B_LAG", "set"}}));
        answers_ = relay.Answers();
        ResetGenerators(db_);
        attachAnswers_ = AnswersToAttach();
        ASSERT_LT(attachAnswers_, answers_);
    }

    // A run ended at once (a second signal, or a connection that could not
    // be broken off) leaves its lock file behind; the kernel let go of it.
    void TearDown() override
    {
        Connection connection;
        db_.Open(connection);
        std::error_code ignored;
        std::filesystem::remove(AdjusterLock::LockFilePath(ReadDatabaseIdentity(connection).text), ignored);
    }

    // The answers an attach takes. A server silent within the attach holds
    // the client past any bound that the run has (the client library bounds
    // only the wait for its first answer, and a connection still opening
    // cannot be broken off), so the timeout's points start after it.
    std::size_t AnswersToAttach() const
    {
        const TcpRelay relay;
        Connection connection;
        connection.DriverName = "IB";
        connection.Params = db_.Params();
        std::erase(connection.Params, "Server=localhost");
        connection.Params.push_back("Server=127.0.0.1/" + std::to_string(relay.Port()));
        connection.Open();
        const std::size_t answers = relay.Answers();
        connection.Close();
        return answers;
    }

    // brenka-cli --adjust --format json, the options `flags`, on the test's
    // database through the relay, then on `after`.
    BoundedResult Run(const TcpRelay& relay, const std::vector<std::string>& flags,
                      const std::vector<std::string>& after = {},
                      const std::function<void(pid_t)>& whileRunning = {}) const
    {
        std::vector<std::string> args = {"--adjust", "--format", "json"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(LocationThroughPort(relay.Port(), db_.Path()));
        args.insert(args.end(), after.begin(), after.end());
        BoundedRunOptions options;
        options.env = CliEnvironment(ServerCredentials().password);
        options.bound = std::chrono::seconds(60);
        options.whileRunning = whileRunning;
        return RunBounded(kCli, args, options);
    }

    TempDatabase db_;
    std::size_t answers_ = 0;
    std::size_t attachAnswers_ = 0;
};

// Every point of the conversation while the connection is open, one run
// each: the answers before it pass, the one at it and all after it are
// withheld until --timeout breaks the connection off. (The last answer is the
// detach's: a connection being closed is out of the bound's reach.)
TEST_F(UnconfirmedAdvance, AnswerWithheldAtEveryPointUntilTheTimeout)
{
    int unconfirmedMoved = 0;
    for (std::size_t point = attachAnswers_; point + 1 < answers_; ++point) {
        SCOPED_TRACE("answers withheld from " + std::to_string(point) + " of " + std::to_string(answers_));
        TcpRelay relay;
        relay.WithholdAfter(point);
        const BoundedResult run = Run(relay, {"--timeout", "1"});
        ASSERT_FALSE(run.hung);
        EXPECT_TRUE(relay.WaitWithheld(std::chrono::milliseconds(0)));
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(IsOneJsonDocument(run.out)) << run.out;
        unconfirmedMoved += ExpectReportedAsTheServerLeftThem(db_, run.out);
        ResetGenerators(db_);
    }
    // The case that matters: the server raised a generator and its answer
    // was lost.
    EXPECT_GE(unconfirmedMoved, 1);
}

// SIGINT or SIGTERM (in turn) while the server is silent, at every point of
// the conversation: the run stops at once, finishes its document (the
// database behind it, not yet started, ends as interrupted too) and says so.
TEST_F(UnconfirmedAdvance, SignalWhileTheServerIsSilent)
{
    TempDatabase behind;
    behind.Execute(Schema());
    int unconfirmedMoved = 0;
    for (std::size_t point = 0; point < answers_; ++point) {
        const int signal = point % 2 ? SIGTERM : SIGINT;
        SCOPED_TRACE("answers withheld from " + std::to_string(point) + ", signal " + std::to_string(signal));
        TcpRelay relay;
        relay.WithholdAfter(point);
        const BoundedResult run = Run(relay, {"--jobs", "1"}, {behind.Path()}, [&](pid_t pid) {
            ASSERT_TRUE(relay.WaitWithheld(std::chrono::seconds(20)));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(pid, signal);
        });
        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_EQ(run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1), "brenka-cli: Interrupted.\n") << run.err;
        EXPECT_TRUE(IsOneJsonDocument(run.out)) << run.out;
        EXPECT_NE(run.out.find("{\"database\": \"" + behind.Path() +
                               "\", \"rows\": [], \"complete\": false, \"error\": \"Interrupted.\"}"),
                  std::string::npos)
            << run.out;
        // Brought down with the run, its connection broken off: at most
        // the moment it was given.
        EXPECT_LT(run.seconds, 10.0);
        unconfirmedMoved += ExpectReportedAsTheServerLeftThem(db_, run.out);
        ResetGenerators(db_);
    }
    EXPECT_GE(unconfirmedMoved, 1);
    EXPECT_EQ(behind.QueryInt("SELECT GEN_ID(A_GEN, 0) FROM RDB$DATABASE"), 0);
}

// A location as a json string: its backslashes escaped (the network form).
std::string JsonText(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return quoted + "\"";
}

// Whether the process has taken signal: it is no longer pending for it (a
// second signal sent while the first is pending would be lost in it). Waits
// up to bound.
bool WaitSignalTaken(pid_t pid, int signal, std::chrono::seconds bound)
{
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        bool pending = false;
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
                pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
        if (!pending)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A second SIGINT ends the program at once: it does not wait for a scan
// stuck opening its connection (which nothing breaks off) to be given up,
// and the json document it ends is still one whole document.
TEST_F(UnconfirmedAdvance, SecondSigintEndsAtOnce)
{
    TcpRelay relay;
    relay.WithholdAfter(0); // the server never answers the attach
    std::chrono::steady_clock::time_point first;
    const BoundedResult run = Run(relay, {}, {}, [&](pid_t pid) {
        ASSERT_TRUE(relay.WaitWithheld(std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first = std::chrono::steady_clock::now();
        ::kill(pid, SIGINT);
        ASSERT_TRUE(WaitSignalTaken(pid, SIGINT, std::chrono::seconds(20)));
        ::kill(pid, SIGINT);
    });
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.err, "brenka-cli: Interrupted.\n");
    EXPECT_EQ(run.out, "[\n  {\"database\": " + JsonText(LocationThroughPort(relay.Port(), db_.Path())) +
                           ", \"rows\": [], \"complete\": false, \"error\": \"Interrupted.\"}\n]\n");
    EXPECT_TRUE(IsOneJsonDocument(run.out)) << run.out;
    // Before the 2 s that the first signal alone gives the connection, which
    // start only once the program has taken that signal: a run that waited
    // them out ends later than this whatever the load.
    EXPECT_LT(std::chrono::duration<double>(ended - first).count(), 2.0);
}

} // namespace
} // namespace brenka::test
