#pragma once
// How IsLocalServerRunning looks for a server on this machine. The program
// entry chooses at start-up (IbUtilsStartup).

#include <functional>
#include <string>

#include "db/ServerProperties.h"

namespace brenka {

struct LocalServerProbeSettings {
    // Whether the server's window on the X display is there, which counts as
    // a running server; empty: the display is left alone. The window program
    // passes ServerWindowExists (ServerWindow.h, in the library of its own
    // that links the X client libraries). A command-line tool runs from cron
    // and over ssh, where the display (if any) is not the server's desktop:
    // it leaves this empty, and links no X library.
    std::function<bool()> serverWindow;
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
