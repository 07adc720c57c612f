// The product table's rows that lead to no check.

#include "scan/SkippedTables.h"

#include "db/Query.h"
#include "scan/InTransaction.h"
#include "scan/Scanner.h"

namespace brenka {

std::vector<std::string> SkippedTablesQuery()
{
    // The same comparisons as the table list's join and conditions, with
    // NULL taken as what the list's query makes of it (no match).
    return {
        "select",
        "st.TABLENAME,",
        "st.GENERATORNAME,",
        "case",
        "when coalesce(st.ENABLED, '') <> 'Y' then 'disabled'",
        "when coalesce(st.GENERATORNAME, '') = '' then 'no generator name'",
        "when not exists (select 1 from rdb$relations R where R.rdb$relation_name = st.TABLENAME)",
        "then 'no table of that name'",
        "else 'no primary key'",
        "end REASON",
        "from SYNCTABLEID st",
        "where not (",
        "coalesce(st.ENABLED, '') = 'Y' and",
        "coalesce(st.GENERATORNAME, '') <> '' and",
        "exists (select 1 from rdb$indices I1",
        "join rdb$relation_constraints C on I1.rdb$index_name = C.rdb$index_name",
        "where I1.rdb$relation_name = st.TABLENAME and C.rdb$constraint_type = 'PRIMARY KEY'))",
        "order by",
        "1,",
        "2",
    };
}

void TScanner::ReportSkippedTables()
{
    if (!frontEnd_.WantsSkippedTables())
        return;
    std::vector<SkippedTable> skipped;
    InTransaction(transaction_, Access::ReadOnly, [&] {
        Query query(connection_, transaction_);
        SetStatement(query, SkippedTablesQuery());
        query.Open();
        while (!query.Eof()) {
            skipped.push_back({query.FieldByNameAsString("TABLENAME"), query.FieldByNameAsString("GENERATORNAME"),
                               query.FieldByNameAsString("REASON")});
            query.Next();
        }
    });
    // Told after the transaction ended, so that a front end that waits
    // (for its turn on the output) holds no transaction open meanwhile.
    for (const SkippedTable& row : skipped)
        frontEnd_.TableSkipped(row);
}

} // namespace brenka
