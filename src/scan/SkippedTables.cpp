// The product table's rows that lead to no check.

#include "scan/SkippedTables.h"

#include "db/Query.h"
#include "scan/InTransaction.h"
#include "scan/Scanner.h"

namespace brenka {

std::vector<std::string> SkippedTablesQuery()
{
    // The same comparisons as the table list's join and conditions, with
    // NULL taken as what the list's query makes of it (no match). Names are
    // compared as bytes, as there, and no text of the product table meets a
    // text in another character set: the server would convert it and fail
    // the query on a byte that is no UTF-8.
    return {
        "select",
        "st.TABLENAME,",
        "st.GENERATORNAME,",
        "case",
        "when st.ENABLED is distinct from 'Y' then 'disabled'",
        "when st.GENERATORNAME is null or st.GENERATORNAME = '' then 'no generator name'",
        "when not exists (select 1 from rdb$relations R",
        "where cast(R.rdb$relation_name as varchar(93) character set none) = st.TABLENAME)",
        "then 'no table of that name'",
        "else 'no primary key'",
        "end REASON",
        "from SYNCTABLEID st",
        "where not (",
        "st.ENABLED is not distinct from 'Y' and",
        "st.GENERATORNAME is not null and st.GENERATORNAME <> '' and",
        "exists (select 1 from rdb$indices I1",
        "join rdb$relation_constraints C on I1.rdb$index_name = C.rdb$index_name",
        "where cast(I1.rdb$relation_name as varchar(93) character set none) = st.TABLENAME",
        "and C.rdb$constraint_type = 'PRIMARY KEY'))",
        "order by",
        "1,",
        "2",
    };
}

void TScanner::ReportSkippedTables()
{
    if (!request_.reportSkipped)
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
        events_.TableSkipped(row);
}

} // namespace brenka
