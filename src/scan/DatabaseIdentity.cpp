#include "scan/DatabaseIdentity.h"

#include "db/DatabaseOrigin.h"

namespace brenka {

DatabaseIdentity IdentityOf(const DatabaseOrigin& origin)
{
    DatabaseIdentity identity;
    // A line break separates the parts: none of them holds one. The file's
    // own identity, where the server gives it, names the file whatever its
    // path; else the path names it, when it is whole.
    const bool byFileId = !origin.fileId.empty();
    identity.text = origin.site + '\n' + (byFileId ? "file " + origin.fileId : origin.fileName) + '\n' + origin.created;
    identity.proven = !origin.site.empty() && !origin.created.empty() &&
                      (byFileId || origin.fileName.size() <= DatabaseOrigin::kLongestWholeFileName);
    return identity;
}

DatabaseIdentity ReadDatabaseIdentity(const Connection& connection)
{
    return IdentityOf(ReadDatabaseOrigin(connection));
}

} // namespace brenka
