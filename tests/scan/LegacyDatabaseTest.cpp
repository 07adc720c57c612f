// Databases as long-lived dialect-1 databases really are: keys declared
// NUMERIC(15,0) or NUMERIC(18,0), which dialect 1 stores as DOUBLE
// PRECISION; generator names that the product table gives in lower case
// beside a namesake in capitals; objects stored under mixed-case names; and
// product table rows holding bytes that are no UTF-8, as a Windows client
// writes them into charset-NONE columns.

#include <cstdint>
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

using ::testing::HasSubstr;

constexpr std::int64_t kTwoTo53 = 9007199254740992;

// A table, its generator at `generator` and its product table row; keys
// as dialect 1 writes them.
std::vector<std::string> Listed(const std::string& table, const std::string& keyType,
                                const std::vector<std::string>& keys, std::int64_t generator)
{
    std::vector<std::string> sql = {"CREATE TABLE " + table + " (K " + keyType + " NOT NULL PRIMARY KEY)",
                                    "CREATE GENERATOR " + table + "_GEN",
                                    "SET GENERATOR " + table + "_GEN TO " + std::to_string(generator),
                                    "INSERT INTO SYNCTABLEID VALUES ('" + table + "', '" + table + "_GEN', 'Y')"};
    for (const std::string& key : keys)
        sql.push_back("INSERT INTO " + table + " VALUES (" + key + ")");
    return sql;
}

template <typename... Parts> std::vector<std::string> Joined(const Parts&... parts)
{
    std::vector<std::string> sql;
    (sql.insert(sql.end(), parts.begin(), parts.end()), ...);
    return sql;
}

// Keys declared NUMERIC(15,0) and NUMERIC(18,0) in a dialect-1 database are
// read as the whole numbers they hold, past 32 bits and up to 2^53, beside
// INTEGER keys in the same read, and raised exactly.
TEST(LegacyDatabase, KeysStoredAsDoublesAreCheckedAsWholeNumbers)
{
    TempDatabase db;
    db.Execute(WithListed(Joined(
        Listed("BIGNUM", "NUMERIC(15,0)", {"5", "123456789012"}, 100), Listed("CALM", "NUMERIC(15,0)", {"50"}, 60),
        Listed("EDGE", "NUMERIC(18,0)", {"1", "9007199254740992"}, 0), Listed("INTKEY", "INTEGER", {"9"}, 3))));
    // Stored as DOUBLE PRECISION, with nothing to tell it from one.
    EXPECT_EQ(db.QueryInt("SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                          "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'BIGNUM'"),
              27);
    ExactGenerator(db, "EDGE_GEN", kTwoTo53 - 10);

    const std::vector<Row> lagging = {{"BIGNUM", "BIGNUM_GEN", "123456789012", "100"},
                                      {"EDGE", "EDGE_GEN", "9007199254740992", "9007199254740982"},
                                      {"INTKEY", "INTKEY_GEN", "9", "3"}};
    ScanBench scan(db);
    scan.Run(false);
    EXPECT_EQ(scan.recorder.Listed(), lagging);
    // All four in one read: a double key needs no read of its own.
    EXPECT_TRUE(std::any_of(scan.sent.begin(), scan.sent.end(), [](const std::string& sql) {
        return sql.find("FROM \"BIGNUM\"") != sql.npos && sql.find("FROM \"INTKEY\"") != sql.npos;
    }));
    EXPECT_EQ(ExactGenerator(db, "BIGNUM_GEN"), 100);

    scan.Run(true);
    EXPECT_EQ(scan.recorder.Listed(), lagging);
    EXPECT_EQ(ExactGenerator(db, "BIGNUM_GEN"), 123456789012);
    EXPECT_EQ(ExactGenerator(db, "EDGE_GEN"), kTwoTo53);
    EXPECT_EQ(ExactGenerator(db, "INTKEY_GEN"), 9);
    EXPECT_EQ(ExactGenerator(db, "CALM_GEN"), 60);

    scan.Run(false);
    EXPECT_TRUE(scan.recorder.Listed().empty());
}

// A highest key with a fraction, or beyond ±2^53 where a double no longer
// holds every whole number, stops the run at its table, naming the table,
// the column and the value; the table before it keeps its row and its
// adjustment, the one after it is not touched. Scaled keys stay refused.
TEST(LegacyDatabase, ADoubleKeyThatIsNoWholeNumberStopsTheRunAtItsTable)
{
    struct Case {
        const char* what;
        std::string keyType;
        std::vector<std::string> keys;
        std::int64_t generator;
        std::string message;
    };
    const Case cases[] = {
        {"fraction",
         "NUMERIC(15,0)",
         {"3", "7.5"},
         5,
         "Cannot check table \"ODD\": its key column \"K\" holds 7.5, not a whole number within \u00B12^53."},
        {"beyond 2^53",
         "NUMERIC(18,0)",
         {"1e16"},
         0,
         "Cannot check table \"ODD\": its key column \"K\" holds 1e+16, not a whole number within \u00B12^53."},
        // Below a negative generator the table's own highest key is read.
        {"below -2^53",
         "NUMERIC(18,0)",
         {"-1e16"},
         -1,
         "Cannot check table \"ODD\": its key column \"K\" holds -1e+16, not a whole number within \u00B12^53."},
        {"scaled",
         "NUMERIC(15,2)",
         {"42"},
         0,
         "Cannot check table \"ODD\": its key column \"K\" is DOUBLE PRECISION with scale 2, not an exact integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase db;
        db.Execute(
            WithListed(Joined(Listed("A_LAG", "INTEGER", {"7"}, 0), Listed("ODD", c.keyType, c.keys, c.generator),
                              Listed("Z_LAG", "INTEGER", {"9"}, 0))));
        ScanBench scan(db);
        EXPECT_THAT([&] { scan.Run(true); }, ::testing::ThrowsMessage<Exception>(c.message));
        EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"A_LAG", "A_LAG_GEN", "7", "0"}}));
        EXPECT_EQ(ExactGenerator(db, "A_LAG_GEN"), 7);
        EXPECT_EQ(ExactGenerator(db, "ODD_GEN"), c.generator);
        EXPECT_EQ(ExactGenerator(db, "Z_LAG_GEN"), 0);
        EXPECT_FALSE(scan.connection.Connected());
    }
}

