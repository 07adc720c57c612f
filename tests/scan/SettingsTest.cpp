// Validation of the typed settings and the connection's parameter lines.

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "scan/Scanner.h"
#include "support/ScanBench.h"

namespace brenka::test {
namespace {

// Each blank setting adds one line after the header, always in the order path, user, password.
// Location and user name count as blank when they hold only whitespace, but the password counts as
// blank only when it is empty.
TEST(ValidateSettings, NamesEveryBlankSettingInOneMessage)
{
    const std::string header = "The following connection settings are invalid:\r\n";
    const std::string path = "DB Path cannot be blank.\r\n";
    const std::string user = "Username cannot be blank.\r\n";
    const std::string pass = "Password cannot be blank.\r\n";
    struct Case {
        std::string location, userName, password, message; // "" message: valid
    };
    // In the fifth case both location and password are empty while the user name is given, so the
    // message is header, path, then password: the user line is skipped and the order is kept.
    const Case cases[] = {
        {"", "", "", header + path + user + pass},
        {"db", "SYSDBA", "", header + pass},
        {" \t", "SYSDBA", "pw", header + path},
        {"db", " \r\n", "pw", header + user},
        {"", "SYSDBA", "", header + path + pass},
        {"db", "SYSDBA", " ", ""}, // a password of blanks is given
        {" db ", " u ", "pw", ""},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh bench, so no setting carries over from the case before.
        ScanBench bench;
        bench.location = c.location;
        bench.userName = c.userName;
        bench.password = c.password;
        ScanRequest request = bench.Request();
        TScanner scanner(request, bench.recorder, bench.connection, bench.transaction);
        if (c.message.empty()) {
            EXPECT_NO_THROW(scanner.ValidateSettings());
            continue;
        }
        try {
            scanner.ValidateSettings();
            // Reaching this line means ValidateSettings did not throw although the case expects a
            // message.
            ADD_FAILURE() << "valid: " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// The names passed replace the default labels in each line. The bench's location and password are
// left as they are, and the expected text shows both reported blank.
TEST(ValidateSettings, FollowsTheNamesGiven)
{
    ScanBench bench;
    bench.userName = "u";
    ScanRequest request = bench.Request();
    try {
        TScanner(request, bench.recorder, bench.connection, bench.transaction)
            .ValidateSettings({.location = "Datenbank", .userName = "Benutzer", .password = "Kennwort"});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "The following connection settings are invalid:\r\n"
                               "Datenbank cannot be blank.\r\nKennwort cannot be blank.\r\n");
    }
}

// Server forms need no probe, so no server takes part here.
TEST(ConfigureConnection, WritesTheSevenLinesInOrder)
{
    struct Case {
        std::string location, database, server;
    };
    // Three location forms: "server:path", "\\server\path", and ":path", where an empty server
    // name becomes localhost.
    const Case cases[] = {
        {"srv:C:\\data\\x.fdb", "C:\\data\\x.fdb", "srv"},
        {"\\\\srv\\C:\\x.fdb", "C:\\x.fdb", "srv"},
        {":C:\\x.fdb", "C:\\x.fdb", "localhost"}, // no server name
    };
    for (const Case& c : cases) {
        ScanBench bench;
        // The user name comes out trimmed, as "sysdba"; the password is written verbatim, spaces
        // included.
        bench.userName = " \tsysdba \r\n";
        bench.password = " pass word ";
        ScanRequest request = bench.Request();
        // The connection is filled with stale values to show that ConfigureConnection overwrites
        // the driver and the login prompt and replaces Params entirely, so "Stale=1" is gone.
        Connection connection;
        connection.DriverName = "other";
        connection.LoginPrompt = true;
        connection.Params = {"Stale=1"};
        TScanner(request, bench.recorder, bench.connection, bench.transaction)
            .ConfigureConnection(connection, c.location);

        EXPECT_EQ(connection.DriverName, "IB");
        EXPECT_FALSE(connection.LoginPrompt);
        const std::vector<std::string> expected = {
            "Database=" + c.database, "RoleName=KELDA_USER", "User_Name=sysdba",   "Password= pass word ",
            "SQLDialect=1",           "DriverID=IB",         "Server=" + c.server,
        };
        // The comparison is of the whole vector, so both the order and the count of seven lines
        // are checked.
        EXPECT_EQ(connection.Params, expected) << c.location;
    }
}

} // namespace
} // namespace brenka::test
