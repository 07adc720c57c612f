// Splitting a typed database location into server and file path.

#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "misc/Utf8Text.h"

#include <string_view>

#include "db/Errors.h"

namespace brenka {

namespace {

constexpr std::string_view kNetworkPrefix = "\\\\";

// server:path is a server form only when the path holds a colon of its own
// (a drive letter) among its first characters; a colon further on is not
// looked for.
bool IsServerForm(std::string_view location)
{
    const std::size_t colon = location.find(':');
    return colon != std::string_view::npos &&
           Utf8Prefix(location.substr(colon + 1), kMaxDatabasePathChars).find(':') != std::string_view::npos;
}

} // namespace

void RequireDatabasePathWithinLimit(std::string_view FileName)
{
    // The server would see a longer path cut short, and so possibly open
    // another database than the one named.
    const std::size_t chars = Utf8Length(FileName);
    if (chars > kMaxDatabasePathChars)
        throw Exception("The database path has " + std::to_string(chars) + " characters; at most " +
                        std::to_string(kMaxDatabasePathChars) + " are allowed.");
}

bool HasServerPart(std::string_view Location)
{
    return Location.starts_with(kNetworkPrefix) || IsServerForm(Location);
}

bool SplitServerPath(std::string& Location, std::string& Server, std::string& FileName)
{
    // Backslash and colon are single bytes that never occur inside a UTF-8
    // multi-byte sequence, so byte searches find the right characters.
    if (std::string_view(Location).starts_with(kNetworkPrefix)) {
        // \\server\path: rewritten to server:path.
        const std::string_view rest = std::string_view(Location).substr(kNetworkPrefix.size());
        const std::size_t slash = rest.find('\\');
        const std::string_view server = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
        const std::string_view path = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        RequireDatabasePathWithinLimit(path);
        Server = server;
        FileName = path;
        Location = Server + ":" + FileName;
        return true;
    }

    if (!IsServerForm(Location))
        return false;
    const std::size_t colon = Location.find(':');
    const std::string_view path = std::string_view(Location).substr(colon + 1);
    RequireDatabasePathWithinLimit(path);
    Server = Location.substr(0, colon);
    FileName = path;
    return true;
}

} // namespace brenka