// A dialect-1 database whose objects a dialect-3 tool made: a DBA's
// database switched from dialect 3 keeps its delimited names.
std::unique_ptr<TempDatabase> SwitchedDatabaseWith(const std::vector<std::string>& objects)
{
    auto db = std::make_unique<TempDatabase>(3);
    db->Execute(KeldaSchema());
    db->Execute(objects);
    db->SwitchDialect(1);
    return db;
}

// The application's SQL, unquoted, reaches the generator in capitals; the
// name exactly as the product table gives it counts only when no generator
// has the capitalised name. Rows name the generator that was checked.
TEST(LegacyDatabase, AGeneratorIsMatchedInCapitalsFirst)
{
    const auto db = SwitchedDatabaseWith({
        "CREATE TABLE CUST (K INTEGER NOT NULL PRIMARY KEY)",
        R"(CREATE GENERATOR "cust_gen")",
        "CREATE GENERATOR CUST_GEN",
        "INSERT INTO CUST VALUES (10)",
        R"(SET GENERATOR "cust_gen" TO 2)",
        "SET GENERATOR CUST_GEN TO 5",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', 'cust_gen', 'Y')",
        // Only the lower-case one: that one is meant.
        "CREATE TABLE ONLYLOW (K INTEGER NOT NULL PRIMARY KEY)",
        R"(CREATE GENERATOR "only_gen")",
        "INSERT INTO ONLYLOW VALUES (4)",
        "INSERT INTO SYNCTABLEID VALUES ('ONLYLOW', 'only_gen', 'Y')",
    });
    const std::vector<Row> lagging = {{"CUST", "CUST_GEN", "10", "5"}, {"ONLYLOW", "\"only_gen\"", "4", "0"}};
    ScanBench scan(*db);
    scan.Run(true);
    EXPECT_EQ(scan.recorder.Listed(), lagging);
    EXPECT_EQ(ExactGenerator(*db, "CUST_GEN"), 10);
    EXPECT_EQ(ExactGenerator(*db, "\"cust_gen\""), 2) << "the exact name is not touched beside the capitalised one";
    EXPECT_EQ(ExactGenerator(*db, "\"only_gen\""), 4);
}

// Product table rows with a Latin-1 byte in a charset-NONE column, written
// as a Windows client writes them, fail nothing as a whole: a table name
// with such a byte names no table and leads to no check; a generator name
// with one is a name that is no plain identifier, and stops the run at its
// table with the usual refusal, the byte escaped. The rows before it stay.
TEST(LegacyDatabase, BytesThatAreNoUtf8StopOnlyAtTheirTable)
{
    TempDatabase db;
    db.Execute(WithListed(Joined(
        Listed("AAA", "INTEGER", {"3"}, 0), Listed("ZZZ", "INTEGER", {"4"}, 0),
        std::vector<std::string>{"CREATE TABLE MMM (K INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO MMM VALUES (1)",
                                 "INSERT INTO SYNCTABLEID VALUES (x'4B554E44454EC4', 'K_GEN', 'Y')",
                                 "INSERT INTO SYNCTABLEID VALUES ('MMM', x'47454EC4', 'Y')"})));
    ScanBench scan(db);
    EXPECT_THAT([&] { scan.Run(true); },
                ::testing::ThrowsMessage<Exception>(
                    "Cannot check table \"MMM\": its generator name \"GEN\\xC4\" is not a plain identifier."));
    EXPECT_EQ(scan.recorder.Listed(), (std::vector<Row>{{"AAA", "AAA_GEN", "3", "0"}}));
    EXPECT_EQ(ExactGenerator(db, "AAA_GEN"), 3);
    EXPECT_EQ(ExactGenerator(db, "ZZZ_GEN"), 0);
}

} // namespace
} // namespace brenka::test
