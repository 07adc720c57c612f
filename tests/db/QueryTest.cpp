// Reading and executing statements against the local server.

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/TempDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace brenka {
namespace {

using test::TempDatabase;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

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

TEST_F(QueryTest, CursorAndOneExchangeReadExactIntegersAlike)
{
    db.Execute({"create table N (ID integer, S smallint, Z numeric(9,0))", "insert into N values (-7, 3, 123456789)"});
    Session s(db);
    struct Case {
        std::string sql;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"select max(ID) from N where ID > 0", std::nullopt}, // NULL
        {"select ID from N", -7},
        {"select S from N", 3},
        {"select Z from N", 123456789},
        {"select cast(2147483647 as integer) from rdb$database", 2147483647},
        {"select cast(-2147483647 - 1 as integer) from rdb$database", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Query q(s.connection, s.transaction);
        q.SQL = {c.sql};
        q.Open();
        EXPECT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldAsInt64(0), c.expected);
        q.Close();
        EXPECT_EQ(q.SelectInt64(), c.expected);
        EXPECT_FALSE(q.Active());
    }
}

TEST_F(QueryTest, CursorRefusesEveryColumnThatIsNoExactInteger)
{
    // A text column of digits, whose MAX is alphabetical, is no number either.
    db.Execute({"create table N (D double precision, F numeric(9,2), T varchar(10))",
                "insert into N values (2.0, 1.5, '42')"});
    Session s(db);
    for (const std::string column : {"D", "F", "T"}) {
        SCOPED_TRACE(column);
        Query q(s.connection, s.transaction);
        q.SQL = {"select max(" + column + ") as VALUE_OF_" + column + " from N"};
        q.Open();
        EXPECT_THAT([&] { q.FieldAsInt64(0); }, ThrowsMessage<ClientError>(HasSubstr("VALUE_OF_" + column)));
        if (column != "T") {
            EXPECT_THAT([&] { q.FieldAsString(0); }, ThrowsMessage<ClientError>(HasSubstr("VALUE_OF_" + column)));
        }
    }
    // The one-exchange read asks the server for a BIGINT: text that is no
    // number is the server's conversion error.
    Query q(s.connection, s.transaction);
    q.SQL = {"select 'abc' from rdb$database"};
    EXPECT_THROW(q.SelectInt64(), InterBaseError);
}

// A one-exchange read of kind Double hands over the double a column holds
// (a dialect-1 NUMERIC(15,0) is stored as one), fraction and all; of kind
// Int64 the server's BIGINT, in the same row.
TEST_F(QueryTest, OneExchangeReadGivesEachColumnOfItsKind)
{
    db.Execute(
        {"create table D (K numeric(15,0))", "insert into D values (123456789013.5)", "insert into D values (1e17)"});
    Session s(db);
    Query q(s.connection, s.transaction);
    q.Dialect = 3;
    q.SQL = {"select (select max(K) from D where K < 1e16), (select max(K) from D), (select count(*) from D),",
             "(select max(K) from D where K < 0) from rdb$database"};
    const NumberKind kinds[] = {NumberKind::Double, NumberKind::Double, NumberKind::Int64, NumberKind::Double};
    const std::vector<std::optional<Number>> row = q.SelectRow(kinds);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], Number(123456789013.5));
    EXPECT_EQ(row[1], Number(1e17));
    EXPECT_EQ(row[2], Number(std::int64_t{2}));
    EXPECT_EQ(row[3], std::nullopt);
    EXPECT_FALSE(q.Active());
}

