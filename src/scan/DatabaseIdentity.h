#pragma once
// Which database a connection reached, as the server says, not as the
// location was typed: a symbolic link and its target, an alias and its file,
// the network and the bare form of one location all give the same identity.

#include <string>

namespace brenka {

class Connection;
struct DatabaseOrigin;

struct DatabaseIdentity {
    // The server's machine, the file it opened and when the database was
    // made, in one text: the same for every name of one database.
    std::string text;
    // Whether equal texts prove one database. Not when the server named the
    // file only by a name that may be cut short, or left out a part: two
    // databases may then give one text.
    bool proven = false;
};

// What the server's account says of the database.
DatabaseIdentity IdentityOf(const DatabaseOrigin& origin);

// One exchange with the server, outside any transaction.
DatabaseIdentity ReadDatabaseIdentity(const Connection& connection);

} // namespace brenka
