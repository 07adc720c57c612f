// The typed scan against the real server: the request in, the events out,
// in their order and with their values, and the generators left behind.

#include <fstream>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "scan/AdjusterLock.h"
#include "scan/DatabaseIdentity.h"
#include "scan/Scanner.h"
#include "support/ProductSchema.h"
#include "support/ScanRecorder.h"
#include "support/TempDatabase.h"

namespace brenka::test {
namespace {

using Kind = ScanRecorder::Kind;

ScanRequest RequestFor(const TempDatabase& db, bool adjust)
{
    const Credentials credentials = ServerCredentials();
    ScanRequest request;
    request.location = db.Path();
    request.userName = credentials.user;
    request.password.Append(credentials.password);
    request.adjust = [adjust] { return adjust; };
    return request;
}

// The fixed table JEDTL lags: its key at 120, its generator at 100; the
// six other fixed tables are empty.
void LaggingJedtl(const TempDatabase& db)
{
    std::vector<std::string> sql = KeldaSchema();
    sql.insert(sql.end(), {"INSERT INTO JEDTL VALUES (120)", "SET GENERATOR JEDTLNO_GENERATOR TO 100"});
    db.Execute(sql);
}

TEST(ScanEvents, TellEachTableTypedAndTheAdvanceAroundItsStatement)
{
    struct Case {
        const char* name;
        bool adjust;
        std::vector<Kind> jedtl;
        TableRow::Status status;
        std::int64_t after;
    };
    const Case cases[] = {
        {"listing", false, {Kind::Decided}, TableRow::Status::Lagging, 100},
        {"adjusting", true, {Kind::Sending, Kind::Done}, TableRow::Status::Set, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase db;
        LaggingJedtl(db);
        Connection connection;
        Transaction transaction(connection);
        ScanRecorder recorder;
        ScanRequest request = RequestFor(db, c.adjust);
        TScanner(request, recorder, connection, transaction).Run();

        // Started, the lagging table first (the fixed tables come in their
        // order, JEDTL first), six tables in order, then the end.
        std::vector<Kind> expected = {Kind::Started};
        expected.insert(expected.end(), c.jedtl.begin(), c.jedtl.end());
        expected.insert(expected.end(), 6, Kind::Decided);
        expected.push_back(Kind::Ended);
        EXPECT_EQ(recorder.Kinds(), expected);
        EXPECT_FALSE(recorder.error);

        const TableRow& last = recorder.events.at(c.jedtl.size()).row;
        EXPECT_EQ(last.tableName, "JEDTL");
        EXPECT_EQ(last.storedTableName, "JEDTL");
        EXPECT_EQ(last.generatorName, "JEDTLNO_GENERATOR");
        EXPECT_EQ(last.maxValue, std::optional<std::int64_t>(120));
        EXPECT_EQ(last.genValue, 100);
        EXPECT_EQ(last.genAfter, c.after);
        EXPECT_EQ(last.keyTypeMax, 2147483647);
        EXPECT_EQ(last.status, c.status);
        if (c.adjust) {
            // Told before the advance with the values as read.
            const TableRow& sending = recorder.events.at(1).row;
            EXPECT_EQ(sending.status, TableRow::Status::Lagging);
            EXPECT_EQ(sending.genAfter, 100);
        }
        for (const TableRow& row : recorder.Rows(Kind::Decided)) {
            if (row.tableName != "JEDTL") {
                EXPECT_EQ(row.status, TableRow::Status::Ok) << row.tableName;
            }
        }
        EXPECT_EQ(db.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM rdb$database"), c.after);
        // The password went once the connection had opened.
        EXPECT_TRUE(request.password.Empty());
    }
}

TEST(ScanEvents, AnAdvanceNeverSentEndsAsLaggingAndTheScanWithItsError)
{
    TempDatabase db;
    LaggingJedtl(db);
    Connection connection;
    Transaction transaction(connection);
    db.Open(connection);
    // Another adjuster holds the database, and this run does not wait.
    const AdjusterLock other(ReadDatabaseIdentity(connection).text, [](const std::string&) { return false; });
    connection.Close();

    ScanRecorder recorder;
    ScanRequest request = RequestFor(db, true);
    EXPECT_THROW(TScanner(request, recorder, connection, transaction).Run(), DatabaseBusy);

    EXPECT_EQ(recorder.Kinds(), (std::vector<Kind>{Kind::Started, Kind::Sending, Kind::Done, Kind::Ended}));
    EXPECT_EQ(recorder.Rows(Kind::Done).at(0).status, TableRow::Status::Lagging);
    ASSERT_TRUE(recorder.error);
    EXPECT_THROW(std::rethrow_exception(recorder.error), DatabaseBusy);
    // What the window shows names what holds the database: this test.
    std::string program;
    std::ifstream("/proc/self/comm") >> program;
    const passwd* user = ::getpwuid(::geteuid());
    try {
        std::rethrow_exception(recorder.error);
    } catch (const DatabaseBusy& busy) {
        EXPECT_EQ(std::string(busy.what()), "Another adjusting run holds this database: " + program + ", process " +
                                                std::to_string(::getpid()) + ", user " + (user ? user->pw_name : "?") +
                                                ".");
    }
    EXPECT_EQ(db.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM rdb$database"), 100);
    EXPECT_TRUE(request.password.Empty());
    EXPECT_FALSE(connection.Connected());
}

TEST(ScanEvents, ARefusedLoginEndsWithItsErrorAndWipesThePassword)
{
    TempDatabase db;
    LaggingJedtl(db);
    Connection connection;
    Transaction transaction(connection);
    ScanRecorder recorder;
    ScanRequest request = RequestFor(db, false);
    request.password.Append("-not-it");
    EXPECT_THROW(TScanner(request, recorder, connection, transaction).Run(), InterBaseError);
    EXPECT_EQ(recorder.Kinds(), (std::vector<Kind>{Kind::Started, Kind::Ended}));
    EXPECT_TRUE(recorder.error);
    EXPECT_TRUE(request.password.Empty());
    for (const std::string& line : connection.Params)
        EXPECT_EQ(line.find(ServerCredentials().password), std::string::npos);
}

} // namespace
} // namespace brenka::test
