// One database, one adjuster: brenka-cli on the real server with a database
// given under several names in one run, two adjusting processes at once, and
// a run that meets another holding the database. Whatever the way, each
// generator ends exactly at its table's highest key.

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/AdjusterLock.h"
#include "scan/DatabaseIdentity.h"
#include "support/BoundedRun.h"
#include "CliTestSupport.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

// Tables T01..T<count> from SYNCTABLEID, each with a 32-bit key above 10^9,
// so that a generator raised twice by its lag would pass the key's range,
// and each generator at 0.
struct HighKeys {
    int count;

    std::string Table(int n) const { return "T" + std::to_string(100 + n).substr(1); }
    std::string Generator(int n) const { return "G" + std::to_string(100 + n).substr(1); }
    std::int64_t Key(int n) const { return 1'200'000'000 + n; }

    std::vector<std::string> Schema() const
    {
        std::vector<std::string> sql = KeldaSchema();
        for (int n = 1; n <= count; ++n)
            sql.insert(sql.end(), {"CREATE TABLE " + Table(n) + " (ID INTEGER NOT NULL PRIMARY KEY)",
                                   "CREATE GENERATOR " + Generator(n), "INSERT INTO " + Table(n) + " VALUES (7)",
                                   "INSERT INTO " + Table(n) + " VALUES (" + std::to_string(Key(n)) + ")",
                                   "INSERT INTO SYNCTABLEID VALUES ('" + Table(n) + "', '" + Generator(n) + "', 'Y')"});
        return sql;
    }

    // Every generator back to 0, at the file `path`.
    void Reset(const std::string& path) const
    {
        Connection connection;
        Open(connection, path);
        Transaction transaction(connection);
        for (int n = 1; n <= count; ++n) {
            transaction.StartTransaction();
            Query query(connection, transaction);
            query.SQL = {"SET GENERATOR " + Generator(n) + " TO 0"};
            query.ExecSQL();
            transaction.Commit();
        }
    }

    // Every generator's exact value, read in dialect 3, at the file `path`.
    std::vector<std::int64_t> Generators(const std::string& path) const
    {
        Connection connection;
        Open(connection, path);
        Transaction transaction(connection);
        transaction.StartTransaction();
        std::vector<std::int64_t> values;
        for (int n = 1; n <= count; ++n) {
            Query query(connection, transaction);
            query.Dialect = 3;
            query.SQL = {"SELECT GEN_ID(" + Generator(n) + ", 0) FROM RDB$DATABASE"};
            values.push_back(query.SelectInt64().value_or(0));
        }
        transaction.Commit();
        return values;
    }

    static void Open(Connection& connection, const std::string& path)
    {
        connection.DriverName = "IB";
        const Credentials c = ServerCredentials();
        connection.Params = {"Database=" + path, "User_Name=" + c.user, "Password=" + c.password, "Server=localhost"};
        connection.Open();
    }

    std::vector<std::int64_t> Keys() const
    {
        std::vector<std::int64_t> keys;
        for (int n = 1; n <= count; ++n)
            keys.push_back(Key(n));
        return keys;
    }
};

// A path as a json string: with its backslashes escaped (the network form).
std::string Json(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return quoted + "\"";
}

BoundedResult Cli(const std::vector<std::string>& args, const std::function<void(pid_t)>& whileRunning = {})
{
    BoundedRunOptions options;
    const Credentials c = ServerCredentials();
    options.env = {{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}};
    options.bound = std::chrono::seconds(60);
    options.whileRunning = whileRunning;
    return RunBounded(kCli, args, options);
}

// The file of a database that no attachment holds, copied: the same
// creation stamp, another database.
std::string CopyOf(const TempDatabase& db, const std::string& name)
{
    const fs::path copy = fs::path(db.Path()).parent_path() / name;
    fs::copy_file(db.Path(), copy);
    // The server's own user opens it.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    return copy.string();
}

// With the generators at 0 and keys above 10^9, each
// name of one database scanned on its own would raise every generator twice,
// past the 32-bit key's range. Scanned once, by its first mention, whatever
// the jobs; a copy of the file is another database and is scanned too.
TEST(CliOneAdjuster, ADatabaseUnderSeveralNamesIsScannedOnce)
{
    const HighKeys keys{3};
    TempDatabase db;
    db.Execute(keys.Schema());
    const std::string copy = CopyOf(db, "copy.fdb");
    const std::string link = (fs::path(db.Path()).parent_path() / "link.fdb").string();
    fs::create_symlink(db.Path(), link);
    const std::string network = "\\\\localhost\\" + db.Path();
    const std::vector<std::string> names = {db.Path(), db.Path(), link, network, copy};

    std::string rows;
    for (int n = 1; n <= keys.count; ++n)
        rows += "    {\"table\": \"" + keys.Table(n) + "\", \"generator\": \"" + keys.Generator(n) +
                "\", \"max\": " + std::to_string(keys.Key(n)) +
                ", \"value\": 0, \"status\": \"set\", \"after\": " + std::to_string(keys.Key(n)) +
                ", \"room\": " + std::to_string(2147483647 - keys.Key(n)) + "}" + (n < keys.count ? ",\n" : "\n");
    const auto scanned = [&](const std::string& name) {
        return "{\"database\": " + Json(name) + ", \"rows\": [\n" + rows + "  ], \"complete\": true, \"error\": null}";
    };
    const auto same = [&](const std::string& name) {
        return "{\"database\": " + Json(name) +
               ", \"rows\": [], \"complete\": true, \"error\": null, \"same_as\": " + Json(db.Path()) + "}";
    };
    const std::string expected = "[\n  " + scanned(db.Path()) + ",\n  " + same(db.Path()) + ",\n  " + same(link) +
                                 ",\n  " + same(network) + ",\n  " + scanned(copy) + "\n]\n";
    std::string notes;
    for (const std::string& name : {db.Path(), link, network})
        notes += "brenka-cli: " + name + ": the same database as " + db.Path() + "; not scanned again.\n";

    for (const char* jobs : {"4", "1"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        keys.Reset(db.Path());
        keys.Reset(copy);
        std::vector<std::string> args = {"--adjust", "--format", "json", "--jobs", jobs};
        args.insert(args.end(), names.begin(), names.end());
        const BoundedResult r = Cli(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, notes);
        EXPECT_EQ(keys.Generators(db.Path()), keys.Keys());
        EXPECT_EQ(keys.Generators(copy), keys.Keys());
    }

    // Listing only, the same: each row once, from the first mention.
    keys.Reset(db.Path());
    std::vector<std::string> args = {"--format", "tsv"};
    args.insert(args.end(), names.begin(), names.begin() + 4);
    const BoundedResult listed = Cli(args);
    EXPECT_EQ(listed.status, 1) << listed.err;
    std::string tsv;
    for (int n = 1; n <= keys.count; ++n)
        tsv +=
            db.Path() + "\t" + keys.Table(n) + "\t" + keys.Generator(n) + "\t" + std::to_string(keys.Key(n)) + "\t0\n";
    EXPECT_EQ(listed.out, tsv);
}

// Two cron jobs started at once, round after round: they take turns on the
// database, and every generator ends exactly at its key.
TEST(CliOneAdjuster, TwoAdjustingProcessesAtOnce)
{
    const HighKeys keys{20};
    TempDatabase db;
    db.Execute(keys.Schema());
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        keys.Reset(db.Path());
        BoundedResult first, second;
        std::thread other([&] { second = Cli({"--adjust", "--format", "tsv", db.Path()}); });
        first = Cli({"--adjust", "--format", "tsv", db.Path()});
        other.join();
        for (const BoundedResult* r : {&first, &second}) {
            // Rows listed by the one that found them lagging; none by one
            // that came after.
            EXPECT_TRUE(r->status == 0 || r->status == 1) << r->status << r->err;
            EXPECT_EQ(r->err, "");
        }
        EXPECT_EQ(keys.Generators(db.Path()), keys.Keys());
    }
}

// The test holds the database as an adjusting run would. Listing never
// waits; an adjusting run waits within its --timeout and then says who holds
// the database, having changed nothing; one whose wait ends in time adjusts.
TEST(CliOneAdjuster, AnAdjustingRunWaitsForTheOneHoldingTheDatabase)
{
    const HighKeys keys{2};
    TempDatabase db;
    db.Execute(keys.Schema());
    Connection connection;
    db.Open(connection);
    auto held = std::make_unique<AdjusterLock>(ReadDatabaseIdentity(connection), AdjusterLock::KeepWaiting());
    connection.Close();

    const BoundedResult listed = Cli({"--format", "tsv", "--timeout", "30", db.Path()});
    EXPECT_EQ(listed.status, 1) << listed.err;
    EXPECT_LT(listed.seconds, 30.0);

    const BoundedResult refused = Cli({"--adjust", "--all", "--format", "tsv", "--timeout", "2", db.Path()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "brenka-cli: " + db.Path() + ": Another adjusting run holds this database; gave up after 2 s.\n");
    EXPECT_NE(refused.out.find("T01\tG01\t1200000001\t0\tlagging\t\n"), std::string::npos) << refused.out;
    EXPECT_EQ(keys.Generators(db.Path()), (std::vector<std::int64_t>{0, 0}));

    const BoundedResult waited = Cli({"--adjust", "--format", "tsv", db.Path()}, [&](pid_t) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        held.reset();
    });
    EXPECT_EQ(waited.status, 1) << waited.err;
    EXPECT_EQ(waited.err, "");
    EXPECT_EQ(keys.Generators(db.Path()), keys.Keys());
}

} // namespace
} // namespace brenka::test
