#pragma once
// State of the location utilities module, set by IbUtilsStartup and
// cleared by IbUtilsShutdown (declared in IbUtils.h).

#include <memory>
#include <string>

#include "db/ClientLibrary.h"
#include "ibutils/LocalServerProbe.h"

namespace brenka::ibutils {

// "IBServer" from start-up to shutdown.
extern std::string ServerTypeName;
// The client library registered for ServerTypeName, held from start-up to
// shutdown.
extern std::shared_ptr<brenka::ClientLibrary> ClientLibrary;
// How IsLocalServerRunning looks, as the program entry chose at start-up;
// the defaults after shutdown.
extern LocalServerProbeSettings ProbeSettings;

} // namespace brenka::ibutils
