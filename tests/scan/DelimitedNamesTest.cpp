// Objects with delimited names in a dialect-1 database, as a dialect-3 tool
// or a database switched from dialect 3 leaves them: a table and a generator
// in mixed case beside namesakes in capitals, a key column and a table named
// by keywords. The scan names each table and key column as the catalog
// stores it, so it reads the right ones, and a generator as the
// application's unquoted SQL reaches it.

#include <memory>
#include <string>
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
#include "support/ScanRecorder.h"

namespace brenka::test {
namespace {

constexpr unsigned kDialect3 = 3;

// "Customer" (10) is listed with 'CustGen', which the application reaches
// as CUSTGEN (1); "CustGen" (4) is no generator it uses. The namesake table
// CUSTOMER (900) is listed nowhere. The key column
// CURRENT_TRANSACTION holds 5, below the transaction numbers the context
// variable of that name gives. "ORDER" is a reserved word.
const std::vector<std::string> kDelimitedObjects = {
    R"(CREATE TABLE "Customer" ("CustNo" INTEGER NOT NULL PRIMARY KEY))",
    R"(CREATE GENERATOR "CustGen")",
    "CREATE TABLE CUSTOMER (CUSTNO INTEGER NOT NULL PRIMARY KEY)",
    "CREATE GENERATOR CUSTGEN",
    R"(CREATE TABLE TXLOG ("CURRENT_TRANSACTION" INTEGER NOT NULL PRIMARY KEY))",
    "CREATE GENERATOR TXLOG_GEN",
    R"(CREATE TABLE "ORDER" (ORDERNO INTEGER NOT NULL PRIMARY KEY))",
    "CREATE GENERATOR ORDER_GEN",
    R"(INSERT INTO "Customer" VALUES (10))",
    R"(SET GENERATOR "CustGen" TO 4)",
    "INSERT INTO CUSTOMER VALUES (900)",
    "SET GENERATOR CUSTGEN TO 1",
    R"(INSERT INTO TXLOG ("CURRENT_TRANSACTION") VALUES (5))",
    "SET GENERATOR TXLOG_GEN TO 3",
    R"(INSERT INTO "ORDER" VALUES (7))",
    "SET GENERATOR ORDER_GEN TO 2",
    "INSERT INTO SYNCTABLEID VALUES ('Customer', 'CustGen', 'Y')",
    "INSERT INTO SYNCTABLEID VALUES ('TXLOG', 'TXLOG_GEN', 'Y')",
    "INSERT INTO SYNCTABLEID VALUES ('ORDER', 'order_gen', 'Y')",
};

// A product database made in dialect 3 with `objects`, then switched to
// dialect 1: the server refuses to make objects in a dialect-1 database from
// a dialect-3 statement.
std::unique_ptr<TempDatabase> DatabaseWith(const std::vector<std::string>& objects)
{
    auto db = std::make_unique<TempDatabase>(kDialect3);
    db->Execute(KeldaSchema());
    db->Execute(objects);
    db->SwitchDialect(1);
    EXPECT_EQ(db->QueryInt("SELECT MON$SQL_DIALECT FROM MON$DATABASE"), 1);
    return db;
}

std::int32_t Generator(const TempDatabase& db, const std::string& delimitedName)
{
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    Query query(connection, transaction);
    query.Dialect = kDialect3;
    query.SQL = {"SELECT GEN_ID(" + delimitedName + ", 0) FROM RDB$DATABASE"};
    const auto value = static_cast<std::int32_t>(query.SelectInt64().value_or(0));
    transaction.Commit();
    return value;
}

TEST(DelimitedNames, TheRightTablesAreListedAndTheRightGeneratorsAdjusted)
{
    const auto db = DatabaseWith(kDelimitedObjects);

    // Rows name what was checked, in the catalog's order of table names: a
    // table stored under a name other than its capitalised one as stored.
    const std::vector<Row> lagging = {
        {"\"Customer\"", "CUSTGEN", "10", "1"}, {"ORDER", "ORDER_GEN", "7", "2"}, {"TXLOG", "TXLOG_GEN", "5", "3"}};
    struct Step {
        const char* name;
        bool adjust;
        std::vector<Row> rows;
        int customer, order, txlog;
    };
    const Step steps[] = {
        {"listing", false, lagging, 1, 2, 3},
        {"adjusting", true, lagging, 10, 7, 5},
        {"after adjusting", false, {}, 10, 7, 5},
    };
    ScanBench scan(*db);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        scan.Run(step.adjust);
        EXPECT_EQ(scan.recorder.Listed(), step.rows);
        EXPECT_EQ(Generator(*db, "CUSTGEN"), step.customer);
        EXPECT_EQ(Generator(*db, "ORDER_GEN"), step.order);
        EXPECT_EQ(Generator(*db, "TXLOG_GEN"), step.txlog);
        EXPECT_EQ(Generator(*db, "\"CustGen\""), 4) << "the exact name is not the one the application reaches";
        EXPECT_EQ(db->QueryInt("SELECT MAX(CUSTNO) FROM CUSTOMER"), 900);

        // The catalog statement, then all ten tables in one read: the key
        // types were found under the catalog's own names, so no table had
        // to be read on its own.
        ASSERT_GE(scan.sent.size(), 2u);
        const std::string& read = scan.sent[1];
        EXPECT_THAT(read, ::testing::HasSubstr(R"((SELECT MAX("CustNo") FROM "Customer" WHERE "CustNo" > )"
                                               R"(GEN_ID("CUSTGEN", 0)), GEN_ID("CUSTGEN", 0))"));
        EXPECT_THAT(read, ::testing::HasSubstr(R"(MAX("CURRENT_TRANSACTION") FROM "TXLOG")"));
        EXPECT_THAT(read, ::testing::HasSubstr(R"(FROM "ORDER" WHERE)"));
        EXPECT_THAT(read, ::testing::HasSubstr(R"(GEN_ID("ORDER_GEN", 0))"));
        // Adjusting, the tables are read once more, together, when this
        // run's turn among adjusters comes: another may have raised since.
        EXPECT_EQ(scan.sent.size(), 2u + (step.adjust ? 1u + 3u : 0u))
            << "one read, one more once the turn is taken, one advance per lagging table";
    }
}

// A generator the product table names that is in the catalog neither in
// capitals nor under that name stops the run at its table, naming it as
// given.
TEST(DelimitedNames, AGeneratorInNeitherFormStopsTheRunAtItsTable)
{
    const auto db =
        DatabaseWith({R"(CREATE TABLE "Zeta" (K INTEGER NOT NULL PRIMARY KEY))", R"(CREATE GENERATOR "ZetaGen")",
                      R"(INSERT INTO "Zeta" VALUES (8))", "INSERT INTO JEDTL VALUES (3)",
                      "INSERT INTO SYNCTABLEID VALUES ('Zeta', 'zetagen', 'Y')"});
    ScanBench scan(*db);
    EXPECT_THAT([&] { scan.Run(true); },
                ::testing::ThrowsMessage<Exception>("Cannot check table \"ZETA\": its generator \"zetagen\" is not in "
                                                    "the database, neither under that name nor in capitals."));
    EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"JEDTL", "JEDTLNO_GENERATOR", "3", "0"}}));
    EXPECT_EQ(Generator(*db, "JEDTLNO_GENERATOR"), 3) << "the tables before it are checked";
    EXPECT_EQ(Generator(*db, "\"ZetaGen\""), 0);
    EXPECT_FALSE(scan.connection.Connected());
}

} // namespace
} // namespace brenka::test
