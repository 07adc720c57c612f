// How a scan reads and moves generators on a real server: exact 64-bit
// values, key types from the catalog, many tables per read, a generator
// never moved back, and rights that come through the product's role.

#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/Scanner.h"
#include "support/ProductSchema.h"
#include "support/ScanBench.h"
#include "support/TempDatabase.h"
#include "support/TempUser.h"
#include "support/ScanRecorder.h"

namespace brenka::test {
namespace {

using ::testing::HasSubstr;

// Past 2^31 a dialect-1 read of GEN_ID wraps to a negative number: such a
// generator must neither be listed against its table nor be moved back.
TEST(CheckCourse, GeneratorPast32BitsIsReadExactly)
{
    TempDatabase db;
    db.Execute(WithListed({"CREATE TABLE BIGGEN (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR BIGGEN_GEN",
                           "INSERT INTO BIGGEN VALUES (2147483647)", "SET GENERATOR BIGGEN_GEN TO 2147483647",
                           "INSERT INTO SYNCTABLEID VALUES ('BIGGEN', 'BIGGEN_GEN', 'Y')"}));
    ASSERT_EQ(ExactGenerator(db, "BIGGEN_GEN", 13), 2147483660);
    ScanBench scan(db);
    for (const bool adjust : {false, true}) {
        SCOPED_TRACE(adjust ? "adjusting" : "listing");
        scan.Run(adjust);
        EXPECT_TRUE(scan.recorder.Listed().empty());
        EXPECT_EQ(ExactGenerator(db, "BIGGEN_GEN"), 2147483660);
    }
}

// A BIGINT key (a dialect-3 database) shows and sets values past 32 bits.
TEST(CheckCourse, ValuesPast32BitsAreShownAndSetExactly)
{
    TempDatabase db(3);
    db.Execute(WithListed({"CREATE TABLE WIDE (K BIGINT NOT NULL PRIMARY KEY)", "CREATE GENERATOR WIDE_GEN",
                           "INSERT INTO WIDE VALUES (5000000000)", "ALTER SEQUENCE WIDE_GEN RESTART WITH 4000000000",
                           "INSERT INTO SYNCTABLEID VALUES ('WIDE', 'WIDE_GEN', 'Y')"}));
    ScanBench scan(db);
    scan.Run(true);
    EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"WIDE", "WIDE_GEN", "5000000000", "4000000000"}}));
    EXPECT_EQ(ExactGenerator(db, "WIDE_GEN"), 5000000000);
}

// A key that is not an exact integer stops the run at its table, named with
// its column, before any of its values is read; the tables before it keep
// their rows and adjustments, the ones after it are not touched.
TEST(CheckCourse, KeyThatIsNoExactIntegerStopsTheRunAtItsTable)
{
    struct Case {
        const char* name;
        std::string keyType;
        std::string message;
        std::string value = "42";
    };
    const Case cases[] = {
        {"text", "VARCHAR(10)", "Cannot check table \"ODD\": its key column \"K\" is VARCHAR, not an exact integer."},
        // A dialect-1 DATE holds a time too.
        {"date", "DATE", "Cannot check table \"ODD\": its key column \"K\" is TIMESTAMP, not an exact integer.",
         "2024-01-02"},
        {"scaled", "NUMERIC(9,2)",
         "Cannot check table \"ODD\": its key column \"K\" is INTEGER with scale 2, not an exact integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase db;
        db.Execute(
            WithListed({"CREATE TABLE A_LAG (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR A_GEN",
                        "INSERT INTO A_LAG VALUES (7)", "CREATE TABLE ODD (K " + c.keyType + " NOT NULL PRIMARY KEY)",
                        "CREATE GENERATOR ODD_GEN", "INSERT INTO ODD VALUES ('" + c.value + "')",
                        "CREATE TABLE Z_LAG (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR Z_GEN",
                        "INSERT INTO Z_LAG VALUES (9)", "INSERT INTO SYNCTABLEID VALUES ('A_LAG', 'A_GEN', 'Y')",
                        "INSERT INTO SYNCTABLEID VALUES ('ODD', 'ODD_GEN', 'Y')",
                        "INSERT INTO SYNCTABLEID VALUES ('Z_LAG', 'Z_GEN', 'Y')"}));
        ScanBench scan(db);
        std::vector<std::string> sent;
        scan.onStatement = [&](const std::string& sql) { sent.push_back(sql); };
        EXPECT_THAT([&] { scan.Run(true); }, ::testing::ThrowsMessage<Exception>(c.message));
        EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"A_LAG", "A_GEN", "7", "0"}}));
        EXPECT_EQ(ExactGenerator(db, "A_GEN"), 7);
        EXPECT_EQ(ExactGenerator(db, "Z_GEN"), 0);
        for (const std::string& sql : sent)
            EXPECT_THAT(sql, ::testing::Not(HasSubstr("ODD_GEN")));
        EXPECT_FALSE(scan.connection.Connected());
    }
}

