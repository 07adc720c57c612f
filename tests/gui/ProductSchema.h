#pragma once
// The parts of a KELDA database that a scan reads, in an empty test database.

#include "support/TempDatabase.h"

namespace brenka::test {

// The role KELDA_USER, the seven fixed tables with their key columns and
// generators (all empty, all at 0) and an empty SYNCTABLEID.
void CreateProductSchema(const TempDatabase& database);

} // namespace brenka::test
