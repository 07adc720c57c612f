#pragma once
// The product table SYNCTABLEID, which lists the tables a scan checks: the
// refusal of a database that has none.

#include "db/Errors.h"

namespace brenka {

class Connection;
class Transaction;

// The database has no product table, and the scan was not asked to find
// its pairs elsewhere. The message names only what is missing; a front end
// may add how to scan such a database.
class MissingProductTable : public Exception {
public:
    MissingProductTable();
};

// Whether the error, raised by the catalog statement, comes from a database
// without the product table: an unknown table, and the catalog holds no
// SYNCTABLEID (asked in one more exchange, only after such an error).
bool LacksProductTable(const InterBaseError& error, Connection& connection, Transaction& transaction);

} // namespace brenka
