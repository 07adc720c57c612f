#pragma once
// What the server says the database of an open connection is: the same
// whatever name reached it (a symbolic link, an alias, the network or the
// bare form of its location), since the server names the file it opened.

#include <string>

namespace brenka {

class Connection;

struct DatabaseOrigin {
    // The name of the machine the server runs on, as the server gives it.
    std::string site;
    // The database file the server opened: its path expanded, aliases
    // resolved and symbolic links followed.
    std::string fileName;
    // When the database was created, as the server keeps it (the raw stamp
    // in hexadecimal): a copy of the file elsewhere is another database.
    std::string created;
};

// One exchange with the server, outside any transaction. Raises
// InterBaseError when the server cannot answer, ClientError when the
// connection is closed or the answer cannot be read.
DatabaseOrigin ReadDatabaseOrigin(const Connection& connection);

} // namespace brenka
