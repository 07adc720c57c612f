#pragma once
// Database location utilities: turning a typed location into server, file
// path and protocol, and probing for a running local server.

#include <string>
#include <string_view>

#include "db/ServerProperties.h"
#include "ibutils/LocalServerProbe.h"

namespace brenka {

// True when Location has a server part; then Server and FileName are set and
// Location holds the "server:path" form. False leaves all three unwritten.
// The path is taken whole, at any length.
bool SplitServerPath(std::string& Location, std::string& Server, std::string& FileName);

// True when SplitServerPath would find a server part in Location; a bare
// path otherwise.
bool HasServerPart(std::string_view Location);

// Resolves Location into Server, FileName and Protocol (written on every
// normal return). With ProbeLocalServer on, a bare path asks
// IsLocalServerRunning. The database path is used whole, at any length and
// in every form: a limit is the server's to set, with its own error.
void ResolveDatabaseLocation(const std::string& UserName, std::string_view Password, std::string& Location,
                             std::string& Server, std::string& FileName, TProtocol& Protocol, bool ProbeLocalServer);

// True when a server is taken to run on this machine, looked for as the
// module's start-up was told.
bool IsLocalServerRunning(const std::string& UserName, const std::string& Password);

// Module start-up and shutdown, called by the program entry. Probe says how
// IsLocalServerRunning looks until shutdown.
void IbUtilsStartup(const LocalServerProbeSettings& Probe = {});
void IbUtilsShutdown();

} // namespace brenka
