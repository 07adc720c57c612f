#include "ibutils/IbUtilsModule.h"

#include "ibutils/IbUtils.h"

namespace brenka {

namespace ibutils {

std::string ServerTypeName;
std::shared_ptr<brenka::ClientLibrary> ClientLibrary;
LocalServerProbeSettings ProbeSettings;

} // namespace ibutils

// Needs the database layer's start-up first: the lookup raises ClientError
// when "IBServer" is not registered.
void IbUtilsStartup(const LocalServerProbeSettings& Probe)
{
    ibutils::ServerTypeName = "IBServer";
    ibutils::ClientLibrary = GetClientLibrary(ibutils::ServerTypeName);
    ibutils::ProbeSettings = Probe;
}

void IbUtilsShutdown()
{
    ibutils::ClientLibrary.reset();
    ibutils::ServerTypeName.clear();
    ibutils::ProbeSettings = {};
}

} // namespace brenka
