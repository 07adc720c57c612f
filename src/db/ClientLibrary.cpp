/*
 * Keeps a process-wide map from server type to client library. DatabaseLayerStartup fills the
 * "IBServer" entry with a wrapper around libfbclient, and DatabaseLayerShutdown removes it.
 * GetClientLibrary looks up an entry and raises ClientError when there is none. Callers receive a
 * shared_ptr, so a library they already hold stays alive after its entry is removed.
 */
#include "db/ClientLibrary.h"

#include "db/Errors.h"
#include "db/FbApi.h"

#include <map>

namespace brenka {

namespace {

// libfbclient, reached through its master interface.
class FbClientLibrary final : public ClientLibrary {
public:
    // Major and minor version of the loaded library, e.g. "3.0".
    std::string Version() const override
    {
        const unsigned v = fb::Util()->getClientVersion();
        // The packed version keeps the major number above the low byte: 0x0300 gives 3 and 0, so
        // "3.0".
        return std::to_string(v >> 8) + "." + std::to_string(v & 0xFF);
    }
};

std::map<std::string, std::shared_ptr<ClientLibrary>>& Registry()
{
    // As a function-local static, the map is built on first use, so a registration made during
    // another module's static start-up still finds it.
    static std::map<std::string, std::shared_ptr<ClientLibrary>> registry;
    return registry;
}

} // namespace

void RegisterClientLibrary(const std::string& serverType, std::shared_ptr<ClientLibrary> library)
{
    // Registering a type again replaces its entry, so repeated start-ups leave a single library.
    Registry()[serverType] = std::move(library);
}

void UnregisterClientLibrary(const std::string& serverType)
{
    // Erasing a type that was never registered does nothing.
    Registry().erase(serverType);
}

std::shared_ptr<ClientLibrary> GetClientLibrary(const std::string& serverType)
{
    const auto it = Registry().find(serverType);
    if (it == Registry().end())
        throw ClientError("No client library is registered for the server type \"" + serverType + "\"");
    return it->second;
}

void DatabaseLayerStartup()
{
    RegisterClientLibrary(kIBServerType, std::make_shared<FbClientLibrary>());
}

void DatabaseLayerShutdown()
{
    UnregisterClientLibrary(kIBServerType);
}

} // namespace brenka
