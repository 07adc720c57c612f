// Runs the local-server probe in a process of its own, so that each test can
// give it a fresh environment: the Firebird client reads variables such as
// FIREBIRD_LOCK once per process. Prints one line with the outcome.
//
//   ibutils_probe_child probe    IsLocalServerRunning
//   ibutils_probe_child attach   the probe's attach and version query alone,
//                                showing the SQL code of a failure
//   ibutils_probe_child resolve LOCATION
//                                ResolveDatabaseLocation, probe on
//
// The credentials come from BRENKA_TEST_USER and BRENKA_TEST_PASSWORD, never
// the command line. With BRENKA_TEST_UNREGISTER set, "IBServer" is taken out
// of the client-library registry after start-up. BRENKA_TEST_PROBE_SERVER
// ("host/port") points the probe's services attach there over TCP instead
// of at the local server; BRENKA_TEST_NO_WINDOW turns the window check off.

#include "ibutils/IbUtils.h"
#include "ibutils/ServerWindow.h"

#include "db/ClientLibrary.h"
#include "db/Errors.h"
#include "db/ServerProperties.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

const char* ProtocolName(brenka::TProtocol p)
{
    switch (p) {
    case brenka::TProtocol::TCP:
        return "TCP";
    case brenka::TProtocol::SPX:
        return "SPX";
    case brenka::TProtocol::NamedPipe:
        return "NamedPipe";
    case brenka::TProtocol::Local:
        return "Local";
    }
    return "?";
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

int Run(const std::string& mode, const std::string& location, const brenka::LocalServerProbeSettings& probe)
{
    using namespace brenka;
    const std::string user = Env("BRENKA_TEST_USER");
    const std::string password = Env("BRENKA_TEST_PASSWORD");

    if (mode == "probe") {
        const bool running = IsLocalServerRunning(user, password);
        std::cout << "answer " << (running ? "true" : "false") << "\n";
    } else if (mode == "attach") {
        ServerProperties service;
        service.Params = {"user_name=" + user, "password=" + password};
        service.Protocol = probe.protocol;
        service.ServerName = probe.serverName;
        service.LoginPrompt = false;
        service.ServerType = "IBServer";
        service.SetActive(true);
        service.Options = OptionBit(TPropertyOption::Version);
        const std::string version = service.FetchVersionInfo();
        std::cout << "attached " << version << "\n";
    } else if (mode == "resolve") {
        std::string loc = location;
        std::string server;
        std::string fileName;
        TProtocol protocol = TProtocol::SPX;
        ResolveDatabaseLocation(user, password, loc, server, fileName, protocol, true);
        std::cout << "resolved " << ProtocolName(protocol) << " [" << server << "] [" << fileName << "] [" << loc
                  << "]\n";
    } else {
        std::cerr << "unknown mode " << mode << "\n";
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    try {
        brenka::DatabaseLayerStartup();
        brenka::LocalServerProbeSettings probe;
        if (const std::string server = Env("BRENKA_TEST_PROBE_SERVER"); !server.empty()) {
            probe.protocol = brenka::TProtocol::TCP;
            probe.serverName = server;
        }
        if (Env("BRENKA_TEST_NO_WINDOW").empty())
            probe.serverWindow = brenka::ServerWindowExists;
        brenka::IbUtilsStartup(probe);
        if (!Env("BRENKA_TEST_UNREGISTER").empty())
            brenka::UnregisterClientLibrary(brenka::kIBServerType);
        const int rc = Run(argv[1], argc > 2 ? argv[2] : "", probe);
        brenka::IbUtilsShutdown();
        brenka::DatabaseLayerShutdown();
        return rc;
    } catch (const brenka::InterBaseError& e) {
        std::cout << "InterBaseError " << e.SQLCode() << " " << FirstLine(e.what()) << "\n";
    } catch (const brenka::ClientError& e) {
        std::cout << "ClientError " << FirstLine(e.what()) << "\n";
    } catch (const std::exception& e) {
        std::cout << "exception " << FirstLine(e.what()) << "\n";
    }
    return 1;
}
