#include "scan/DatabaseIdentity.h"

#include "db/DatabaseOrigin.h"

namespace brenka {

std::string ReadDatabaseIdentity(const Connection& connection)
{
    const DatabaseOrigin origin = ReadDatabaseOrigin(connection);
    // A line break separates the parts: none of them holds one.
    return origin.site + '\n' + origin.fileName + '\n' + origin.created;
}

} // namespace brenka
