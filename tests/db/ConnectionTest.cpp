// Connections, transactions and parameter handling against the local server.

#include "db/ClientLibrary.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <chrono>

namespace brenka {
namespace {

using test::TempDatabase;

// Rewrites every line that starts with exactly "name=" (the match is case-sensitive); a missing
// name leaves params unchanged. For example, WithValue({"Server=x"}, "Server", "") gives
// {"Server="}.
std::vector<std::string> WithValue(std::vector<std::string> params, const std::string& name, const std::string& value)
{
    for (auto& line : params)
        if (line.rfind(name + "=", 0) == 0)
            line = name + "=" + value;
    return params;
}

// The fixture makes a fresh TempDatabase for each test, so tables and users made in one test never
// reach another.
class ConnectionTest : public ::testing::Test {
protected:
    TempDatabase db;
};

TEST_F(ConnectionTest, OpensAndClosesWithGoodCredentials)
{
    Connection c;
    c.DriverName = "IB";
    c.Params = db.Params();
    // The role is added on top of the database's own parameters.
    c.Params.push_back("RoleName=KELDA_USER");
    EXPECT_FALSE(c.Connected());
    c.Close(); // closing a closed connection does nothing
    c.Open();
    EXPECT_TRUE(c.Connected());

    Transaction t(c);
    t.StartTransaction();
    Query q(c, t);
    q.SQL = {"select mon$sql_dialect from mon$database"};
    q.Open();
    // The test database is dialect 1, which is the value this query reads.
    EXPECT_EQ(q.FieldAsInt64(), 1);
    q.Close();
    t.Commit();

    c.Close();
    EXPECT_FALSE(c.Connected());
    c.Close();
}

TEST_F(ConnectionTest, RefusesBadSettingsWithClearErrors)
{
    struct Case {
        const char* what;
        std::vector<std::string> params;
        std::string driver;
        int sqlCode; // 0: a ClientError is expected
    };
    // Each case carries the SQL code its InterBaseError must have (-902 here), or 0 when the
    // client is expected to refuse with a ClientError before any server is asked.
    const std::vector<Case> cases = {
        {"wrong password", WithValue(db.Params(), "Password", "not-the-password"), "IB", -902},
        {"missing file", WithValue(db.Params(), "Database", db.Path() + ".missing"), "IB", -902},
        // Without a server the file is still opened by the server, which
        // checks the password.
        {"no server, wrong password", WithValue(WithValue(db.Params(), "Server", ""), "Password", "not-the-password"),
         "IB", -902},
        {"unknown driver", db.Params(), "PG", 0},
        {"unknown driver id line", WithValue(db.Params(), "DriverID", "ODBC"), "IB", 0},
        {"bad dialect", WithValue(db.Params(), "SQLDialect", "1; x"), "IB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection;
        connection.DriverName = c.driver;
        connection.Params = c.params;
        // Both error types are caught so that the case's sqlCode decides which one was correct;
        // whichever is thrown, the connection must stay closed.
        try {
            connection.Open();
            ADD_FAILURE() << "opened";
        } catch (const InterBaseError& e) {
            EXPECT_EQ(c.sqlCode, e.SQLCode()) << e.what();
            EXPECT_STRNE(e.what(), "");
        } catch (const ClientError& e) {
            EXPECT_EQ(c.sqlCode, 0) << e.what();
        }
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(ConnectionTest, PortWithoutServerFailsQuickly)
{
    // Nothing listens on port 1 of the loopback address.
    Connection c;
    c.DriverName = "IB";
    c.Params = WithValue(db.Params(), "Server", "127.0.0.1/1");
    const auto start = std::chrono::steady_clock::now();
    try {
        c.Open();
        FAIL() << "opened";
    } catch (const InterBaseError& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
    // A refused port must fail well within five seconds rather than wait out a long connect
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ConnectionTest, ValuesAreDataNotSyntax)
{
    // A password with "=", ";" and blanks, and a value that looks like
    // another parameter, reach the server unchanged.
    const std::string password = "a=b; Role=X ";
    // The password goes into the SQL as a literal. The DropUser guard below removes the user even
    // when an exception ends the test early.
    db.Execute({"create user BRENKA_PW_TEST password '" + password + "'"});
    struct DropUser {
        TempDatabase& db;
        ~DropUser() { db.Execute({"drop user BRENKA_PW_TEST"}); }
    } dropUser{db};

    Connection c;
    c.DriverName = "IB";
    c.Params = WithValue(WithValue(db.Params(), "User_Name", "BRENKA_PW_TEST"), "Password", password);
    c.Open();
    Transaction t(c);
    t.StartTransaction();
    Query q(c, t);
    q.SQL = {"select current_user as U, current_role as R from rdb$database"};
    q.Open();
    EXPECT_EQ(q.FieldByNameAsString("U"), "BRENKA_PW_TEST");
    // current_role may come back padded, so only its first four characters are compared.
    EXPECT_EQ(q.FieldByNameAsString("R").substr(0, 4), "NONE");
    q.Close();
    t.Commit();
    c.Close();

    // "a=b;" is only a prefix of the real password, so its refusal shows that the value was not
    // cut at ";".
    c.Params = WithValue(c.Params, "Password", "a=b;");
    EXPECT_THROW(c.Open(), InterBaseError);
}

TEST_F(ConnectionTest, TransactionsStartAndEndOnlyWhenTold)
{
    db.Execute({"create table T (ID integer)"});
    Connection c;
    c.DriverName = "IB";
    c.Params = db.Params();
    c.Open();

    // Each insert uses a new Query on the transaction it is given.
    auto insert = [&](Transaction& t, int id) {
        Query q(c, t);
        q.SQL = {"insert into T values (" + std::to_string(id) + ")"};
        q.ExecSQL();
    };
    {
        Transaction t(c);
        EXPECT_FALSE(t.Active());
        EXPECT_THROW(t.Commit(), ClientError);
        EXPECT_THROW(t.Rollback(), ClientError);
        t.StartTransaction();
        EXPECT_THROW(t.StartTransaction(), ClientError);
        insert(t, 1);
        t.Commit();
        t.StartTransaction();
        insert(t, 2);
        t.Rollback();
        t.StartTransaction();
        insert(t, 3);
        // destroyed while active: rolled back
    }
    // Only row 1 remains: row 2 was rolled back explicitly and row 3 by the destructor.
    EXPECT_EQ(db.QueryInt("select count(*) from T"), 1);
    EXPECT_EQ(db.QueryInt("select max(ID) from T"), 1);
    {
        Transaction readOnly(c);
        readOnly.StartTransaction({.readOnly = true});
        try {
            insert(readOnly, 4);
            ADD_FAILURE() << "changed data in a read-only transaction";
        } catch (const InterBaseError& e) {
            // The write must fail with the SQL code the server gives for changing data in a
            // read-only transaction.
            EXPECT_EQ(e.SQLCode(), -817) << e.what();
        }
        readOnly.Commit();
    }

    c.Close();
    // A transaction on a closed connection cannot start.
    Transaction t(c);
    EXPECT_THROW(t.StartTransaction(), ClientError);
}

TEST(ClientLibraryRegistry, KnowsIBServerAfterStartup)
{
    // The registry knows no library before startup and forgets IBServer after shutdown; the
    // IBServer version must start with "3.".
    EXPECT_THROW(GetClientLibrary("NoSuchServer"), ClientError);
    DatabaseLayerStartup();
    EXPECT_EQ(GetClientLibrary("IBServer")->Version().substr(0, 2), "3.");
    DatabaseLayerShutdown();
    EXPECT_THROW(GetClientLibrary("IBServer"), ClientError);
}

} // namespace
} // namespace brenka
