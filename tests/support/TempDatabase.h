#pragma once
// A database (dialect 1 unless asked otherwise) of its own for one test, on the local Firebird server,
// in a temporary folder; dropped and removed when the object goes away.

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace brenka {
class Connection;
}

namespace brenka::test {

// Credentials for the local server: ISC_USER and ISC_PASSWORD, else the
// SYSDBA.password file that Debian's package writes. Fails the test clearly
// when neither is there.
struct Credentials {
    std::string user;
    std::string password;
};
Credentials ServerCredentials();

class TempDatabase {
public:
    // fileName: the database file's name in its folder, in UTF-8.
    explicit TempDatabase(unsigned dialect = 1, const std::string& fileName = "test.fdb");
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    // The file's path on this machine (and so on the local server).
    const std::string& Path() const { return path_; }
    unsigned Dialect() const { return dialect_; }
    // Parameter lines for a Connection to this database (no role).
    std::vector<std::string> Params() const;
    // Sets the connection's driver and Params() and opens it.
    void Open(Connection& connection) const;

    // Runs each statement in a transaction of its own, committed.
    void Execute(const std::vector<std::string>& statements) const;
    // Switches the database to another SQL dialect (gfix -sql_dialect), as a
    // DBA does with a dialect-3 database moved to dialect 1: the objects it
    // holds keep the delimited names they were made with.
    void SwitchDialect(unsigned dialect);
    // The first column of the first row as an integer.
    std::int32_t QueryInt(const std::string& sql) const;

private:
    unsigned dialect_;
    TempFolder folder_{"brenka-test-"};
    std::string path_;
};

} // namespace brenka::test
