#pragma once
// Every database of a brenka-cli run, each on a thread of up to `jobs`.

#include <string>
#include <vector>

#include "cli/run/DatabaseRun.h"

namespace brenka::cli {

struct RunAllResult {
    std::vector<DatabaseRunResult> results;
    // Interrupted, and some scan still stuck where it cannot be broken off
    // (opening its connection): its thread is left running, so the
    // program must end without waiting for it (std::_Exit) once its output
    // is finished.
    bool abandoned = false;
};

// Scans `locations` (the databases of shared, made absolute) taking them in
// the order given; the output keeps that order whatever ends first. Once the
// run is interrupted no database starts, and the scans under way, their
// connections broken off, are given a moment to end; every database that has
// not ended by then ends in the output as interrupted.
RunAllResult RunAll(const RunShared& shared, const std::vector<std::string>& locations, unsigned jobs);

} // namespace brenka::cli
