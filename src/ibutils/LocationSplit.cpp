// Splitting a typed database location into server and file path.

#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "misc/Utf8Text.h"

#include <string_view>

namespace brenka {

namespace {

constexpr std::string_view kNetworkPrefix = "\\\\";

// server:path is a server form only when the path holds a colon of its own
// (a drive letter) among its first kColonSearchChars characters; a colon
// further on is not looked for.
bool IsServerForm(std::string_view location)
{
    const std::size_t colon = location.find(':');
    return colon != std::string_view::npos &&
           Utf8Prefix(location.substr(colon + 1), kColonSearchChars).find(':') != std::string_view::npos;
}

} // namespace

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
        Server = server;
        FileName = path;
        Location = Server + ":" + FileName;
        return true;
    }

    if (!IsServerForm(Location))
        return false;
    const std::size_t colon = Location.find(':');
    const std::string_view path = std::string_view(Location).substr(colon + 1);
    Server = Location.substr(0, colon);
    FileName = path;
    return true;
}

} // namespace brenka
