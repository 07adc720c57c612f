// Splitting a typed database location into server and file path.

#include "ibutils/IbUtils.h"
#include "misc/Utf8Text.h"

#include <string_view>

namespace brenka {

namespace {

// A file path taken from a location with a server part is cut to this many
// characters.
constexpr std::size_t kMaxPathChars = 255;

constexpr std::string_view kNetworkPrefix = "\\\\";

} // namespace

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
        FileName = Utf8Prefix(path, kMaxPathChars);
        Location = Server + ":" + FileName;
        return true;
    }

    // server:path, accepted only when the path holds a colon of its own
    // (a drive letter) within the characters taken.
    const std::size_t colon = Location.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string_view path = Utf8Prefix(std::string_view(Location).substr(colon + 1), kMaxPathChars);
    if (path.find(':') == std::string_view::npos)
        return false;
    Server = Location.substr(0, colon);
    FileName = path;
    return true;
}

} // namespace brenka
