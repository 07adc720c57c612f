#include "support/ProductSchema.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/FixedTables.h"

namespace brenka::test {

std::vector<std::string> KeldaSchema(const std::string& withoutTable, const std::string& withoutGenerator)
{
    std::vector<std::string> ddl = {"CREATE ROLE KELDA_USER",
                                    "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, "
                                    "GENERATORNAME VARCHAR(31), ENABLED CHAR(1))"};
    for (const FixedTable& f : kFixedTables) {
        if (withoutTable != f.table)
            ddl.push_back(std::string("CREATE TABLE ") + f.table + " (" + f.field + " INTEGER NOT NULL PRIMARY KEY)");
        if (withoutGenerator != f.generator)
            ddl.push_back(std::string("CREATE GENERATOR ") + f.generator);
    }
    return ddl;
}

std::vector<std::string> RightsForEveryone(const std::vector<std::string>& tables,
                                           const std::vector<std::string>& generators)
{
    std::vector<std::string> grants = {"GRANT SELECT ON SYNCTABLEID TO PUBLIC"};
    for (const FixedTable& f : kFixedTables)
        grants.insert(grants.end(), {std::string("GRANT SELECT ON ") + f.table + " TO PUBLIC",
                                     std::string("GRANT USAGE ON GENERATOR ") + f.generator + " TO PUBLIC"});
    for (const std::string& t : tables)
        grants.push_back("GRANT SELECT ON " + t + " TO PUBLIC");
    for (const std::string& g : generators)
        grants.push_back("GRANT USAGE ON GENERATOR " + g + " TO PUBLIC");
    return grants;
}

void CreateProductSchema(const TempDatabase& database)
{
    database.Execute(KeldaSchema());
}

std::vector<std::string> WithListed(std::vector<std::string> ddl)
{
    std::vector<std::string> sql = KeldaSchema();
    sql.insert(sql.end(), ddl.begin(), ddl.end());
    return sql;
}

std::int64_t ExactGenerator(const TempDatabase& db, const std::string& name, std::int64_t by)
{
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    Query query(connection, transaction);
    query.Dialect = 3;
    query.SQL = {"SELECT GEN_ID(" + name + ", " + std::to_string(by) + ") FROM RDB$DATABASE"};
    const std::int64_t value = query.SelectInt64().value_or(0);
    transaction.Commit();
    return value;
}

} // namespace brenka::test
