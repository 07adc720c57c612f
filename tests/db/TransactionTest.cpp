// Transactions under the guard, their options, and cancelling a connection's
// call from another thread.

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TransactionGuard.h"
#include "support/TempDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace brenka {
namespace {

using test::TempDatabase;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Execute({"create table T (ID integer)"});
        db.Open(connection);
    }

    void Insert(Transaction& t, int id)
    {
        Query q(connection, t);
        q.SQL = {"insert into T values (" + std::to_string(id) + ")"};
        q.ExecSQL();
    }

    TempDatabase db;
    Connection connection;
};

TEST_F(TransactionTest, GuardKeepsOnlyWhatWasCommitted)
{
    Transaction t(connection);
    {
        TransactionGuard guard(t);
        Insert(t, 1);
        guard.Commit();
    }
    {
        TransactionGuard guard(t); // left without a commit
        Insert(t, 2);
    }
    try {
        TransactionGuard guard(t);
        Insert(t, 3);
        throw std::runtime_error("the operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(db.QueryInt("select count(*) from T"), 1);
    EXPECT_EQ(db.QueryInt("select max(ID) from T"), 1);

    // A failed start leaves nothing behind.
    connection.Close();
    EXPECT_THROW(TransactionGuard{t}, ClientError);
    EXPECT_FALSE(t.Active());
}

TEST_F(TransactionTest, OptionsReachTheServer)
{
    Transaction readOnly(connection);
    {
        TransactionGuard guard(readOnly, {.readOnly = true});
        try {
            Insert(readOnly, 4);
            ADD_FAILURE() << "changed data in a read-only transaction";
        } catch (const InterBaseError& e) {
            EXPECT_EQ(e.SQLCode(), -817) << e.what();
        }
    }

    // A snapshot keeps seeing the data as it was at its start; read committed
    // sees what others commit meanwhile.
    Transaction snapshot(connection);
    Transaction readCommitted(connection);
    TransactionGuard snapshotGuard(snapshot, {.readOnly = true, .readCommitted = false});
    TransactionGuard readCommittedGuard(readCommitted, {.readOnly = true});
    auto count = [&](Transaction& t) {
        Query q(connection, t);
        q.SQL = {"select count(*) from T"};
        return q.SelectInt64();
    };
    EXPECT_EQ(count(snapshot), 0);
    db.Execute({"insert into T values (5)"});
    EXPECT_EQ(count(snapshot), 0);
    EXPECT_EQ(count(readCommitted), 1);
}

TEST_F(TransactionTest, CancelFromAnotherThreadEndsARunningStatement)
{
    Transaction t(connection);
    TransactionGuard guard(t, {.readOnly = true});
    Query q(connection, t);
    // Tens of millions of rows: seconds of work, unless cancelled.
    q.SQL = {"select count(*) from rdb$fields a, rdb$fields b, rdb$fields c"};

    std::thread watchdog([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(q.SelectInt64(), InterBaseError);
    watchdog.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // The connection is broken off: closing it reports that, and leaves it closed.
    try {
        connection.Close();
    } catch (const InterBaseError&) {
    }
    EXPECT_FALSE(connection.Connected());
    connection.Cancel(); // closed: nothing to do
}

} // namespace
} // namespace brenka
