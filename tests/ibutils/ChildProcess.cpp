/*
 * Runs a helper program under a time bound, with this process's environment edited by the caller's
 * overrides, and returns its exit status and standard output; a run that outlives the bound raises
 * instead.
 */
#include "ChildProcess.h"

#include <iostream>
#include <stdexcept>

#include "support/BoundedRun.h"

extern char** environ;

namespace brenka::test {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::optional<std::string>>& overrides)
{
    BoundedRunOptions options;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Split at the first '=', so a value may hold '=': "A=b=c" gives A set to "b=c". Entries
        // without '=' are skipped.
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            options.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Applied after the copy, so overrides win; erasing an absent name does nothing.
    for (const auto& [name, value] : overrides) {
        if (value)
            options.env[name] = *value;
        else
            options.env.erase(name);
    }
    const BoundedResult run = RunBounded(program, args, options);
    if (run.hung)
        throw std::runtime_error(program + " still ran after " + std::to_string(options.bound.count()) + " s");
    // What it says on stderr stays visible beside the test's own output.
    std::cerr << run.err;
    return {run.status, run.out};
}

} // namespace brenka::test
