/*
 * Builds test databases shaped like a KELDA product database and reads them back. KeldaSchema
 * yields DDL for the role, an empty SYNCTABLEID and each kFixedTables entry's table and generator.
 * WithListed appends a test's own DDL after it, and RightsForEveryone gives the matching GRANTs.
 * ListedRows runs a query such as kTableListQuery on a fresh read-only connection, and
 * ExactGenerator steps a generator on a connection of its own.
 */
#include "support/ProductSchema.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/FixedTables.h"

namespace brenka::test {

// One row per primary-key index segment of each enabled SYNCTABLEID table with a non-empty
// generator, so a two-column key yields two rows; ordered by table name, then field name.
const std::vector<std::string> kTableListQuery = {
    "select",
    "I1.rdb$relation_name TABLENAME,",
    "S1.rdb$field_name FIELDNAME,",
    "st.GENERATORNAME",
    "from rdb$indices I1",
    "join SYNCTABLEID st on I1.rdb$relation_name=st.tablename",
    "left join rdb$relation_constraints C on I1.rdb$index_name=C.rdb$index_name",
    "left join rdb$index_segments S1 on I1.rdb$index_name=S1.rdb$index_name",
    "where",
    "st.ENABLED='Y' and",
    "st.GENERATORNAME<>''and",
    "st.GENERATORNAME IS NOT NULL and",
    "C.rdb$constraint_type='PRIMARY KEY'",
    "order by",
    "1,",
    "2",
};

std::vector<std::vector<std::string>> ListedRows(const TempDatabase& db, const std::vector<std::string>& sql)
{
    const auto trimmed = [](std::string text) {
        // Drops the blanks that pad CHAR values: "ABC  " has its last non-blank at 2, so erasing
        // from 3 leaves "ABC"; an all-blank value gives npos + 1, which is 0, and becomes empty.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction({.readOnly = true});
    Query query(connection, transaction);
    query.SQL = sql;
    query.Open();
    std::vector<std::vector<std::string>> rows;
    for (; !query.Eof(); query.Next()) {
        const std::string generator = query.FieldByNameAsString("GENERATORNAME");
        // `sql` may be any query, so rows without a generator are dropped here too, not only by
        // kTableListQuery's own WHERE.
        if (!generator.empty())
            rows.push_back({trimmed(query.FieldByNameAsString("TABLENAME")),
                            trimmed(query.FieldByNameAsString("FIELDNAME")), trimmed(generator)});
    }
    query.Close();
    transaction.Commit();
    return rows;
}

std::vector<std::string> KeldaSchema(const std::string& withoutTable, const std::string& withoutGenerator)
{
    std::vector<std::string> ddl = {"CREATE ROLE KELDA_USER",
                                    "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, "
                                    "GENERATORNAME VARCHAR(31), ENABLED CHAR(1))"};
    for (const FixedTable& f : kFixedTables) {
        // A name matching no entry leaves everything in; leaving out a table still creates its
        // generator, and the other way round.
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
    // Grants for every fixed table and generator, even ones KeldaSchema was told to leave out.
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
    // The schema comes first so that `ddl` can add rows to SYNCTABLEID and use the fixed tables.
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
    // A `by` of 0 reads the current value without changing it.
    query.SQL = {"SELECT GEN_ID(" + name + ", " + std::to_string(by) + ") FROM RDB$DATABASE"};
    // 0 when the select gives no value.
    const std::int64_t value = query.SelectInt64().value_or(0);
    transaction.Commit();
    return value;
}

} // namespace brenka::test
