#pragma once
// What the server says the database of an open connection is: the same
// whatever name reached it (a symbolic link, an alias, the network or the
// bare form of its location), since the server names the file it opened.

#include <cstddef>
#include <string>

namespace brenka {

class Connection;

struct DatabaseOrigin {
    // The name of the machine the server runs on, as the server gives it.
    std::string site;
    // The database file the server opened: its path expanded, aliases
    // resolved and symbolic links followed.
    std::string fileName;
    // The server gives the name in at most 255 bytes, less one: a longer
    // one is cut, and two files whose names start alike look the same.
    static constexpr std::size_t kLongestWholeFileName = 253;
    // When the database was created, as the server keeps it (the raw stamp
    // in hexadecimal): a copy of the file keeps it.
    std::string created;
    // The file's own identity on the server's machine (its device and
    // inode, as the server gives them, in hexadecimal): the same for every
    // name of the file, another for a copy. Empty when the server does not
    // give it.
    std::string fileId;
};

// One exchange with the server, outside any transaction; an item that the
// server does not know is left empty. Raises InterBaseError when the server
// cannot answer, ClientError when the connection is closed or the answer
// cannot be read.
DatabaseOrigin ReadDatabaseOrigin(const Connection& connection);

} // namespace brenka
