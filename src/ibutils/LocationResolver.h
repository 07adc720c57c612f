#pragma once
// ResolveDatabaseLocation with the local-server probe passed in, so that
// callers (and tests) can say how "is a server running here?" is answered.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "db/ServerProperties.h"

namespace brenka {

using LocalServerProbe = std::function<bool(const std::string& UserName, const std::string& Password)>;

// As ResolveDatabaseLocation in IbUtils.h, asking Probe where that one asks
// IsLocalServerRunning.
void ResolveDatabaseLocation(const std::string& UserName, std::string_view Password, std::string& Location,
                             std::string& Server, std::string& FileName, TProtocol& Protocol, bool ProbeLocalServer,
                             const LocalServerProbe& Probe);

// The forms a typed location takes.
enum class LocationForm {
    // \\server\path, rewritten to server:path.
    Network,
    // inet://, inet4:// or inet6://: handed to the client library as typed.
    Url,
    // server:path where the path holds a colon of its own (a drive letter),
    // whatever the server text; "localhost" here may be asked of the probe.
    DriveServer,
    // server:NAME, where server is a host name of two characters or more, an
    // IPv4 address or an IPv6 address in brackets, each with an optional
    // /port or /service, and NAME, not empty, is what the server opens: an
    // alias of its databases.conf or a path of any kind, as typed.
    Host,
    // Anything else: a path on this machine.
    Bare,
};

LocationForm ClassifyLocation(std::string_view Location);

// True when Server, with only the letters a to z upper-cased, is "LOCALHOST".
bool IsLocalHostName(const std::string& Server);

// How far into the path of a server:path location the path's own colon is
// looked for; the path itself is used whole, at any length.
inline constexpr std::size_t kColonSearchChars = 255;

} // namespace brenka
