#pragma once
// What a scan reads from the catalog before it reads any table, in one
// statement and so in one exchange with the server: the tables the product
// table lists with their key columns' types, the fixed tables' key types,
// every generator's name and, when asked for, the product table's rows that
// lead to no check.

#include <string>
#include <vector>

#include "scan/Discovery.h"
#include "scan/KeyTypes.h"
#include "scan/ScanEvents.h"

namespace brenka {

class Query;

// One table to check as the product table lists it: the table and its key
// column as the catalog stores them, the generator name as the product
// table holds it.
struct ListedTable {
    std::string table;
    std::string field;
    std::string generator;
};

struct ScanCatalog {
    // One row per primary-key column of every table that an enabled row of
    // the product table names together with a generator, ordered by table
    // name, then key column name; nothing is merged.
    std::vector<ListedTable> listed;
    CheckCatalog check;
    std::vector<SkippedTable> skipped;
    // When asked for: the identity columns and the triggers the discovery
    // reads, with each generator's increment. A trigger whose code is too
    // long to come with the rows is left without it, and the generators a
    // trigger names are left out, for ReadFollowUp.
    DiscoveryCatalog discovery;
};

struct CatalogParts {
    // The listed tables, with their key types. Without them the statement
    // asks nothing of the product's own tables, so it runs on any database,
    // and gives the key types of every primary key instead.
    bool listedTables = true;
    // The product table's rows that lead to no check, each with its reason
    // ("disabled", "no generator name", "no table of that name", "no
    // primary key"), ordered by table name, then generator name. Their
    // conditions are the listed tables' own, so a row is either listed or
    // skipped.
    bool skippedTables = false;
    // What the discovery of pairs reads (Discovery.h): identity columns,
    // triggers that name a generator, with their code and their table's
    // primary key, and the generators' increments. Rows of a further kind,
    // and further columns on every row.
    bool discover = false;
};

// The statement's lines. The fixed tables' key types and the generators are
// always part of it.
std::vector<std::string> ScanCatalogQuery(CatalogParts parts);

// Opens the query, whose SQL is the statement, and reads all its rows.
ScanCatalog ReadScanCatalog(Query& query);

// Whether one more statement is needed: a trigger's code is still to be
// read, or a trigger that names a generator has code that is not
// understood, whose generators are then listed from the catalog.
bool NeedsFollowUp(const DiscoveryCatalog& discovery);
// That statement: the triggers' code that is too long to come with the
// catalog's rows (the trigger's name and its code as a blob), and the
// generators each trigger names, as RDB$DEPENDENCIES records them.
std::vector<std::string> FollowUpQuery();
// Opens the query, whose SQL is that statement, and fills in the code and
// the generators.
void ReadFollowUp(Query& query, DiscoveryCatalog& discovery);

} // namespace brenka
