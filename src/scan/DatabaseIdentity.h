#pragma once
// Which database a connection reached, as the server says, not as the
// location was typed: a symbolic link and its target, an alias and its file,
// the network and the bare form of one location all give the same identity.

#include <string>

namespace brenka {

class Connection;

// The server's machine, the file it opened and when the database was made,
// in one text; equal texts name the same database. One exchange with the
// server, outside any transaction.
std::string ReadDatabaseIdentity(const Connection& connection);

} // namespace brenka
