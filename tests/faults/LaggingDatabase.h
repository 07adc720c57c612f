#pragma once
// A KELDA database with many lagging generators, for runs that lose their
// server part-way: its schema, its state and the rows a scan lists for it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "support/TempDatabase.h"

namespace brenka::test {

// Tables T01 to T<kLaggingTables> from SYNCTABLEID, each keyed by ID with a
// highest key of 1000 + n, and its generator G<n> at n. The fixed tables
// are empty and their generators at 0, so they never lag.
inline constexpr int kLaggingTables = 40;

std::vector<std::string> LaggingSchema();

// "T07", "G07".
std::string LaggingTable(int n);
std::string LaggingGenerator(int n);
// The tab-separated row a scan lists for table n before adjusting it.
std::string LaggingRow(int n);

// What a run may change or must leave alone: every generator's value
// ("GEN <name>"), and the row count and highest key of every lagging table
// ("COUNT <table>", "MAX <table>").
using DatabaseState = std::map<std::string, long long>;
DatabaseState ReadState(const TempDatabase& db);

// "" when equal, else one line per key whose values differ.
std::string StateDifferences(const DatabaseState& actual, const DatabaseState& expected);

// Sets every lagging generator back to where the schema put it.
void ResetGenerators(const TempDatabase& db);

// The lines of a run's tab-separated output.
std::vector<std::string> OutputRows(const std::string& out);

} // namespace brenka::test
