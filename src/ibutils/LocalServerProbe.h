#pragma once
// How IsLocalServerRunning looks for a server on this machine. The program
// entry chooses at start-up (IbUtilsStartup); the default is the window
// program's choice.

#include <string>

#include "db/ServerProperties.h"

namespace brenka {

struct LocalServerProbeSettings {
    // Whether the server's window on the X display counts as a running
    // server. The window program looks for it. A command-line tool runs from
    // cron and over ssh, where the display (if any) is not the server's
    // desktop, so it leaves the display alone and goes on to the services
    // manager.
    bool lookForWindow = true;
    // The services manager attached to. The default, Local with no server
    // name, is this machine's server; tests point it at listeners of their
    // own ("127.0.0.1/port" over TCP).
    TProtocol protocol = TProtocol::Local;
    std::string serverName;
};

// IsLocalServerRunning (IbUtils.h) with the settings given here instead of
// the module's.
bool IsLocalServerRunning(const std::string& UserName, const std::string& Password,
                          const LocalServerProbeSettings& Settings);

} // namespace brenka
