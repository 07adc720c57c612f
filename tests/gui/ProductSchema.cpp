/*
 * Builds, in a test database, the schema that a scan reads. All statements go into one list that
 * is passed to a single Execute call. The list holds a role, an empty SYNCTABLEID, and one table
 * with an integer primary key plus one generator for each of the seven fixed entries.
 */
#include "ProductSchema.h"

#include <string>
#include <vector>

namespace brenka::test {

void CreateProductSchema(const TempDatabase& database)
{
    struct Fixed {
        const char* table;
        const char* key;
        const char* generator;
    };
    const Fixed fixed[] = {
        {"JEDTL", "JEDETAILNO", "JEDTLNO_GENERATOR"},
        {"SYNCCHANGELOG", "SYNCCHANGELOGNO", "SYNCCHANGELOGNO_GEN"},
        {"SYNCDBGUID", "SYNCDBGUIDNO", "SYNCDBGUIDNO_GEN"},
        {"SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"},
        {"SYNCEXPHISTORY", "SYNCEXPHISTORYNO", "SYNCEXPHISTORYNO_GEN"},
        {"SYNCIMPHISTORY", "SYNCIMPHISTORYNO", "SYNCIMPHISTORYNO_GEN"},
        {"SYNCUNRESOLVEDLOG", "SYNCUNRESOLVEDLOGNO", "SYNCUNRESOLVEDLOGNO_GEN"},
    };
    std::vector<std::string> statements = {
        "CREATE ROLE KELDA_USER",
        "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, GENERATORNAME VARCHAR(31), ENABLED CHAR(1))",
    };
    // Each entry gives two statements. For example, JEDTL gives "CREATE TABLE JEDTL (JEDETAILNO
    // INTEGER NOT NULL PRIMARY KEY)" and "CREATE GENERATOR JEDTLNO_GENERATOR".
    for (const Fixed& f : fixed) {
        statements.push_back(std::string("CREATE TABLE ") + f.table + " (" + f.key + " INTEGER NOT NULL PRIMARY KEY)");
        statements.push_back(std::string("CREATE GENERATOR ") + f.generator);
    }
    database.Execute(statements);
}

} // namespace brenka::test
