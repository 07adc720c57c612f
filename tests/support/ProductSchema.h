#pragma once
// The parts of a KELDA database that a scan reads, for test databases.

#include "support/TempDatabase.h"

#include <string>
#include <vector>

namespace brenka::test {

// DDL of the role KELDA_USER, an empty SYNCTABLEID and the seven fixed tables,
// each with its primary key and generator (all empty, all at 0), leaving out
// the table named `withoutTable` and the generator named `withoutGenerator`.
std::vector<std::string> KeldaSchema(const std::string& withoutTable = "", const std::string& withoutGenerator = "");

// Runs KeldaSchema() on the database.
void CreateProductSchema(const TempDatabase& database);

} // namespace brenka::test
