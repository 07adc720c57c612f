// The watchdog on a scan's connection, against the real server: stopping
// asks the server first, which ends the call in flight and keeps the
// connection; the break-off is for a server that does not answer.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/Watchdog.h"
#include "support/TempDatabase.h"

namespace brenka::test {
namespace {

// Keeps the server busy for many seconds, answering nothing meanwhile.
const char* const kLongQuery =
    "SELECT COUNT(*) FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, RDB$RELATION_FIELDS C";

TEST(Watchdog, StopSoonHasALiveServerCancelTheCallAndKeepsTheConnection)
{
    const TempDatabase db;
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    Watchdog watchdog(connection);

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        watchdog.StopSoon(std::chrono::seconds(60));
    });
    const auto started = std::chrono::steady_clock::now();
    Query query(connection, transaction);
    query.SQL = {kLongQuery};
    EXPECT_THROW(query.Open(), InterBaseError);
    stopper.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_LT(seconds, 5.0) << "the server did not cancel the call";
    EXPECT_FALSE(watchdog.Fired());
    ASSERT_TRUE(connection.Connected());
    Query next(connection, transaction);
    next.SQL = {"SELECT 7 FROM RDB$DATABASE"};
    EXPECT_EQ(next.SelectInt64(), 7);
    transaction.Commit();
}

} // namespace
} // namespace brenka::test
