// Whole scan runs against the real server, from the typed settings to the
// rows, the generators left behind and the connection's state.

#include <algorithm>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "support/ProductSchema.h"
#include "scan/Scanner.h"
#include "support/ScanBench.h"
#include "support/TempDatabase.h"
#include "support/ScanRecorder.h"

namespace brenka::test {
namespace {

// The read of one table on its own, each name delimited.
std::string ReadAlone(const std::string& table, const std::string& key, const std::string& generator)
{
    const std::string k = "\"" + key + "\"", g = "\"" + generator + "\"";
    return "SELECT\n(SELECT MAX(" + k + ") FROM \"" + table + "\" WHERE " + k + " > GEN_ID(" + g + ", 0)), GEN_ID(" +
           g + ", 0)\nFROM RDB$DATABASE";
}

int GeneratorValue(const TempDatabase& db, const std::string& generator)
{
    return db.QueryInt("SELECT GEN_ID(" + generator + ", 0) FROM rdb$database");
}

TEST(ScanRun, ListsFixedAndSyncTablesAndSetsWhenAsked)
{
    TempDatabase db;
    std::vector<std::string> sql = KeldaSchema();
    sql.insert(sql.end(), {
                              "CREATE TABLE AB (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (A, B))",
                              "CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY)",
                              "CREATE TABLE OFFT (OFFNO INTEGER NOT NULL PRIMARY KEY)",
                              "CREATE TABLE NOPK (NOPKNO INTEGER NOT NULL)",
                              "CREATE GENERATOR AB_GEN",
                              "CREATE GENERATOR CUST_GEN",
                              "CREATE GENERATOR OFF_GEN",
                              "CREATE GENERATOR NOPK_GEN",
                              "INSERT INTO JEDTL VALUES (120)",
                              "SET GENERATOR JEDTLNO_GENERATOR TO 100",
                              "INSERT INTO AB VALUES (10, 1)",
                              "INSERT INTO AB VALUES (1, 20)",
                              "SET GENERATOR AB_GEN TO 5",
                              "INSERT INTO CUST VALUES (8)",
                              "SET GENERATOR CUST_GEN TO 7",
                              "INSERT INTO OFFT VALUES (99)",
                              "INSERT INTO NOPK VALUES (99)",
                              // The fixed table again, with the same key and generator.
                              "INSERT INTO SYNCTABLEID VALUES ('JEDTL', 'JEDTLNO_GENERATOR', 'Y')",
                              "INSERT INTO SYNCTABLEID VALUES ('AB', 'AB_GEN', 'Y')",
                              "INSERT INTO SYNCTABLEID VALUES ('CUST', ' cust_gen ', 'Y')",
                              // None of these yields a descriptor.
                              "INSERT INTO SYNCTABLEID VALUES ('OFFT', 'OFF_GEN', 'N')",
                              "INSERT INTO SYNCTABLEID VALUES ('OFFT', 'OFF_GEN', 'y')",
                              "INSERT INTO SYNCTABLEID VALUES ('OFFT', 'OFF_GEN', NULL)",
                              "INSERT INTO SYNCTABLEID VALUES ('OFFT', '', 'Y')",
                              "INSERT INTO SYNCTABLEID VALUES ('OFFT', NULL, 'Y')",
                              "INSERT INTO SYNCTABLEID VALUES ('offt', 'OFF_GEN', 'Y')",
                              "INSERT INTO SYNCTABLEID VALUES ('NOPK', 'NOPK_GEN', 'Y')",
                              "INSERT INTO SYNCTABLEID VALUES ('GONE', 'NOPK_GEN', 'Y')",
                          });
    db.Execute(sql);

    const Row jedtl{"JEDTL", "JEDTLNO_GENERATOR", "120", "100"};
    struct Step {
        const char* name;
        bool adjust;
        std::vector<Row> rows;
        int jedtl, ab, cust;
    };
    const Step steps[] = {
        {"listing",
         false,
         {jedtl, {"AB", "AB_GEN", "10", "5"}, {"AB", "AB_GEN", "20", "5"}, {"CUST", "CUST_GEN", "8", "7"}, jedtl},
         100,
         5,
         7},
        // The first check of a generator sets it; the later one reads that.
        {"adjusting",
         true,
         {jedtl, {"AB", "AB_GEN", "10", "5"}, {"AB", "AB_GEN", "20", "10"}, {"CUST", "CUST_GEN", "8", "7"}},
         120,
         20,
         8},
        {"after adjusting", false, {}, 120, 20, 8},
    };

    ScanBench bench(db);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        bench.adjust = step.adjust;
        bench.adjustReads = 0;
        bench.Run();

        EXPECT_EQ(bench.recorder.Listed(), step.rows);
        EXPECT_EQ(GeneratorValue(db, "JEDTLNO_GENERATOR"), step.jedtl);
        EXPECT_EQ(GeneratorValue(db, "AB_GEN"), step.ab);
        EXPECT_EQ(GeneratorValue(db, "CUST_GEN"), step.cust);
        EXPECT_EQ(GeneratorValue(db, "OFF_GEN"), 0);
        // 7 fixed, then JEDTL, AB twice and CUST: one read per table.
        EXPECT_EQ(bench.adjustReads, 11u);
        EXPECT_FALSE(bench.connection.Connected());
        ASSERT_FALSE(bench.sent.empty());
        // First the catalog, in one statement: it lists what the table
        // list's query lists, and no skipped rows, which were not asked for.
        EXPECT_EQ(ListedRows(db, {bench.sent.front()}), ListedRows(db, kTableListQuery));
        EXPECT_EQ(bench.sent.front().find("'no primary key'"), std::string::npos);
        EXPECT_TRUE(bench.SentContaining("GEN_ID(\"CUST_GEN\", 0)"));
        if (!step.adjust) {
            EXPECT_EQ(bench.sent.size(), 2u) << "the catalog, then one read for all the tables";
        }
    }
}

TEST(ScanRun, ReadsTheAdjustChoiceBeforeEachTable)
{
    TempDatabase db;
    std::vector<std::string> sql = KeldaSchema();
    sql.insert(sql.end(), {"INSERT INTO JEDTL VALUES (3)", "INSERT INTO SYNCCHANGELOG VALUES (4)"});
    db.Execute(sql);

    ScanBench bench(db);
    bench.adjustPlan = {true, false};
    bench.Run();

    EXPECT_EQ(bench.adjustReads, 7u);
    EXPECT_EQ(bench.recorder.Listed(), (std::vector<Row>{{"JEDTL", "JEDTLNO_GENERATOR", "3", "0"},
                                                         {"SYNCCHANGELOG", "SYNCCHANGELOGNO_GEN", "4", "0"}}));
    EXPECT_EQ(GeneratorValue(db, "JEDTLNO_GENERATOR"), 3);
    EXPECT_EQ(GeneratorValue(db, "SYNCCHANGELOGNO_GEN"), 0);
}

// A failing check ends the run there: earlier rows and adjustments stay,
// later tables are not looked at, the connection is closed. ZLATE, listed in
// SYNCTABLEID, lags and would be checked last.
TEST(ScanRun, StopsAtTheFirstFailingTable)
{
    struct Case {
        const char* name;
        std::string withoutTable, withoutGenerator, syncRow, failingStatement;
        std::vector<Row> rows;
    };
    const Row jedtl{"JEDTL", "JEDTLNO_GENERATOR", "120", "100"};
    const Row expHistory{"SYNCEXPHISTORY", "SYNCEXPHISTORYNO_GEN", "9", "0"};
    const Case cases[] = {
        // Unknown to the catalog, so read on its own at its turn.
        {"missing fixed table",
         "SYNCDELETELOG",
         "",
         "",
         ReadAlone("SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"),
         {jedtl}},
        // In the middle of the tables read together: their read fails, and
        // table by table the ones before it are checked, then it fails.
        {"missing generator",
         "",
         "SYNCDELETELOGNO_GEN",
         "",
         ReadAlone("SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"),
         {jedtl}},
        {"name that is no identifier",
         "",
         "",
         "INSERT INTO SYNCTABLEID VALUES ('CUST', 'C_GEN,1)FROM RDB$DATABASE--', 'Y')",
         "",
         {jedtl, expHistory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase db;
        std::vector<std::string> sql = KeldaSchema(c.withoutTable, c.withoutGenerator);
        sql.insert(sql.end(),
                   {"CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR C_GEN",
                    "CREATE TABLE ZLATE (ZLATENO INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR ZLATE_GEN",
                    "INSERT INTO CUST VALUES (5)", "SET GENERATOR C_GEN TO 2", "INSERT INTO ZLATE VALUES (5)",
                    "INSERT INTO SYNCTABLEID VALUES ('ZLATE', 'ZLATE_GEN', 'Y')", "INSERT INTO JEDTL VALUES (120)",
                    "SET GENERATOR JEDTLNO_GENERATOR TO 100", "INSERT INTO SYNCEXPHISTORY VALUES (9)"});
        if (!c.syncRow.empty())
            sql.push_back(c.syncRow);
        db.Execute(sql);

        ScanBench bench(db);
        bench.adjust = true;
        try {
            bench.Run();
            ADD_FAILURE() << "the run did not fail";
        } catch (const InterBaseError&) {
            EXPECT_FALSE(c.failingStatement.empty());
        } catch (const ClientError& e) {
            ADD_FAILURE() << e.what();
        } catch (const Exception& e) {
            EXPECT_TRUE(c.failingStatement.empty()) << e.what();
            EXPECT_EQ(std::string(e.what()), "Cannot check table \"CUST\": its generator name "
                                             "\"C_GEN,1)FROM RDB$DATABASE--\" is not a plain identifier.");
        }

        EXPECT_EQ(bench.recorder.Listed(), c.rows);
        EXPECT_EQ(GeneratorValue(db, "JEDTLNO_GENERATOR"), 120); // committed before the failure
        EXPECT_EQ(GeneratorValue(db, "ZLATE_GEN"), 0);
        EXPECT_FALSE(bench.Sent(ReadAlone("ZLATE", "ZLATENO", "ZLATE_GEN")));
        if (c.failingStatement.empty()) {
            EXPECT_EQ(GeneratorValue(db, "SYNCEXPHISTORYNO_GEN"), 9);
            EXPECT_EQ(GeneratorValue(db, "C_GEN"), 2);
            EXPECT_FALSE(bench.SentContaining("CUSTNO")) << "nothing sent for the refused table";
        } else {
            EXPECT_EQ(bench.sent.back(), c.failingStatement);
            EXPECT_EQ(GeneratorValue(db, "SYNCEXPHISTORYNO_GEN"), 0);
        }
        EXPECT_FALSE(bench.connection.Connected());
    }
}

TEST(ScanRun, ChecksNoTableWhenTheCatalogQueryFails)
{
    TempDatabase db;
    std::vector<std::string> sql = KeldaSchema();
    sql.insert(sql.end(), {"DROP TABLE SYNCTABLEID", "INSERT INTO JEDTL VALUES (120)"});
    db.Execute(sql);

    ScanBench bench(db);
    EXPECT_THROW(bench.Run(), InterBaseError);
    // The catalog statement alone, which reads the product table; no table
    // was read.
    ASSERT_EQ(bench.sent.size(), 1u);
    EXPECT_NE(bench.sent.front().find("SYNCTABLEID"), std::string::npos) << bench.sent.front();
    EXPECT_EQ(bench.sent.front().find("GEN_ID("), std::string::npos) << bench.sent.front();
    EXPECT_TRUE(bench.recorder.Listed().empty());
    EXPECT_FALSE(bench.connection.Connected());
}

TEST(ScanRun, FailedValidationClearsTheRowsAndLeavesTheConnectionAlone)
{
    TempDatabase db;
    ScanBench bench(db);
    db.Open(bench.connection);
    // A row of the scan before, as a front end still shows it.
    TableRow old;
    old.tableName = "OLD";
    old.generatorName = "OLD_GEN";
    old.maxValue = 1;
    old.status = TableRow::Status::Lagging;
    bench.recorder.Started();
    bench.recorder.TableDecided(old);
    ASSERT_EQ(bench.recorder.Listed(), (std::vector<Row>{{"OLD", "OLD_GEN", "1", "0"}}));
    bench.password.clear();

    EXPECT_THROW(bench.Run(), Exception);
    // The run told its start before it refused the settings, so the old row
    // is no longer listed; then its end, and nothing in between.
    using K = ScanRecorder::Kind;
    EXPECT_EQ(bench.recorder.Kinds(), (std::vector<K>{K::Started, K::Decided, K::Started, K::Ended}));
    EXPECT_TRUE(bench.recorder.Listed().empty());
    EXPECT_EQ(bench.recorder.Starts(), 2u);
    EXPECT_TRUE(bench.connection.Connected());
    EXPECT_EQ(bench.connection.Params, db.Params());
    EXPECT_TRUE(bench.sent.empty());
}

// The user name is trimmed before it is used; the password never is. Once
// the connection is opened, or fails to open, its password line is wiped.
TEST(ScanRun, TrimsTheUserNameButNotThePassword)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    const Credentials credentials = ServerCredentials();
    struct Case {
        std::string userName, password;
        bool connects;
    };
    const Case cases[] = {
        {" \t" + credentials.user + " ", credentials.password, true},
        {credentials.user, credentials.password + " ", false},
    };
    for (const Case& c : cases) {
        ScanBench bench(db);
        bench.userName = c.userName;
        bench.password = c.password;
        if (c.connects)
            EXPECT_NO_THROW(bench.Run());
        else
            EXPECT_THROW(bench.Run(), InterBaseError);
        EXPECT_FALSE(bench.connection.Connected());
        EXPECT_TRUE(std::find(bench.connection.Params.begin(), bench.connection.Params.end(), "Password=") !=
                    bench.connection.Params.end());
        for (const std::string& line : bench.connection.Params)
            EXPECT_EQ(line.find(credentials.password), std::string::npos) << "the password stays in the parameters";
    }
}

} // namespace
} // namespace brenka::test