// Text arrives whatever bytes it holds: a charset-NONE column with a byte
// that is no UTF-8 (as a Windows client writes one) as its bytes, failing
// nothing; a WIN1252 column, a UTF-8 one and the catalog's names as UTF-8,
// which the server converts them to for the connection.
TEST_F(QueryTest, TextColumnsComeAsTheBytesTheyHold)
{
    TempDatabase dialect3(3);
    dialect3.Execute({"create table \"K\u00C4SE\" (N varchar(10) character set none, U varchar(10) character set "
                      "utf8, C char(3) character set none, W varchar(3) character set win1252)",
                      "insert into \"K\u00C4SE\" values (x'4B554E44454EC4', '\u00E4\u65E5', x'FF', x'C4')"});
    Session s(dialect3);
    Query q(s.connection, s.transaction);
    q.SQL = {"select N, U, C, W, r.rdb$relation_name as TABLENAME from \"K\u00C4SE\"",
             "join rdb$relations r on r.rdb$relation_name starting with 'K'"};
    ASSERT_NO_THROW(q.Open());
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(0), "KUNDEN\xC4");
    EXPECT_EQ(q.FieldAsString(1), "\u00E4\u65E5");
    EXPECT_EQ(q.FieldAsString(2), "\xFF");
    EXPECT_EQ(q.FieldAsString(3), "\u00C4");
    EXPECT_EQ(q.FieldByNameAsString("TABLENAME"), "K\u00C4SE");
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(QueryTest, ValuesPastThirtyTwoBitsReadWholeInDialectThree)
{
    // On a dialect-1 database, GEN_ID prepared in dialect 1 is cut to 32
    // bits; prepared in dialect 3 it is the whole 64-bit value.
    db.Execute({"create generator G"});
    Session s(db);
    Query q(s.connection, s.transaction);
    q.Dialect = 3;
    q.SQL = {"SET GENERATOR G TO 5000000000"};
    q.ExecSQL();
    q.SQL = {"SELECT GEN_ID(G, 0) FROM RDB$DATABASE"};
    EXPECT_EQ(q.SelectInt64(), 5000000000);
    q.Open();
    EXPECT_EQ(q.FieldAsInt64(0), 5000000000);
    q.Close();
    q.Dialect = 0;
    EXPECT_NE(q.SelectInt64(), 5000000000);
}

TEST_F(QueryTest, ReadsRowsOfSeveralColumns)
{
    db.Execute({"create table T (ID integer, NAME varchar(20), CODE char(5))", "insert into T values (1, 'one', 'a')",
                "insert into T values (2, null, null)", "insert into T values (3, 'thr' || 'ee', 'ccccc')"});
    Session s(db);
    Query q(s.connection, s.transaction);
    q.SQL = {"select ID, NAME, CODE, max(ID) over () as TOP", "from T", "order by ID"}; // lines joined by line breaks
    q.Open();
    EXPECT_EQ(q.FieldCount(), 4u);
    EXPECT_EQ(q.FieldIndex("top"), 3u);
    std::vector<std::string> seen;
    for (; !q.Eof(); q.Next()) {
        EXPECT_EQ(q.FieldAsInt64(3), 3);
        // CHAR loses its padding; NULL reads as "".
        seen.push_back(q.FieldByNameAsString("id") + "|" + q.FieldByNameAsString("NAME") + "|" +
                       q.FieldAsString(q.FieldIndex("Code")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1|one|a", "2||", "3|three|ccccc"}));
    EXPECT_THAT([&] { q.FieldAsString(0); }, ThrowsMessage<ClientError>(HasSubstr("no current row")));
    EXPECT_THAT([&] { q.FieldIndex("NOPE"); }, ThrowsMessage<ClientError>(HasSubstr("NOPE")));
    q.Close();
    q.Close(); // harmless twice
    EXPECT_THAT([&] { q.FieldByNameAsString("NAME"); }, ThrowsMessage<ClientError>(HasSubstr("not open")));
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
    EXPECT_EQ(q.FieldAsInt64(), 120);
    q.Close();
    s.transaction.Commit();
    EXPECT_EQ(db.QueryInt("SELECT GEN_ID(G, 0) FROM rdb$database"), 120);
}

TEST_F(QueryTest, ErrorsKeepTheServersMessageAndCodes)
{
    Session s(db);
    Query q(s.connection, s.transaction);
    for (auto run : {+[](Query& query) { query.Open(); }, +[](Query& query) { query.SelectInt64(); }}) {
        q.SQL = {"SELECT MAX(X) FROM NO_SUCH_TABLE"};
        try {
            run(q);
            ADD_FAILURE() << "ran";
        } catch (const InterBaseError& e) {
            EXPECT_EQ(e.SQLCode(), -204);
            EXPECT_EQ(e.SQLState(), "42S02");
            EXPECT_THAT(e.what(), HasSubstr("NO_SUCH_TABLE"));
        }
        EXPECT_FALSE(q.Active());
    }
    // A message of more than a thousand characters arrives whole, to its last line.
    db.Execute({"create exception E 'e'"});
    q.SQL = {"execute block as begin exception E '" + std::string(1000, 'y') + "'; end"};
    EXPECT_THAT([&] { q.ExecSQL(); },
                ThrowsMessage<InterBaseError>(AllOf(HasSubstr(std::string(1000, 'y')), HasSubstr("At block line"))));

    // Dialect 1: a double-quoted text is a string, not a name.
    q.SQL = {"select \"abc\" from rdb$database"};
    q.Open();
    EXPECT_EQ(q.FieldByNameAsString("CONSTANT"), "abc");
}

} // namespace
} // namespace brenka