// More tables than one read covers (the server takes 127 in one statement):
// every table is checked, in list order, the lagging ones listed and set
// whichever read they fell in.
TEST(CheckCourse, ManyTablesAcrossSeveralReads)
{
    constexpr int kTables = 130;
    std::vector<std::string> ddl;
    std::vector<Row> expected;
    for (int i = 0; i < kTables; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%03d", i);
        const std::string t = name, g = t + "_GEN";
        ddl.insert(ddl.end(), {"CREATE TABLE " + t + " (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR " + g,
                               "INSERT INTO " + t + " VALUES (" + std::to_string(100 + i) + ")",
                               "SET GENERATOR " + g + " TO " + std::to_string(i % 3 == 0 ? 50 : 100 + i),
                               "INSERT INTO SYNCTABLEID VALUES ('" + t + "', '" + g + "', 'Y')"});
        if (i % 3 == 0)
            expected.push_back({t, g, std::to_string(100 + i), "50"});
    }
    TempDatabase db;
    db.Execute(WithListed(ddl));

    ScanBench scan(db);
    std::vector<std::string> sent;
    scan.onStatement = [&](const std::string& sql) { sent.push_back(sql); };
    scan.Run(false);
    EXPECT_EQ(scan.recorder.Listed(), expected);
    // The catalog, then two reads of even size for the 7 fixed and 130
    // listed tables.
    const auto tablesRead = [](const std::string& sql) {
        std::size_t count = 0;
        for (std::size_t at = sql.find("SELECT MAX("); at != std::string::npos; at = sql.find("SELECT MAX(", at + 1))
            ++count;
        return count;
    };
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(tablesRead(sent[1]), 69u);
    EXPECT_EQ(tablesRead(sent[2]), 68u);

    scan.Run(true);
    EXPECT_EQ(scan.recorder.Listed(), expected);
    EXPECT_EQ(ExactGenerator(db, "T000_GEN"), 100);
    EXPECT_EQ(ExactGenerator(db, "T128_GEN"), 228);
    EXPECT_EQ(ExactGenerator(db, "T129_GEN"), 229);
    scan.Run(false);
    EXPECT_TRUE(scan.recorder.Listed().empty());
}

// Another client that moves the generator between the read and the advance
// is never undone, and its move never adds to the step: the advance raises
// the generator by what still lags when it runs, so it ends exactly at the
// key, or where the other client left it when that is higher.
TEST(CheckCourse, AdvanceTakesItsStepWhenItRuns)
{
    TempDatabase db;
    db.Execute(
        WithListed({"CREATE TABLE BUSY (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR BUSY_GEN",
                    "INSERT INTO BUSY VALUES (50)", "INSERT INTO SYNCTABLEID VALUES ('BUSY', 'BUSY_GEN', 'Y')"}));
    const auto take = [&](int values) {
        return
            [&db, values] { db.QueryInt("SELECT GEN_ID(BUSY_GEN, " + std::to_string(values) + ") FROM RDB$DATABASE"); };
    };
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::int64_t after;
    };
    const Case cases[] = {
        {"another client takes values past the key", take(1000), 1010},
        {"another client takes a few values", take(15), 50},
        {"another adjuster raised it already", take(40), 50},
        {"someone sets it back", [&] { db.Execute({"SET GENERATOR BUSY_GEN TO -100"}); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.Execute({"SET GENERATOR BUSY_GEN TO 10"});
        ScanBench scan(db);
        scan.onStatement = [&](const std::string& sql) {
            if (sql.starts_with("SELECT GEN_ID(\"BUSY_GEN\", MAXVALUE("))
                c.meanwhile();
        };
        scan.Run(true);
        EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"BUSY", "BUSY_GEN", "50", "10"}}));
        EXPECT_EQ(ExactGenerator(db, "BUSY_GEN"), c.after);
    }
}

