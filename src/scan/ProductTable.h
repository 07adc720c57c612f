#pragma once
// The product table SYNCTABLEID, which lists the tables a scan checks: the
// refusal of a database that has none.

#include <string>

#include "db/Errors.h"

namespace brenka {

// The database has no product table, and the scan was not asked to find
// its pairs elsewhere: the server's error, with a message that names only
// what is missing (a front end may add how to scan such a database). It
// keeps the server's codes.
class MissingProductTable : public InterBaseError {
public:
    explicit MissingProductTable(const InterBaseError& error);

    // The server's own message, unchanged.
    const std::string& ServerMessage() const noexcept { return serverMessage_; }

private:
    std::string serverMessage_;
};

// Whether the error, raised by the scan's catalog statement, says the
// database has no product table: the server's code for an unknown table,
// with SYNCTABLEID as its argument; never a lost connection.
bool LacksProductTable(const InterBaseError& error);

} // namespace brenka
