#pragma once
// The scan of one database of a brenka-cli run, on the calling thread, with
// a connection of its own, its output kept in the run's order.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "cli/CliFrontEnd.h"
#include "cli/OutputOrder.h"

namespace brenka::cli {

struct DatabaseRunResult {
    bool failed = false;
    std::size_t lagging = 0;
};

// Scans `location` (the database `index` of the run, given as
// `shownLocation`) and reports its rows and its end to `output`; a failure
// is reported there too, never raised. With a timeout, a scan that runs
// longer is broken off and ends with "Timed out after N s.".
DatabaseRunResult RunDatabase(const CliSettings& settings, const std::string& location,
                              const std::string& shownLocation, std::size_t index, OutputOrder& output,
                              std::optional<std::chrono::seconds> timeout);

} // namespace brenka::cli
