#pragma once
// The generators that surely feed keys, found from the catalog itself:
// identity columns, and active before-insert triggers whose compiled code
// leaves a table's one-column primary key holding a generator's value (with
// a positive constant step) when the table's before-insert triggers end.
// What the catalog says is read in the scan's catalog statement
// (ScanCatalog); deciding what it means is here, apart from any database.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scan/ScanEvents.h"

namespace brenka {

// An identity column; names as the catalog stores them.
struct IdentityColumn {
    std::string table;
    std::string field;
    std::string generator;
    // Whether an ascending index leads with the column, through which its
    // highest value is read without reading the table.
    bool indexed = false;
};

// A trigger of a table whose triggers name a generator, as the catalog
// gives it.
struct TriggerCandidate {
    std::string name;
    std::string table;
    std::int64_t type = 0; // RDB$TRIGGER_TYPE
    bool inactive = false;
    std::int64_t sequence = 0; // RDB$TRIGGER_SEQUENCE: its position
    // It names a generator, as RDB$DEPENDENCIES records it: a candidate.
    // Otherwise it is only there because it may assign the key too.
    bool namesGenerator = false;
    // The generators it names, when they were read: for a candidate whose
    // code is not understood, so that its rows name them.
    std::vector<std::string> generators;
    // The columns of the table's primary key (0 without one), and the column
    // when there is exactly one.
    std::int64_t keyColumns = 0;
    std::string key;
    // The compiled code; unset while it is still to be read.
    std::optional<std::string> code;
};

struct DiscoveryCatalog {
    std::vector<IdentityColumn> identities;
    std::vector<TriggerCandidate> triggers;
    // Each generator's own increment (what NEXT VALUE FOR adds), by name.
    std::map<std::string, std::int64_t> increments;
};

// A key and the generator that feeds it, with where that was found:
// "identity" or the trigger's name (several, joined by ", ", when more than
// one source feeds the same key from the same generator).
struct DiscoveredPair {
    std::string table;
    std::string field;
    std::string generator;
    std::string source;
    // Why the generator is checked but never raised, when it is not to be
    // ("generator also numbers T.COLUMN").
    std::string held;
};

struct Discovery {
    // Ordered by table, key column, generator.
    std::vector<DiscoveredPair> pairs;
    // The candidates that are no pair, with the reason; ordered by table,
    // then source, then generator.
    std::vector<SkippedTable> skipped;
};

// Whether a trigger of this type runs before an insert: a table's trigger
// (not a database's or a DDL one) of the before kind, with INSERT among the
// up to three actions its type packs.
bool RunsBeforeInsert(std::int64_t triggerType);

Discovery Discover(const DiscoveryCatalog& catalog);

} // namespace brenka
