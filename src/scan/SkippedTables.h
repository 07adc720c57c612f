#pragma once
// The product table's rows that lead to no check, each with its reason, for
// front ends that list every table: a row that is disabled, names no
// generator, names no table (a name in lower case or with leading blanks
// matches none, as in the table list's own join) or a table without a
// primary key.

#include <string>
#include <vector>

namespace brenka {

// One row per SYNCTABLEID row the table list's query leaves out:
// TABLENAME, GENERATORNAME, REASON ("disabled", "no generator name",
// "no table of that name", "no primary key"), ordered by the two names.
// Its conditions are the table list's own, so a row is either checked or
// listed here.
std::vector<std::string> SkippedTablesQuery();

} // namespace brenka
