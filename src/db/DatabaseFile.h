#pragma once
// Creating and dropping whole database files, for tests, the demo and the
// benchmark. The connection's Params name the file and credentials as for
// opening it.

namespace brenka {

class Connection;

// Creates the database that connection.Params name (SQL dialect taken from
// SQLDialect, default 1) and leaves the connection open on it.
void CreateDatabase(Connection& connection);
// Drops the open database of connection; the connection ends closed.
void DropDatabase(Connection& connection);

} // namespace brenka
