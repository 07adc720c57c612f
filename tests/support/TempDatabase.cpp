/*
 * Gives each test its own database on the local Firebird server. The constructor creates the file
 * in a temporary folder the server's user can write to, and the destructor drops it, recording a
 * gtest failure instead of throwing. Open, Execute and QueryInt each use a fresh connection built
 * from Params, which reads the credentials anew every time. SwitchDialect changes the file's
 * dialect with gfix and then the dialect later connections ask for.
 */
#include "support/TempDatabase.h"

#include "db/Connection.h"
#include "db/DatabaseFile.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/RunProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace brenka::test {

namespace {

// Reads KEY=value (value optionally in double quotes) from the password file.
std::string PasswordFileValue(const std::string& key)
{
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string line;
    while (std::getline(in, line)) {
        // Matches only lines that begin with the key followed directly by '=', so a line for
        // ISC_USER_X never matches the key ISC_USER.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value = line.substr(key.size() + 1);
        // One pair of enclosing double quotes is stripped: ISC_USER="name" yields name.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    // No file or no matching line gives an empty value.
    return {};
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

Credentials ServerCredentials()
{
    // The environment wins; user and password each fall back to the file on their own, and either
    // one missing throws.
    Credentials c{Env("ISC_USER"), Env("ISC_PASSWORD")};
    if (c.user.empty())
        c.user = PasswordFileValue("ISC_USER");
    if (c.password.empty())
        c.password = PasswordFileValue("ISC_PASSWORD");
    if (c.user.empty() || c.password.empty())
        throw std::runtime_error("No credentials for the local Firebird server: set ISC_USER and ISC_PASSWORD "
                                 "(scripts/test.sh takes them from /etc/firebird/3.0/SYSDBA.password)");
    return c;
}

TempDatabase::TempDatabase(unsigned dialect, const std::string& fileName) : dialect_(dialect)
{
    // The server runs as its own user and must be able to create the file.
    folder_.OpenToEveryone(true);
    path_ = (folder_.Path() / fileName).string();

    Connection connection;
    connection.DriverName = "IB";
    connection.Params = Params();
    try {
        // Errors are rethrown with a hint that the server may not be running.
        CreateDatabase(connection);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Cannot create a test database on the local Firebird server "
                                             "(is it running? scripts/start-firebird.sh starts it): ") +
                                 e.what());
    }
}

TempDatabase::~TempDatabase()
{
    // An exception leaving a destructor would end the program, so a failed drop becomes a test
    // failure instead.
    try {
        Connection connection;
        Open(connection);
        DropDatabase(connection);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "Cannot drop the test database " << path_ << ": " << e.what();
    }
}

std::vector<std::string> TempDatabase::Params() const
{
    // Throws when no credentials are found, so every connection fails early in the same way.
    const Credentials c = ServerCredentials();
    return {
        "Database=" + path_, "User_Name=" + c.user, "Password=" + c.password, "SQLDialect=" + std::to_string(dialect_),
        "DriverID=IB",       "Server=localhost"};
}

void TempDatabase::Open(Connection& connection) const
{
    connection.DriverName = "IB";
    connection.Params = Params();
    connection.Open();
}

void TempDatabase::Execute(const std::vector<std::string>& statements) const
{
    Connection connection;
    Open(connection);
    Transaction transaction(connection);
    for (const std::string& sql : statements) {
        // Each statement runs and commits in its own transaction, so a table created by one is
        // committed before a later one grants on it or fills it.
        transaction.StartTransaction();
        Query query(connection, transaction);
        query.SQL = {sql};
        query.ExecSQL();
        transaction.Commit();
    }
}

void TempDatabase::SwitchDialect(unsigned dialect)
{
    const Credentials c = ServerCredentials();
    BoundedRunOptions options;
    // The credentials go through the environment, never on a command line.
    options.env = {{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}, {"PATH", "/usr/bin:/bin"}};
    // Any failure throws with gfix's output, including a run killed at the 60 s bound, which
    // leaves status -1.
    const BoundedResult r =
        RunBounded("/usr/bin/gfix", {"-sql_dialect", std::to_string(dialect), "localhost:" + path_}, options);
    if (r.status != 0)
        throw std::runtime_error("gfix cannot switch " + path_ + " to dialect " + std::to_string(dialect) + ": " +
                                 r.err + r.out);
    // Changed only after gfix succeeded, so later connections ask for the dialect the file now
    // has.
    dialect_ = dialect;
}

std::int32_t TempDatabase::QueryInt(const std::string& sql) const
{
    Connection connection;
    Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    Query query(connection, transaction);
    query.SQL = {sql};
    query.Open();
    // A NULL result reads as 0.
    const std::int64_t value = query.FieldAsInt64(0).value_or(0);
    query.Close();
    transaction.Commit();
    // Values outside the 32-bit range throw: 3000000000 is above 2147483647.
    if (value < INT32_MIN || value > INT32_MAX)
        throw std::runtime_error("QueryInt: " + std::to_string(value) + " does not fit 32 bits");
    return static_cast<std::int32_t>(value);
}

} // namespace brenka::test
