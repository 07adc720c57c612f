// Paths, user names and passwords beyond ASCII reach the server as the UTF-8
// they are, whatever the process locale: the database attach and the
// services manager's attach alike.

#include "db/ClientLibrary.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/ServerProperties.h"
#include "db/Transaction.h"
#include "support/TempDatabase.h"
#include "support/TempUser.h"

#include <gtest/gtest.h>

#include <clocale>

namespace brenka {
namespace {

using test::TempDatabase;
using test::TempUser;

// The locale of a test, set for its span, back to "C" afterwards.
class ProcessLocale {
public:
    // setlocale returns null for a locale that is not installed, so the test stops rather than run
    // in the wrong locale. The destructor always goes back to "C", not to whatever locale was set
    // before.
    explicit ProcessLocale(const char* name)
    {
        if (!std::setlocale(LC_ALL, name))
            throw std::runtime_error(std::string("No locale ") + name + " on this machine");
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
};

class NonAsciiText : public ::testing::Test {
protected:
    // Made once for the whole suite, in this order: the layer starts before the database, and on
    // teardown the user is deleted before its database, with shutdown last.
    static void SetUpTestSuite()
    {
        DatabaseLayerStartup();
        // Dialect 3, where the user's name can be written in SQL.
        db_ = new TempDatabase(3, "d\u00E9mu \u00E4\u00F6\u00FC.fdb");
        user_ = new TempUser(*db_, "J\u00DCRGEN_", "p\u00E4ssw\u00F6rd");
    }
    static void TearDownTestSuite()
    {
        delete user_;
        delete db_;
        DatabaseLayerShutdown();
    }
    static TempDatabase* db_;
    static TempUser* user_;
};
TempDatabase* NonAsciiText::db_ = nullptr;
TempUser* NonAsciiText::user_ = nullptr;

TEST_F(NonAsciiText, AttachesToTheDatabaseAndTheServicesManagerInAnyLocale)
{
    const test::Credentials login = user_->Login();
    // "C" cannot represent these characters, so succeeding in both locales shows that the path and
    // credentials are passed on without any locale conversion.
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const ProcessLocale inLocale(locale);

        Connection connection;
        connection.DriverName = "IB";
        // SQLDialect=1 is the client dialect for the attach, even though the database itself is
        // dialect 3.
        connection.Params = {"Database=" + db_->Path(),
                             "User_Name=" + login.user,
                             "Password=" + login.password,
                             "SQLDialect=1",
                             "DriverID=IB",
                             "Server=localhost"};
        ASSERT_NO_THROW(connection.Open());
        Transaction transaction(connection);
        transaction.StartTransaction();
        Query query(connection, transaction);
        query.SQL = {"select current_user, mon$database_name from rdb$database cross join mon$database"};
        query.Open();
        EXPECT_EQ(query.FieldAsString(0), login.user);
        // The server must report the path back as the same UTF-8 bytes it was given.
        EXPECT_EQ(query.FieldAsString(1), db_->Path());
        query.Close();
        transaction.Commit();
        connection.Close();

        // Local uses an empty server name and TCP goes through localhost; both must log in with
        // the non-ASCII credentials and report a version that contains "Firebird".
        for (const TProtocol protocol : {TProtocol::Local, TProtocol::TCP}) {
            ServerProperties service;
            service.Params = {"user_name=" + login.user, "password=" + login.password};
            service.Protocol = protocol;
            service.ServerName = protocol == TProtocol::TCP ? "localhost" : "";
            service.LoginPrompt = false;
            service.ServerType = "IBServer";
            ASSERT_NO_THROW(service.SetActive(true));
            EXPECT_NE(service.FetchVersionInfo().find("Firebird"), std::string::npos);
        }
    }
}

} // namespace
} // namespace brenka
