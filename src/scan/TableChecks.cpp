// Building the table list and checking each table's generator.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TransactionGuard.h"
#include "scan/FixedTables.h"
#include "scan/GeneratorCheck.h"
#include "scan/IdentifierCheck.h"
#include "scan/InTransaction.h"
#include "scan/Scanner.h"

namespace brenka {

namespace {

// Every statement of a check sees the newest committed data.
constexpr TransactionOptions kCheckTransaction{.readOnly = true, .readCommitted = true};

// Primary-key columns of every table that an enabled SYNCTABLEID row names
// together with a generator, one row per key column. The catalog's name is
// compared as bytes (the character set NONE): the product table's names may
// hold any bytes, and the server would otherwise convert them to the
// catalog's UTF-8 and fail the whole query on one that is none.
const std::vector<std::string> kSyncTablesQuery = {
    "select",
    "I1.rdb$relation_name TABLENAME,",
    "S1.rdb$field_name FIELDNAME,",
    "st.GENERATORNAME",
    "from rdb$indices I1",
    "join SYNCTABLEID st on cast(I1.rdb$relation_name as varchar(93) character set none)=st.tablename",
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

} // namespace

void TScanner::SetStatement(Query& query, std::vector<std::string> lines)
{
    query.SQL = std::move(lines);
    if (OnStatement)
        OnStatement(query.Text());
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
            list.push_back(std::make_unique<TBrenkaTableInfo>(TBrenkaTableInfo::FromCatalog(table, field, generator)));
            query.Next();
        }
    });
}

void TScanner::CheckTable(const TBrenkaTableInfo& table, bool adjust)
{
    // Refused before anything is sent, so before the transaction starts.
    RequirePlainNames(table);

    // Generators stand outside transactions: an advance holds at once, so
    // the reads and the advance share one read-only transaction.
    TransactionGuard guard(transaction_, kCheckTransaction);
    GeneratorCheck check(events_, request_.adjust, connection_, transaction_, OnStatement,
                         [this] { HoldAdjusterLock(); });
    check.LoadCatalog();
    check.CheckOne(table, adjust);
    guard.Commit();
}

void TScanner::CheckTables(const TTableList& tables)
{
    TransactionGuard guard(transaction_, kCheckTransaction);
    GeneratorCheck check(events_, request_.adjust, connection_, transaction_, OnStatement,
                         [this] { HoldAdjusterLock(); });
    check.LoadCatalog();
    check.CheckAll(tables);
    guard.Commit();
}

} // namespace brenka
