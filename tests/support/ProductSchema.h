#pragma once
// The parts of a KELDA database that a scan reads, for test databases.

#include "support/TempDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brenka::test {

// DDL of the role KELDA_USER, an empty SYNCTABLEID and the seven fixed tables,
// each with its primary key and generator (all empty, all at 0), leaving out
// the table named `withoutTable` and the generator named `withoutGenerator`.
std::vector<std::string> KeldaSchema(const std::string& withoutTable = "", const std::string& withoutGenerator = "");

// GRANTs that let every user read SYNCTABLEID, the seven fixed tables and
// `tables`, and step the fixed generators and `generators`: what a user of
// its own needs for a scan that also adjusts.
std::vector<std::string> RightsForEveryone(const std::vector<std::string>& tables,
                                           const std::vector<std::string>& generators);

// KeldaSchema() followed by `ddl`: a product database with the tables that
// `ddl` creates and lists in SYNCTABLEID.
std::vector<std::string> WithListed(std::vector<std::string> ddl);

// Steps the generator (named as SQL writes it) by `by` and gives its exact
// new value, read in dialect 3, where it is not cut to 32 bits.
std::int64_t ExactGenerator(const TempDatabase& db, const std::string& name, std::int64_t by = 0);

// The table list's query as the window has always sent it: what a scan's
// tables are checked against, and the reference for what it lists.
extern const std::vector<std::string> kTableListQuery;

// The rows that `sql` gives which name a generator (GENERATORNAME): each
// one's TABLENAME, FIELDNAME and GENERATORNAME, trailing blanks dropped, in
// order.
std::vector<std::vector<std::string>> ListedRows(const TempDatabase& db, const std::vector<std::string>& sql);

// Runs KeldaSchema() on the database.
void CreateProductSchema(const TempDatabase& database);

} // namespace brenka::test
