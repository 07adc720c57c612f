#include "support/ProductSchema.h"

namespace brenka::test {

std::vector<std::string> KeldaSchema(const std::string& withoutTable, const std::string& withoutGenerator)
{
    struct Fixed {
        const char *table, *field, *generator;
    };
    static const Fixed kFixed[] = {
        {"JEDTL", "JEDETAILNO", "JEDTLNO_GENERATOR"},
        {"SYNCCHANGELOG", "SYNCCHANGELOGNO", "SYNCCHANGELOGNO_GEN"},
        {"SYNCDBGUID", "SYNCDBGUIDNO", "SYNCDBGUIDNO_GEN"},
        {"SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"},
        {"SYNCEXPHISTORY", "SYNCEXPHISTORYNO", "SYNCEXPHISTORYNO_GEN"},
        {"SYNCIMPHISTORY", "SYNCIMPHISTORYNO", "SYNCIMPHISTORYNO_GEN"},
        {"SYNCUNRESOLVEDLOG", "SYNCUNRESOLVEDLOGNO", "SYNCUNRESOLVEDLOGNO_GEN"},
    };
    std::vector<std::string> ddl = {"CREATE ROLE KELDA_USER",
                                    "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, "
                                    "GENERATORNAME VARCHAR(31), ENABLED CHAR(1))"};
    for (const Fixed& f : kFixed) {
        if (withoutTable != f.table)
            ddl.push_back(std::string("CREATE TABLE ") + f.table + " (" + f.field + " INTEGER NOT NULL PRIMARY KEY)");
        if (withoutGenerator != f.generator)
            ddl.push_back(std::string("CREATE GENERATOR ") + f.generator);
    }
    return ddl;
}

void CreateProductSchema(const TempDatabase& database) { database.Execute(KeldaSchema()); }

} // namespace brenka::test
