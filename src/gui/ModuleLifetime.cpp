#include "gui/ModuleLifetime.h"

#include <clocale>
#include <utility>

#include "db/ClientLibrary.h"
#include "ibutils/IbUtils.h"
#include "ibutils/ServerWindow.h"
#include "misc/Misc.h"

namespace brenka::gui {

std::vector<Module> ProgramModules()
{
    return {
        // The general utilities read the user's date format from the locale.
        {"run-time locale", [] { std::setlocale(LC_ALL, ""); }, {}},
        // Registers the client library that the location utilities look up.
        {"database layer", [] { DatabaseLayerStartup(); }, [] { DatabaseLayerShutdown(); }},
        {"general utilities", [] { MiscStartup(); }, [] { MiscShutdown(); }},
        // The server's own window on the desktop counts as a running server.
        {"location utilities",
         [] {
             LocalServerProbeSettings probe;
             probe.serverWindow = ServerWindowExists;
             IbUtilsStartup(probe);
         },
         [] { IbUtilsShutdown(); }},
    };
}

ModuleLifetime::ModuleLifetime(std::vector<Module> modules) : modules_(std::move(modules))
{
    try {
        for (; started_ < modules_.size(); ++started_) {
            if (modules_[started_].startup)
                modules_[started_].startup();
        }
    } catch (...) {
        ShutdownStarted();
        throw;
    }
}

ModuleLifetime::~ModuleLifetime()
{
    ShutdownStarted();
}

// Shutdown code does not fail; should one fail anyway, the program ends at
// once (std::terminate) rather than go on with a module half shut down.
void ModuleLifetime::ShutdownStarted() noexcept
{
    while (started_ > 0) {
        --started_;
        if (modules_[started_].shutdown)
            modules_[started_].shutdown();
    }
}

} // namespace brenka::gui
