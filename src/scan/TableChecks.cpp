// Building the table list and checking each table's generator.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/FixedTables.h"
#include "scan/InTransaction.h"
#include "scan/NameText.h"
#include "scan/Scanner.h"

namespace brenka {

namespace {

// Primary-key columns of every table that an enabled SYNCTABLEID row names
// together with a generator, one row per key column.
const std::vector<std::string> kSyncTablesQuery = {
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

// The highest key and the generator's value are compared as 32-bit signed
// integers; NULL (the maximum of an empty table) counts as 0.
std::int32_t CheckedValue(const std::optional<std::int64_t>& value, const TBrenkaTableInfo& table, const char* what)
{
    const std::int64_t v = value.value_or(0);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw Exception("Cannot check table \"" + ShownName(table.Tablename()) + "\": its " + what + " " +
                        std::to_string(v) + " is outside the range of a 32-bit integer.");
    return static_cast<std::int32_t>(v);
}

// Names read from the database go into SQL text; only plain identifiers may.
void RequirePlainIdentifier(const TBrenkaTableInfo& table, const char* what, const std::string& name)
{
    if (!IsPlainIdentifier(name))
        throw Exception("Cannot check table \"" + ShownName(table.Tablename()) + "\": its " + what + " \"" +
                        ShownName(name) + "\" is not a plain identifier.");
}

} // namespace

void TScanner::SetStatement(Query& query, std::vector<std::string> lines)
{
    query.SQL = std::move(lines);
    if (OnStatement) {
        std::string text;
        for (std::size_t i = 0; i < query.SQL.size(); ++i)
            text += (i ? "\n" : "") + query.SQL[i];
        OnStatement(text);
    }
}

void TScanner::AddFixedTables(TTableList& list)
{
    for (const FixedTable& fixed : kFixedTables)
        list.push_back(std::make_unique<TBrenkaTableInfo>(fixed.table, fixed.field, fixed.generator));
}

void TScanner::AddSyncTables(TTableList& list)
{
    InTransaction(transaction_, Access::ReadOnly, [&] {
        Query query(connection_, transaction_);
        SetStatement(query, kSyncTablesQuery);
        query.Open();
        while (!query.Eof()) {
            const std::string field = query.FieldByNameAsString("FIELDNAME");
            const std::string generator = query.FieldByNameAsString("GENERATORNAME");
            const std::string table = query.FieldByNameAsString("TABLENAME");
            list.push_back(std::make_unique<TBrenkaTableInfo>(table, field, generator));
            query.Next();
        }
    });
}

void TScanner::CheckTable(const TBrenkaTableInfo& table, bool adjust)
{
    RequirePlainIdentifier(table, "table name", table.Tablename());
    RequirePlainIdentifier(table, "key column name", table.FieldName());
    RequirePlainIdentifier(table, "generator name", table.GeneratorName());

    InTransaction(transaction_, adjust ? Access::ReadWrite : Access::ReadOnly, [&] {
        Query query(connection_, transaction_);

        // Each value is read in one exchange with the server: the statement
        // is opened, its one row read and the query closed in a single call.
        SetStatement(query, {"SELECT MAX(" + table.FieldName() + ") FROM " + table.Tablename()});
        const std::int32_t maxValue = CheckedValue(query.SelectInt64(), table, "highest key");

        SetStatement(query,
                     {"SELECT GEN_ID(" + table.GeneratorName() + ", " + std::to_string(0) + ") FROM rdb$database"});
        const std::int32_t genValue = CheckedValue(query.SelectInt64(), table, "generator value");

        if (genValue >= maxValue)
            return;

        // The row shows the value as read, so it goes in before any change.
        frontEnd_.AddResultRow(table.Tablename(), table.GeneratorName(), std::to_string(maxValue),
                               std::to_string(genValue));
        if (adjust) {
            query.Close();
            SetStatement(query, {"SET GENERATOR " + table.GeneratorName() + " TO " + std::to_string(maxValue)});
            query.ExecSQL();
            query.Close();
        }
    });
}

} // namespace brenka
