// One database, one adjuster: brenka-cli on the real server with a database
// given under several names in one run, two adjusting processes at once, and
// a run that meets another holding the database. Whatever the way, each
// generator ends exactly at its table's highest key.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/AdjusterLock.h"
#include "scan/DatabaseIdentity.h"
#include "support/RunProcess.h"
#include "support/ServerAlias.h"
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

std::string UserName()
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? user->pw_name : "?";
}

// This process as the holder of a lock is named.
std::string ThisProcess()
{
    std::string program;
    std::ifstream("/proc/self/comm") >> program;
    return program + ", process " + std::to_string(::getpid()) + ", user " + UserName();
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
                "\", \"key\": \"ID\", \"max\": " + std::to_string(keys.Key(n)) +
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
        tsv += db.Path() + "\t" + keys.Table(n) + "\t" + keys.Generator(n) + "\t" + std::to_string(keys.Key(n)) +
               "\t0\tID\n";
    EXPECT_EQ(listed.out, tsv);
}

// Databases that only look alike to a server that names files in at most
// 254 bytes: two byte-copies, and two restores of one backup, at paths
// longer than that whose first 255 bytes are equal. Each is a database of
// its own and is adjusted; none is taken for the other.
TEST(CliOneAdjuster, DatabasesThatOnlyLookAlikeAreEachScanned)
{
    const HighKeys keys{2};
    TempDatabase db;
    db.Execute(keys.Schema());
    const fs::path folder = fs::path(db.Path()).parent_path();
    const fs::path deep = folder / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    // The server, running as its own user, makes the restores there.
    for (fs::path part = deep; part != folder; part = part.parent_path())
        fs::permissions(part, fs::perms::all);
    const auto copy = [&](const std::string& name) {
        const fs::path to = deep / name;
        fs::copy_file(db.Path(), to);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                fs::perms::others_write | fs::perms::group_read | fs::perms::group_write);
        return to.string();
    };
    const std::string backup = (folder / "test.fbk").string();
    const auto gbak = [&](const std::vector<std::string>& args) {
        const ProcessResult r = RunProcess("/usr/bin/gbak", args, WithCredentials());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    };
    gbak({"-b", "localhost:" + db.Path(), backup});
    const auto restore = [&](const std::string& name) {
        const std::string to = (deep / name).string();
        gbak({"-c", backup, "localhost:" + to});
        return to;
    };

    struct Case {
        const char* what;
        std::string first, second;
    };
    const Case cases[] = {
        {"byte-copies", copy("copy-1.fdb"), copy("copy-2.fdb")},
        {"restores of one backup", restore("restore-1.fdb"), restore("restore-2.fdb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.first.size(), 255u);
        ASSERT_EQ(c.first.substr(0, 255), c.second.substr(0, 255));
        for (const char* jobs : {"2", "1"}) {
            SCOPED_TRACE(std::string("--jobs ") + jobs);
            keys.Reset(c.first);
            keys.Reset(c.second);
            const BoundedResult r = Cli({"--adjust", "--format", "tsv", "--jobs", jobs, c.first, c.second});
            EXPECT_EQ(r.status, 1) << r.err;
            std::string rows;
            for (const std::string& location : {c.first, c.second})
                for (int n = 1; n <= keys.count; ++n)
                    rows += location + "\t" + keys.Table(n) + "\t" + keys.Generator(n) + "\t" +
                            std::to_string(keys.Key(n)) + "\t0\tID\n";
            EXPECT_EQ(r.out, rows);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(keys.Generators(c.first), keys.Keys());
            EXPECT_EQ(keys.Generators(c.second), keys.Keys());
        }
    }
}

// An alias the server knows (databases.conf) and the file it names are one
// database, as the server opens one file for both. Every attach reads that
// file, so this test runs alone (SERIAL in CMakeLists.txt).
TEST(CliOneAdjuster, AnAliasAndItsFileAreOneDatabase)
{
    if (!ServerAlias::Writable())
        GTEST_SKIP() << "the server's aliases cannot be written here";
    const HighKeys keys{1};
    TempDatabase db;
    db.Execute(keys.Schema());
    // The line goes again with the test.
    const ServerAlias line("brenka_test_alias_", db.Path());

    const std::string& byAlias = line.Name();
    const BoundedResult r = Cli({"--adjust", "--format", "tsv", byAlias, db.Path()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, byAlias + "\tT01\tG01\t" + std::to_string(keys.Key(1)) + "\t0\tID\n");
    EXPECT_EQ(r.err, "brenka-cli: " + db.Path() + ": the same database as " + byAlias + "; not scanned again.\n");
    EXPECT_EQ(keys.Generators(db.Path()), keys.Keys());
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
        std::atomic<pid_t> firstPid{0}, secondPid{0};
        std::thread other([&] {
            second = Cli({"--adjust", "--format", "tsv", db.Path()}, [&](pid_t pid) { secondPid = pid; });
        });
        first = Cli({"--adjust", "--format", "tsv", db.Path()}, [&](pid_t pid) { firstPid = pid; });
        other.join();
        // The one that waited says once whom it waited for: the other.
        const auto waitedFor = [&](pid_t pid) {
            return "brenka-cli: " + db.Path() + ": waiting for brenka-cli, process " + std::to_string(pid) + ", user " +
                   UserName() + ", which is adjusting this database.\n";
        };
        // Every lagging table is listed, by the one run or the other, as it
        // was found: at 0 below its key. A run that came after its raise
        // finds it at its key and lists nothing of it; no run lists one twice.
        std::set<std::string> lagging, listed;
        for (int n = 1; n <= keys.count; ++n)
            lagging.insert(keys.Table(n) + "\t" + keys.Generator(n) + "\t" + std::to_string(keys.Key(n)) + "\t0\tID");
        for (const auto& [r, other] : {std::pair{&first, secondPid.load()}, std::pair{&second, firstPid.load()}}) {
            EXPECT_TRUE(r->status == 0 || r->status == 1) << r->status << r->err;
            EXPECT_TRUE(r->err == "" || r->err == waitedFor(other)) << r->err;
            EXPECT_EQ(r->status == 1, !r->out.empty()) << r->out;
            std::set<std::string> lines;
            std::istringstream out(r->out);
            for (std::string line; std::getline(out, line);) {
                EXPECT_TRUE(lagging.contains(line)) << line;
                EXPECT_TRUE(lines.insert(line).second) << "listed twice: " << line;
            }
            listed.insert(lines.begin(), lines.end());
        }
        EXPECT_EQ(listed, lagging);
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
    auto held = std::make_unique<AdjusterLock>(ReadDatabaseIdentity(connection).text, AdjusterLock::KeepWaiting());
    connection.Close();

    const BoundedResult listed = Cli({"--format", "tsv", "--timeout", "30", db.Path()});
    EXPECT_EQ(listed.status, 1) << listed.err;
    EXPECT_LT(listed.seconds, 30.0);

    // The wait is told once, naming who holds the database: this test.
    const std::string waiting =
        "brenka-cli: " + db.Path() + ": waiting for " + ThisProcess() + ", which is adjusting this database.\n";
    const BoundedResult refused = Cli({"--adjust", "--all", "--format", "tsv", "--timeout", "2", db.Path()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, waiting + "brenka-cli: " + db.Path() +
                               ": Another adjusting run holds this database; gave up after 2 s.\n");
    EXPECT_NE(refused.out.find("T01\tG01\t1200000001\t0\tlagging\t\tID\n"), std::string::npos) << refused.out;
    EXPECT_EQ(keys.Generators(db.Path()), (std::vector<std::int64_t>{0, 0}));

    const BoundedResult waited = Cli({"--adjust", "--format", "tsv", db.Path()}, [&](pid_t) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        held.reset();
    });
    EXPECT_EQ(waited.status, 1) << waited.err;
    EXPECT_EQ(waited.err, waiting);
    EXPECT_EQ(keys.Generators(db.Path()), keys.Keys());
}

} // namespace
} // namespace brenka::test
