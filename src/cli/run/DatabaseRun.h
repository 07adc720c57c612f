#pragma once
// The scan of one database of a brenka-cli run, on the calling thread, with
// a connection of its own, its output kept in the run's order.

#include <cstddef>
#include <exception>
#include <string>

#include "cli/run/CliFrontEnd.h"
#include "cli/run/OutputOrder.h"

namespace brenka::cli {

struct DatabaseRunResult {
    bool failed = false;
    std::size_t lagging = 0;
    // What RunDatabase raised, against its word (out of memory, say): shown
    // at the run's end.
    std::exception_ptr error;
};

// Scans `location` (the database `index` of the run, given as
// `shownLocation`) and reports its rows and its end to the run's output; a
// failure is reported there too, never raised. With a timeout, a scan that
// runs longer is broken off and ends with "Timed out after N s.". A
// database given before under another name is not scanned again: stderr
// says so, and it ends without rows and without failing. An interrupted
// scan ends with "Interrupted." in the output, shown on stderr only once,
// by the caller.
DatabaseRunResult RunDatabase(const RunShared& shared, const std::string& location, const std::string& shownLocation,
                              std::size_t index);

} // namespace brenka::cli