// A failed advance is told apart by how it failed: one the server refused
// has not run, and its table is told nothing more (a front end keeps its row
// as lagging); one whose connection was broken off may have run, and its
// table is told as unconfirmed.
TEST(CheckCourse, AFailedAdvanceIsUnconfirmedOnlyWhenItsAnswerWasLost)
{
    // Dialect 3, to set a generator past 32 bits.
    TempDatabase db(3);
    db.Execute(
        WithListed({"CREATE TABLE BUSY (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR BUSY_GEN",
                    "INSERT INTO BUSY VALUES (50)", "INSERT INTO SYNCTABLEID VALUES ('BUSY', 'BUSY_GEN', 'Y')"}));
    struct Case {
        const char* name;
        std::function<void(Connection&)> meanwhile;
        // How the advance was told to end.
        std::vector<TableRow::Status> told;
        std::int64_t after;
    };
    const Case cases[] = {
        // 50 less this is past 64 bits: the server refuses the step.
        {"refused by the server",
         [&](Connection&) { db.Execute({"SET GENERATOR BUSY_GEN TO -9223372036854775800"}); },
         {TableRow::Status::Lagging},
         -9223372036854775800},
        {"broken off from this side", [](Connection& c) { c.Cancel(); }, {TableRow::Status::Unconfirmed}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.Execute({"SET GENERATOR BUSY_GEN TO 10"});
        ScanBench scan(db);
        scan.adjust = true;
        scan.onStatement = [&](const std::string& sql) {
            if (sql.starts_with("SELECT GEN_ID(\"BUSY_GEN\", MAXVALUE("))
                c.meanwhile(scan.connection);
        };
        EXPECT_THROW(scan.Run(), InterBaseError);
        EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"BUSY", "BUSY_GEN", "50", "10"}}));
        std::vector<TableRow::Status> told;
        for (const TableRow& row : scan.recorder.Rows(ScanRecorder::Kind::Done))
            told.push_back(row.status);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(ExactGenerator(db, "BUSY_GEN"), c.after);
    }
}

// A user whose rights come only through the role KELDA_USER scans and
// adjusts; without the right to one generator, the run stops there with the
// server's error naming it, the rows before it kept.
TEST(CheckCourse, RightsThroughTheProductRole)
{
    TempDatabase db;
    std::vector<std::string> ddl = {"CREATE TABLE A_LAG (K INTEGER NOT NULL PRIMARY KEY)",
                                    "CREATE GENERATOR A_GEN",
                                    "INSERT INTO A_LAG VALUES (7)",
                                    "CREATE TABLE B_LAG (K INTEGER NOT NULL PRIMARY KEY)",
                                    "CREATE GENERATOR B_GEN",
                                    "INSERT INTO B_LAG VALUES (9)",
                                    "INSERT INTO SYNCTABLEID VALUES ('A_LAG', 'A_GEN', 'Y')",
                                    "INSERT INTO SYNCTABLEID VALUES ('B_LAG', 'B_GEN', 'Y')",
                                    "GRANT SELECT ON SYNCTABLEID TO ROLE KELDA_USER",
                                    "GRANT SELECT ON A_LAG TO ROLE KELDA_USER",
                                    "GRANT SELECT ON B_LAG TO ROLE KELDA_USER",
                                    "GRANT USAGE ON GENERATOR A_GEN TO ROLE KELDA_USER",
                                    "GRANT USAGE ON GENERATOR B_GEN TO ROLE KELDA_USER"};
    for (const char* t : {"JEDTL", "SYNCCHANGELOG", "SYNCDBGUID", "SYNCDELETELOG", "SYNCEXPHISTORY", "SYNCIMPHISTORY",
                          "SYNCUNRESOLVEDLOG"})
        ddl.push_back(std::string("GRANT SELECT ON ") + t + " TO ROLE KELDA_USER");
    for (const char* g : {"JEDTLNO_GENERATOR", "SYNCCHANGELOGNO_GEN", "SYNCDBGUIDNO_GEN", "SYNCDELETELOGNO_GEN",
                          "SYNCEXPHISTORYNO_GEN", "SYNCIMPHISTORYNO_GEN", "SYNCUNRESOLVEDLOGNO_GEN"})
        ddl.push_back(std::string("GRANT USAGE ON GENERATOR ") + g + " TO ROLE KELDA_USER");
    db.Execute(WithListed(ddl));
    const TempUser user(db, "BRENKA_T", "Pw" + std::to_string(::getpid()));
    db.Execute({"GRANT KELDA_USER TO " + user.Name()});

    ScanBench scan(db, user.Login());
    scan.Run(true);
    EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"A_LAG", "A_GEN", "7", "0"}, {"B_LAG", "B_GEN", "9", "0"}}));
    EXPECT_EQ(ExactGenerator(db, "A_GEN"), 7);
    EXPECT_EQ(ExactGenerator(db, "B_GEN"), 9);

    db.Execute({"INSERT INTO A_LAG VALUES (17)", "INSERT INTO B_LAG VALUES (19)",
                "REVOKE USAGE ON GENERATOR B_GEN FROM ROLE KELDA_USER"});
    EXPECT_THAT([&] { scan.Run(true); }, ::testing::ThrowsMessage<InterBaseError>(HasSubstr("B_GEN")));
    EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"A_LAG", "A_GEN", "17", "7"}}));
    EXPECT_EQ(ExactGenerator(db, "A_GEN"), 17);
    EXPECT_EQ(ExactGenerator(db, "B_GEN"), 9);
}

} // namespace
} // namespace brenka::test
