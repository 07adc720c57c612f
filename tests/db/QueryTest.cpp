// Reading and executing statements against the local server.

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

namespace brenka {
namespace {

using test::TempDatabase;

// An open connection with an active transaction on a test database.
struct Session {
    Connection connection;
    Transaction transaction{connection};

    explicit Session(const TempDatabase& db)
    {
        db.Open(connection);
        transaction.StartTransaction();
    }
};

class QueryTest : public ::testing::Test {
protected:
    TempDatabase db;
};

TEST_F(QueryTest, ReadsIntegersAsThirtyTwoBits)
{
    db.Execute({"create table N (ID integer, S smallint, D double precision, F numeric(9,2))",
                "insert into N values (-7, 3, 2.0, 1.5)"});
    Session s(db);
    struct Case {
        std::string sql;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"select max(ID) from N where ID > 0", 0}, // NULL
        {"select ID from N", -7},
        {"select S from N", 3},
        {"select cast(2147483647 as integer) from rdb$database", 2147483647},
        {"select cast(-2147483647 - 1 as integer) from rdb$database", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Query q(s.connection, s.transaction);
        q.SQL = {c.sql};
        q.Open();
        EXPECT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldAsInteger(0), c.expected);
        q.Close();
        // The one-exchange read agrees.
        EXPECT_EQ(q.SelectInteger(), c.expected);
        EXPECT_FALSE(q.Active());
    }

    for (const std::string column : {"D", "F"}) {
        Query q(s.connection, s.transaction);
        q.SQL = {"select " + column + " from N"};
        q.Open();
        try {
            q.FieldAsInteger(0);
            ADD_FAILURE() << column << " read as an integer";
        } catch (const ClientError& e) {
            EXPECT_NE(std::string(e.what()).find(column), std::string::npos) << e.what();
        }
        q.Close();
        try {
            q.SelectInteger();
            ADD_FAILURE() << column << " read as an integer";
        } catch (const ClientError& e) {
            EXPECT_NE(std::string(e.what()).find(column), std::string::npos) << e.what();
        }
    }
}

TEST(QueryRange, BigintOutsideThirtyTwoBitsIsAnError)
{
    // Dialect 1 has no 64-bit type; a dialect-3 database brings one.
    TempDatabase db(3);
    db.Execute({"create table B (BIG bigint)", "insert into B values (3000000000)"});
    Session s(db);
    Query q(s.connection, s.transaction);
    q.SQL = {"select BIG from B"};
    q.Open();
    try {
        q.FieldAsInteger(0);
        FAIL() << "read";
    } catch (const ClientError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("BIG"), std::string::npos) << message;
        EXPECT_NE(message.find("3000000000"), std::string::npos) << message;
    }
    q.Close();
    EXPECT_THROW(q.SelectInteger(), ClientError);
}

TEST_F(QueryTest, ReadsTextByColumnNameAndStepsThroughRows)
{
    db.Execute({"create table T (ID integer, NAME varchar(20), CODE char(5))", "insert into T values (1, 'one', 'a')",
                "insert into T values (2, null, null)", "insert into T values (3, 'thr' || 'ee', 'ccccc')"});
    Session s(db);
    Query q(s.connection, s.transaction);
    q.SQL = {"select ID, NAME, CODE", "from T", "order by ID"}; // lines joined by line breaks
    q.Open();
    std::vector<std::string> seen;
    while (!q.Eof()) {
        seen.push_back(q.FieldByNameAsString("id") + "|" + q.FieldByNameAsString("NAME") + "|" +
                       q.FieldByNameAsString("Code"));
        q.Next();
    }
    // CHAR loses its padding.
    EXPECT_EQ(seen, (std::vector<std::string>{"1|one|a", "2||", "3|three|ccccc"}));
    EXPECT_THROW(q.FieldByNameAsString("NAME"), ClientError); // no current row
    q.Close();
    q.Close(); // harmless twice
    EXPECT_THROW(q.FieldByNameAsString("NAME"), ClientError);

    q.SQL = {"select ID from T"};
    q.Open();
    EXPECT_THROW(q.FieldByNameAsString("NOPE"), ClientError);
}

TEST_F(QueryTest, ExecutesStatementsAndSetsGenerators)
{
    db.Execute({"create generator G"});
    Session s(db);
    Query q(s.connection, s.transaction);
    q.SQL = {"SET GENERATOR G TO 120"};
    q.ExecSQL();
    q.SQL = {"SELECT GEN_ID(G, 0) FROM rdb$database"};
    q.Open();
    EXPECT_EQ(q.FieldAsInteger(), 120);
    q.Close();
    s.transaction.Commit();
    EXPECT_EQ(db.QueryInt("SELECT GEN_ID(G, 0) FROM rdb$database"), 120);
}

TEST_F(QueryTest, ErrorsKeepTheServersMessageAndCode)
{
    Session s(db);
    Query q(s.connection, s.transaction);
    q.SQL = {"SELECT MAX(X) FROM NO_SUCH_TABLE"};
    try {
        q.Open();
        FAIL() << "opened";
    } catch (const InterBaseError& e) {
        EXPECT_EQ(e.SQLCode(), -204);
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(q.Active());
    // Dialect 1: a double-quoted text is a string, not a name.
    q.SQL = {"select \"abc\" from rdb$database"};
    q.Open();
    EXPECT_EQ(q.FieldByNameAsString("CONSTANT"), "abc");
}

} // namespace
} // namespace brenka
