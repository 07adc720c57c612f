// brenka-cli for operations, on the real server: several databases in one
// run, every table listed with its status, the script to apply later, and
// the warning of a key type running out.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace brenka::test {
namespace {

// Rows that lead to no check: disabled, a lower-case name, a table without
// a primary key.
const std::vector<std::string> kSkippedRows = {
    "CREATE TABLE NOKEY (ID INTEGER)",
    "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'N')",
    "INSERT INTO SYNCTABLEID VALUES ('lower1', 'CUST_GEN', 'Y')",
    "INSERT INTO SYNCTABLEID VALUES ('NOKEY', 'CUST_GEN', 'Y')",
};

std::string FixedOkRows(const std::string& status = "ok")
{
    std::string rows;
    for (const char* table :
         {"SYNCCHANGELOG", "SYNCDBGUID", "SYNCDELETELOG", "SYNCEXPHISTORY", "SYNCIMPHISTORY", "SYNCUNRESOLVEDLOG"})
        rows += std::string(table) + "\t" + table + "NO_GEN\t\t0\t" + status + "\t\t" + table + "NO\n";
    return rows;
}

TEST(CliOperations, AllListsEveryTableWithItsStatusAndEverySkippedRowWithWhy)
{
    TempDatabase db;
    std::vector<std::string> schema = LaggingSchema();
    schema.insert(schema.end(), kSkippedRows.begin(), kSkippedRows.end());
    db.Execute(schema);
    const std::string skipped = "CUST\tCUST_GEN\t\t\tskipped\tdisabled\t\n"
                                "NOKEY\tCUST_GEN\t\t\tskipped\tno primary key\t\n"
                                "lower1\tCUST_GEN\t\t\tskipped\tno table of that name\t\n";
    struct Step {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Step steps[] = {
        {{"--all"},
         1,
         skipped + "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tlagging\t\tJEDETAILNO\n" + FixedOkRows() +
             "CUST\tCUST_GEN\t8\t7\tlagging\t\tCUSTNO\n"},
        {{"--all", "--adjust"},
         1,
         skipped + "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tset\t\tJEDETAILNO\n" + FixedOkRows() +
             "CUST\tCUST_GEN\t8\t7\tset\t\tCUSTNO\n"},
        {{"--all"},
         0,
         skipped + "JEDTL\tJEDTLNO_GENERATOR\t\t120\tok\t\tJEDETAILNO\n" + FixedOkRows() +
             "CUST\tCUST_GEN\t\t8\tok\t\tCUSTNO\n"},
        // Without --all, nothing of it.
        {{}, 0, ""},
    };
    for (const Step& step : steps) {
        std::vector<std::string> args = step.args;
        args.insert(args.end(), {"--format", "tsv", db.Path()});
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult r = RunProcess(kCli, args, WithCredentials());
        EXPECT_EQ(r.status, step.status) << r.err;
        EXPECT_EQ(r.out, step.out);
        EXPECT_EQ(r.err, "");
    }

    // The other formats say the same.
    const ProcessResult json = RunProcess(kCli, {"--all", "--format", "json", db.Path()}, WithCredentials());
    EXPECT_NE(json.out.find(
                  "{\"table\": \"lower1\", \"generator\": \"CUST_GEN\", \"key\": null, \"max\": null, \"value\": null, "
                  "\"status\": \"skipped\", \"reason\": \"no table of that name\", \"room\": null}"),
              std::string::npos)
        << json.out;
    const ProcessResult table = RunProcess(kCli, {"--all", db.Path()}, WithCredentials());
    EXPECT_NE(table.out.find("  Status\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("  skipped: no primary key\n"), std::string::npos) << table.out;
}

// Three databases, the middle one missing: the other two are listed, each
// row naming its database, the missing one's error names its location, and
// the output is the same whether they are scanned one by one or at once.
TEST(CliOperations, SeveralDatabasesInTheOrderGivenWhateverTheJobs)
{
    TempDatabase first, third;
    first.Execute(LaggingSchema());
    third.Execute(KeldaSchema());
    third.Execute({"CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR CUST_GEN",
                   "INSERT INTO CUST VALUES (50)", "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'Y')"});
    const std::string missing = "/nonexistent-brenka/missing.fdb";

    std::string expected;
    for (const char* row : {"JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO", "CUST\tCUST_GEN\t8\t7\tCUSTNO"})
        expected += first.Path() + "\t" + row + "\n";
    expected += third.Path() + "\tCUST\tCUST_GEN\t50\t0\tCUSTNO\n";

    std::vector<ProcessResult> runs;
    for (const char* jobs : {"1", "3"}) {
        const ProcessResult r = RunProcess(
            kCli, {"--jobs", jobs, "--format", "tsv", first.Path(), missing, third.Path()}, WithCredentials());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "brenka-cli: " + missing + ": I/O error during \"open\" operation for file \"" + missing +
                             "\"\nbrenka-cli: " + missing + ": -Error while trying to open file\nbrenka-cli: " +
                             missing + ": -No such file or directory.\n");
        runs.push_back(r);
    }
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(runs[0].err, runs[1].err);

    // The table names the database in a column of its own; json has one
    // object per database, the missing one's incomplete with its error.
    const ProcessResult table = RunProcess(kCli, {first.Path(), missing, third.Path()}, WithCredentials());
    EXPECT_EQ(table.out.rfind("Database" + std::string(first.Path().size() - 8, ' ') + "  TableName", 0), 0u)
        << table.out;
    const ProcessResult json =
        RunProcess(kCli, {"--format", "json", first.Path(), missing, third.Path()}, WithCredentials());
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.out.find("{\"database\": \"" + missing + "\", \"rows\": [], \"complete\": false, \"error\": \"I/O"),
              std::string::npos)
        << json.out;
    std::size_t complete = 0;
    for (auto at = json.out.find("\"complete\": true"); at != std::string::npos;
         at = json.out.find("\"complete\": true", at + 1))
        ++complete;
    EXPECT_EQ(complete, 2u) << json.out;

    // Exit status 1 when every one ran and one lags, 0 when none lags.
    EXPECT_EQ(RunProcess(kCli, {third.Path(), first.Path()}, WithCredentials()).status, 1);
}

// A file of the test's own, removed at the end.
class TempFile {
public:
    TempFile()
    {
        char name[] = "/tmp/brenka-script-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("Cannot create a temporary file");
        ::close(fd);
        path_ = name;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }
    void Write(const std::string& text) const { std::ofstream(path_) << text; }

private:
    std::string path_;
};

ProcessResult ApplyScript(const TempDatabase& db, const TempFile& script)
{
    return RunProcess("/usr/bin/isql-fb", {"-q", "-i", script.Path(), "localhost:" + db.Path()}, WithCredentials());
}

std::int32_t Generator(const TempDatabase& db, const std::string& name)
{
    return db.QueryInt("SELECT GEN_ID(" + name + ", 0) FROM RDB$DATABASE");
}

// The script raises what still lags when it runs, never lowers a generator
// another client advanced meanwhile, and changes nothing the second time.
TEST(CliOperations, TheScriptRaisesOnlyWhatStillLagsWhenItRuns)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    // An empty table under a negative generator lags (its highest key
    // counts as 0); a table whose keys all lie below a negative generator
    // does not.
    db.Execute({"CREATE TABLE NEG (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR NEG_GEN",
                "SET GENERATOR NEG_GEN TO -5", "INSERT INTO SYNCTABLEID VALUES ('NEG', 'NEG_GEN', 'Y')",
                "CREATE TABLE LOW (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR LOW_GEN",
                "INSERT INTO LOW VALUES (-10)", "SET GENERATOR LOW_GEN TO -5",
                "INSERT INTO SYNCTABLEID VALUES ('LOW', 'LOW_GEN', 'Y')"});
    const ProcessResult made = RunProcess(kCli, {"--format", "sql", db.Path()}, WithCredentials());
    ASSERT_EQ(made.status, 1) << made.err;
    EXPECT_EQ(made.out.find(ServerCredentials().password), std::string::npos);
    EXPECT_EQ(made.out.find("CONNECT"), std::string::npos);
    EXPECT_EQ(made.out.rfind("-- Lagging generators of " + db.Path() + ",\n-- found by brenka-cli ", 0), 0u)
        << made.out;
    // Nothing was changed by making it.
    EXPECT_EQ(Generator(db, "CUST_GEN"), 7);

    TempFile script;
    script.Write(made.out);
    // Another client advances one generator past its key before the script
    // runs: it must stay where that client put it.
    db.Execute({"SET GENERATOR JEDTLNO_GENERATOR TO 500"});
    const ProcessResult applied = ApplyScript(db, script);
    EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_EQ(applied.err.find("Statement failed"), std::string::npos) << applied.err;
    EXPECT_EQ(Generator(db, "JEDTLNO_GENERATOR"), 500);
    EXPECT_EQ(Generator(db, "CUST_GEN"), 8);
    EXPECT_EQ(Generator(db, "NEG_GEN"), 0);
    EXPECT_EQ(Generator(db, "LOW_GEN"), -5);

    const ProcessResult after = RunProcess(kCli, {"--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(after.status, 0) << after.out << after.err;

    const ProcessResult again = ApplyScript(db, script);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Generator(db, "JEDTLNO_GENERATOR"), 500);
    EXPECT_EQ(Generator(db, "CUST_GEN"), 8);
    EXPECT_EQ(Generator(db, "NEG_GEN"), 0);
}

// Objects made with delimited names (a dialect-3 database switched to
// dialect 1): the script names the table, key column and generator that were
// checked, not their namesakes in capitals, and so do the rows.
TEST(CliOperations, TheScriptNamesTheObjectsAsTheDatabaseStoresThem)
{
    TempDatabase db(3);
    db.Execute(KeldaSchema());
    db.Execute({R"(CREATE TABLE "Customer" ("CURRENT_TRANSACTION" INTEGER NOT NULL PRIMARY KEY))",
                R"(CREATE GENERATOR "CustGen")", "CREATE TABLE CUSTOMER (CUSTNO INTEGER NOT NULL PRIMARY KEY)",
                R"(INSERT INTO "Customer" VALUES (10))", R"(SET GENERATOR "CustGen" TO 4)",
                "INSERT INTO CUSTOMER VALUES (900)", "INSERT INTO SYNCTABLEID VALUES ('Customer', 'CustGen', 'Y')"});
    db.SwitchDialect(1);

    const ProcessResult made = RunProcess(kCli, {"--format", "sql", db.Path()}, WithCredentials());
    ASSERT_EQ(made.status, 1) << made.err;
    EXPECT_NE(made.out.find("\n-- \"Customer\" (CURRENT_TRANSACTION), generator \"CustGen\": lagging, "
                            "highest key 10, generator at 4.\n"),
              std::string::npos)
        << made.out;
    TempFile script;
    script.Write(made.out);
    const ProcessResult applied = ApplyScript(db, script);
    EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_EQ(applied.err.find("Statement failed"), std::string::npos) << applied.err;

    const ProcessResult after = RunProcess(kCli, {"--all", "--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    // The generator now stands at the key.
    EXPECT_NE(after.out.find("\"Customer\"\t\"CustGen\"\t\t10\tok"), std::string::npos) << after.out;
}

// A generator beyond 32 bits is raised by its full 64-bit step.
TEST(CliOperations, TheScriptWorksInFullWidth)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    db.Execute({"CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR CUST_GEN",
                "INSERT INTO CUST VALUES (2000000000)", "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'Y')"});
    // Dialect 1 takes no 64-bit number; a dialect-3 statement does.
    TempFile setup;
    setup.Write("SET SQL DIALECT 3;\nSET GENERATOR CUST_GEN TO -5000000000;\n");
    ASSERT_EQ(ApplyScript(db, setup).status, 0);
    const ProcessResult made = RunProcess(kCli, {"--format", "sql", db.Path()}, WithCredentials());
    ASSERT_EQ(made.status, 1) << made.err;
    TempFile script;
    script.Write(made.out);
    const ProcessResult applied = ApplyScript(db, script);
    EXPECT_EQ(applied.status, 0) << applied.err;
    const ProcessResult after = RunProcess(kCli, {"--all", "--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_NE(after.out.find("CUST\tCUST_GEN\t\t2000000000\tok"), std::string::npos) << after.out;
}

TEST(CliOperations, WarnsOfAKeyTypeRunningOutWithoutChangingTheStatus)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    db.Execute({"CREATE TABLE HIGH95 (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR HIGH95_GEN",
                "INSERT INTO HIGH95 VALUES (2040109465)", "SET GENERATOR HIGH95_GEN TO 2040109465",
                "INSERT INTO SYNCTABLEID VALUES ('HIGH95', 'HIGH95_GEN', 'Y')",
                "CREATE TABLE HALF (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR HALF_GEN",
                "INSERT INTO HALF VALUES (1073741823)", "SET GENERATOR HALF_GEN TO 1073741823",
                "INSERT INTO SYNCTABLEID VALUES ('HALF', 'HALF_GEN', 'Y')"});
    const std::string warning = "brenka-cli: Warning: " + db.Path() +
                                ": table HIGH95, generator HIGH95_GEN: 95.0 % of the key's range used, 107374182 "
                                "left of 2147483647.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, warning},
        {{"--headroom", "96"}, ""},
        {{"--headroom", "40"},
         "brenka-cli: Warning: " + db.Path() +
             ": table HALF, generator HALF_GEN: 49.9 % of the key's range used, 1073741824 left of 2147483647.\n" +
             warning},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(db.Path());
        const ProcessResult r = RunProcess(kCli, args, WithCredentials());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    const ProcessResult json = RunProcess(kCli, {"--all", "--format", "json", db.Path()}, WithCredentials());
    EXPECT_NE(json.out.find(
                  "\"table\": \"HIGH95\", \"generator\": \"HIGH95_GEN\", \"key\": \"ID\", \"max\": null, \"value\": "
                  "2040109465, \"status\": \"ok\", \"room\": 107374182}"),
              std::string::npos)
        << json.out;
}

} // namespace
} // namespace brenka::test
