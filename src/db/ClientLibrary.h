#pragma once
// Registry of client libraries by server type, and the database layer's
// start-up and shutdown.

#include <memory>
#include <string>

namespace brenka {

// The Firebird client library (libfbclient) as seen by the rest of the program.
class ClientLibrary {
public:
    virtual ~ClientLibrary() = default;
    // The library's major and minor version, e.g. "3.0".
    virtual std::string Version() const = 0;
};

// The server type under which the database layer registers libfbclient.
inline constexpr const char* kIBServerType = "IBServer";

void RegisterClientLibrary(const std::string& serverType, std::shared_ptr<ClientLibrary> library);
void UnregisterClientLibrary(const std::string& serverType);
// Raises ClientError when nothing is registered under serverType.
std::shared_ptr<ClientLibrary> GetClientLibrary(const std::string& serverType);

// Registers libfbclient as "IBServer". Called once by the program entry
// before any other module's start-up that needs it; safe to call again.
void DatabaseLayerStartup();
// Undoes DatabaseLayerStartup.
void DatabaseLayerShutdown();

} // namespace brenka
