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
#include "scan/ScanCatalog.h"
#include "scan/Scanner.h"

namespace brenka {

namespace {

// Every statement of a check sees the newest committed data.
constexpr TransactionOptions kCheckTransaction{.readOnly = true, .readCommitted = true};

void AppendListed(TTableList& list, const std::vector<ListedTable>& listed)
{
    for (const ListedTable& row : listed)
        list.push_back(
            std::make_unique<TBrenkaTableInfo>(TBrenkaTableInfo::FromCatalog(row.table, row.field, row.generator)));
}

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

ScanCatalog TScanner::ReadCatalog(CatalogParts parts)
{
    Query query(connection_, transaction_);
    SetStatement(query, ScanCatalogQuery(parts));
    return ReadScanCatalog(query);
}

void TScanner::AddSyncTables(TTableList& list)
{
    TransactionGuard guard(transaction_, {.readOnly = true});
    AppendListed(list, ReadCatalog({}).listed);
    guard.Commit();
}

void TScanner::CheckTable(const TBrenkaTableInfo& table, bool adjust)
{
    // Refused before anything is sent, so before the transaction starts.
    RequirePlainNames(table);

    // Generators stand outside transactions: an advance holds at once, so
    // the reads and the advance share one read-only transaction.
    TransactionGuard guard(transaction_, kCheckTransaction);
    GeneratorCheck check(events_, request_, connection_, transaction_, OnStatement, [this] { HoldAdjusterLock(); });
    check.LoadCatalog();
    check.CheckOne(table, adjust);
    guard.Commit();
}

void TScanner::ScanTables(TTableList& tables)
{
    TransactionGuard guard(transaction_, kCheckTransaction);
    ScanCatalog catalog = ReadCatalog({.skippedTables = request_.reportSkipped});
    AppendListed(tables, catalog.listed);
    // Told before the first check. The transaction is read-only and read
    // committed, so a front end that waits meanwhile holds nothing back.
    for (const SkippedTable& row : catalog.skipped)
        events_.TableSkipped(row);

    GeneratorCheck check(events_, request_, connection_, transaction_, OnStatement, [this] { HoldAdjusterLock(); });
    check.UseCatalog(std::move(catalog.check));
    check.CheckAll(tables);
    guard.Commit();
}

} // namespace brenka
