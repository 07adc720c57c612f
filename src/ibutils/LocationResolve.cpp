// Resolving a typed database location into server, file path and protocol.

#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "misc/AsciiText.h"
#include "misc/Wipe.h"

namespace brenka {

namespace {

// The probe takes the password as text of its own, made only when it asks
// and wiped after.
bool Ask(const LocalServerProbe& Probe, const std::string& UserName, std::string_view Password)
{
    std::string password(Password);
    const WipeOnExit wipe(password);
    return Probe(UserName, password);
}

} // namespace

bool IsLocalHostName(const std::string& Server)
{
    return AsciiEqualNoCase(Server, "LOCALHOST");
}

void ResolveDatabaseLocation(const std::string& UserName, std::string_view Password, std::string& Location,
                             std::string& Server, std::string& FileName, TProtocol& Protocol, bool ProbeLocalServer,
                             const LocalServerProbe& Probe)
{
    // Read before the split, which rewrites the network form.
    const LocationForm form = ClassifyLocation(Location);
    if (SplitServerPath(Location, Server, FileName)) {
        // A server part: TCP unless it names this machine and a server runs
        // here. A host:NAME or a URL names the server to reach over the
        // network as it stands, so nothing is asked.
        const bool mayBeLocal = form == LocationForm::Network || form == LocationForm::DriveServer;
        Protocol =
            mayBeLocal && IsLocalHostName(Server) && Ask(Probe, UserName, Password) ? TProtocol::Local : TProtocol::TCP;
        return;
    }

    // A bare path: local when a server runs here (or nobody asks), otherwise
    // reached through "localhost" over TCP.
    FileName = Location;
    if (!ProbeLocalServer || Ask(Probe, UserName, Password)) {
        Server.clear();
        Protocol = TProtocol::Local;
        return;
    }
    Server = "localhost";
    Protocol = TProtocol::TCP;
    Location = "localhost:" + FileName;
}

void ResolveDatabaseLocation(const std::string& UserName, std::string_view Password, std::string& Location,
                             std::string& Server, std::string& FileName, TProtocol& Protocol, bool ProbeLocalServer)
{
    ResolveDatabaseLocation(
        UserName, Password, Location, Server, FileName, Protocol, ProbeLocalServer,
        [](const std::string& user, const std::string& password) { return IsLocalServerRunning(user, password); });
}

} // namespace brenka
