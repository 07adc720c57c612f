#pragma once
// Runs the start-up code of the program's modules in a fixed order and their
// shutdown code in the reverse order.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace brenka::gui {

struct Module {
    std::string name;
    std::function<void()> startup;
    std::function<void()> shutdown;
};

// The program's modules in start-up order: the platform's (run-time locale,
// database layer), the general utilities, the location utilities.
std::vector<Module> ProgramModules();

class ModuleLifetime {
public:
    // Starts each module in order. When one fails, those already started are
    // shut down in reverse order and the error is raised again.
    explicit ModuleLifetime(std::vector<Module> modules);
    // Shuts the modules down in the reverse order of their start-up.
    ~ModuleLifetime();
    ModuleLifetime(const ModuleLifetime&) = delete;
    ModuleLifetime& operator=(const ModuleLifetime&) = delete;

private:
    void ShutdownStarted() noexcept;

    std::vector<Module> modules_;
    std::size_t started_ = 0;
};

} // namespace brenka::gui
