// Building the table list and checking each table's generator.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TransactionGuard.h"
#include "scan/Discovery.h"
#include "scan/FixedTables.h"
#include "scan/GeneratorCheck.h"
#include "scan/IdentifierCheck.h"
#include "scan/ProductTable.h"
#include "scan/ScanCatalog.h"
#include "scan/Scanner.h"

namespace brenka {

namespace {

// Every statement of a check sees the newest committed data.
constexpr TransactionOptions kCheckTransaction{.readOnly = true, .readCommitted = true};

// Whether the table's generator is the one named, as the check would find
// it: a product table's name also in capitals.
bool SameGenerator(const TBrenkaTableInfo& table, const std::string& generator)
{
    return table.GivenGeneratorName() == generator || (table.MatchesGenerator() && table.GeneratorName() == generator);
}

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
    if (!table.IsDiscovered())
        RequirePlainNames(table);

    // Generators stand outside transactions: an advance holds at once, so
    // the reads and the advance share one read-only transaction.
    TransactionGuard guard(transaction_, kCheckTransaction);
    GeneratorCheck check(events_, request_, connection_, transaction_, OnStatement,
                         [this] { return HoldAdjusterLock(); });
    check.LoadCatalog();
    check.CheckOne(table, adjust);
    guard.Commit();
}

ScanCatalog TScanner::ReadTableCatalog(TTableList& tables)
{
    const CatalogParts parts{.skippedTables = request_.reportSkipped, .discover = request_.discover};
    ScanCatalog catalog;
    try {
        catalog = ReadCatalog(parts);
    } catch (const InterBaseError& error) {
        if (!LacksProductTable(error))
            throw;
        if (!request_.discover)
            throw MissingProductTable(error);
        // Not a database of the product: only the catalog's own pairs.
        tables.clear();
        try {
            return ReadCatalog({.listedTables = false, .discover = true});
        } catch (const InterBaseError& again) {
            // A statement that does not name SYNCTABLEID cannot miss it:
            // the client gave the earlier statement's error in place of
            // this one's, as it does once the connection is lost. The
            // connection's own error is the one to report.
            if (LacksProductTable(again))
                connection_.Ping();
            throw;
        }
    }
    if (request_.discover) {
        for (const auto& table : tables)
            table->SetSource("fixed");
    }
    const std::size_t fixed = tables.size();
    AppendListed(tables, catalog.listed);
    if (request_.discover) {
        for (std::size_t i = fixed; i < tables.size(); ++i)
            tables[i]->SetSource("SYNCTABLEID");
    }
    return catalog;
}

void TScanner::AddDiscoveredTables(TTableList& tables, ScanCatalog& catalog)
{
    if (NeedsFollowUp(catalog.discovery)) {
        Query query(connection_, transaction_);
        SetStatement(query, FollowUpQuery());
        ReadFollowUp(query, catalog.discovery);
    }
    Discovery discovery = Discover(catalog.discovery);
    const std::size_t known = tables.size();
    for (const DiscoveredPair& pair : discovery.pairs) {
        bool checked = false;
        for (std::size_t i = 0; i < known; ++i) {
            const TBrenkaTableInfo& table = *tables[i];
            if (table.StoredTablename() != pair.table)
                continue;
            if (SameGenerator(table, pair.generator) && table.StoredFieldName() == pair.field) {
                checked = true;
                continue;
            }
            if (!SameGenerator(table, pair.generator))
                events_.PairsDisagree({RowName(pair.table), RowName(table.StoredFieldName()),
                                       RowName(table.GivenGeneratorName()), table.Source(), RowName(pair.generator),
                                       pair.source});
        }
        if (!checked) {
            auto table = std::make_unique<TBrenkaTableInfo>(
                TBrenkaTableInfo::Discovered(pair.table, pair.field, pair.generator, pair.source));
            table->SetHeldReason(pair.held);
            tables.push_back(std::move(table));
        }
    }
    // Two sources of the catalog itself that feed one key from different
    // generators.
    for (std::size_t a = 0; a < discovery.pairs.size(); ++a)
        for (std::size_t b = a + 1; b < discovery.pairs.size(); ++b) {
            const DiscoveredPair& one = discovery.pairs[a];
            const DiscoveredPair& other = discovery.pairs[b];
            if (one.table == other.table && one.field == other.field && one.generator != other.generator)
                events_.PairsDisagree({RowName(one.table), RowName(one.field), RowName(one.generator), one.source,
                                       RowName(other.generator), other.source});
        }
    catalog.skipped.insert(catalog.skipped.end(), discovery.skipped.begin(), discovery.skipped.end());
}

void TScanner::ScanTables(TTableList& tables)
{
    TransactionGuard guard(transaction_, kCheckTransaction);
    ScanCatalog catalog = ReadTableCatalog(tables);
    if (request_.discover)
        AddDiscoveredTables(tables, catalog);
    // Told before the first check. The transaction is read-only and read
    // committed, so a front end that waits meanwhile holds nothing back.
    if (request_.reportSkipped) {
        for (const SkippedTable& row : catalog.skipped)
            events_.TableSkipped(row);
    }

    GeneratorCheck check(events_, request_, connection_, transaction_, OnStatement,
                         [this] { return HoldAdjusterLock(); });
    check.UseCatalog(std::move(catalog.check));
    check.CheckAll(tables);
    guard.Commit();
}

} // namespace brenka
