// Splitting a typed database location into server and file path.

#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "misc/AsciiText.h"
#include "misc/Utf8Text.h"

#include <array>
#include <string_view>

namespace brenka {

namespace {

constexpr std::string_view kNetworkPrefix = "\\\\";

// server:path with a colon of the path's own (a drive letter) among its
// first kColonSearchChars characters; a colon further on is not looked for.
bool IsDriveServerForm(std::string_view location)
{
    const std::size_t colon = location.find(':');
    return colon != std::string_view::npos &&
           Utf8Prefix(location.substr(colon + 1), kColonSearchChars).find(':') != std::string_view::npos;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool IsName(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

// An IPv6 address in brackets, as far as its characters go; the client
// library judges the address itself.
bool IsBracketedAddress(std::string_view text)
{
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    if (inside.find(':') == std::string_view::npos)
        return false;
    for (const char c : inside) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ':' && c != '.')
            return false;
    }
    return true;
}

// A host name, an IPv4 address or a bracketed IPv6 address, each with an
// optional "/port" or "/service". A single letter is a drive letter, not a
// server: C:/data/x.ib stays a path, as the client library takes it.
bool IsServerName(std::string_view text)
{
    std::string_view host = text;
    const std::size_t slash = text.rfind('/');
    if (slash != std::string_view::npos) {
        if (!IsName(text.substr(slash + 1)))
            return false;
        host = text.substr(0, slash);
    }
    if (IsBracketedAddress(host))
        return true;
    return host.size() > 1 && IsName(host) && host.front() != '.' && host.front() != '-';
}

// Where the colon that ends a server name lies: behind the closing bracket
// of an IPv6 address, otherwise the first one.
std::size_t ServerColon(std::string_view location)
{
    if (location.starts_with('[')) {
        const std::size_t bracket = location.find(']');
        if (bracket == std::string_view::npos)
            return std::string_view::npos;
        return location.find(':', bracket);
    }
    return location.find(':');
}

// host:NAME, as the client library reads it: a server name, a colon and
// whatever the server is to open there (an alias, a path of any kind).
bool IsHostForm(std::string_view location)
{
    const std::size_t colon = ServerColon(location);
    return colon != std::string_view::npos && colon + 1 < location.size() && IsServerName(location.substr(0, colon));
}

bool IsUrlForm(std::string_view location)
{
    static constexpr std::array<std::string_view, 3> kSchemes = {"inet://", "inet4://", "inet6://"};
    for (const std::string_view scheme : kSchemes) {
        if (location.size() >= scheme.size() && AsciiEqualNoCase(location.substr(0, scheme.size()), scheme))
            return true;
    }
    return false;
}

} // namespace

LocationForm ClassifyLocation(std::string_view Location)
{
    if (Location.starts_with(kNetworkPrefix))
        return LocationForm::Network;
    if (IsUrlForm(Location))
        return LocationForm::Url;
    // Before the drive-letter form: an IPv6 address holds colons of its own.
    if (Location.starts_with('[') && IsHostForm(Location))
        return LocationForm::Host;
    if (IsDriveServerForm(Location))
        return LocationForm::DriveServer;
    if (IsHostForm(Location))
        return LocationForm::Host;
    return LocationForm::Bare;
}

bool HasServerPart(std::string_view Location)
{
    return ClassifyLocation(Location) != LocationForm::Bare;
}

bool SplitServerPath(std::string& Location, std::string& Server, std::string& FileName)
{
    // Backslash and colon are single bytes that never occur inside a UTF-8
    // multi-byte sequence, so byte searches find the right characters.
    const LocationForm form = ClassifyLocation(Location);
    switch (form) {
    case LocationForm::Network: {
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
    case LocationForm::Url:
        // The client library reads the URL itself: no server of its own.
        Server.clear();
        FileName = Location;
        return true;
    case LocationForm::DriveServer:
    case LocationForm::Host: {
        const std::size_t colon = form == LocationForm::Host ? ServerColon(Location) : Location.find(':');
        Server = Location.substr(0, colon);
        FileName = Location.substr(colon + 1);
        return true;
    }
    case LocationForm::Bare:
        break;
    }
    return false;
}

} // namespace brenka
