// The check of the tables' generators within one transaction.

#include "scan/GeneratorCheck.h"

#include <algorithm>
#include <utility>

#include "db/Errors.h"
#include "db/Query.h"
#include "scan/NameText.h"
#include "scan/ScanCatalog.h"

namespace brenka {

namespace {

// The reads are prepared in dialect 3, where GEN_ID gives 64 bits.
constexpr unsigned kFullWidthDialect = 3;

std::string TableText(const TBrenkaTableInfo& table)
{
    return "\"" + ShownName(table.Tablename()) + "\"";
}

void RequirePlainIdentifier(const TBrenkaTableInfo& table, const char* what, const std::string& name)
{
    if (!IsPlainIdentifier(name))
        throw Exception("Cannot check table " + TableText(table) + ": its " + what + " \"" + ShownName(name) +
                        "\" is not a plain identifier.");
}

bool HasPlainNames(const TBrenkaTableInfo& table)
{
    return IsPlainIdentifier(table.Tablename()) && IsPlainIdentifier(table.FieldName()) &&
           IsPlainIdentifier(table.GeneratorName());
}

// The generator a table's statements name: one the product table names is
// the catalog's generator of exactly that name, else the one of its name in
// capitals (how a name without quotes is stored); nothing when neither is
// there. The names of the program's own tables are the names.
std::optional<std::string> GeneratorOf(const TBrenkaTableInfo& table, const std::set<std::string>& generators)
{
    if (!table.MatchesGenerator())
        return table.GivenGeneratorName();
    for (const std::string& name : {table.GivenGeneratorName(), table.GeneratorName()})
        if (generators.contains(name))
            return name;
    return std::nullopt;
}

} // namespace

GeneratorCheck::GeneratorCheck(IScanFrontEnd& frontEnd, Connection& connection, Transaction& transaction,
                               const StatementHook& onStatement)
    : frontEnd_(frontEnd), connection_(connection), transaction_(transaction), onStatement_(onStatement)
{
}

void GeneratorCheck::LoadCatalog()
{
    Query query(connection_, transaction_);
    query.SQL = ScanCatalogQuery({.listedTables = false});
    if (onStatement_)
        onStatement_(query.Text());
    UseCatalog(ReadScanCatalog(query).check);
}

void GeneratorCheck::UseCatalog(CheckCatalog catalog)
{
    catalog_ = std::move(catalog);
}

std::optional<StatementNames> GeneratorCheck::NamesOf(const TBrenkaTableInfo& table) const
{
    if (!HasPlainNames(table))
        return std::nullopt;
    std::optional<std::string> generator = GeneratorOf(table, catalog_.generators);
    if (!generator)
        return std::nullopt;
    return StatementNames{table.StoredTablename(), table.StoredFieldName(), std::move(*generator)};
}

bool GeneratorCheck::ReadsWithOthers(const TBrenkaTableInfo& table) const
{
    if (!NamesOf(table))
        return false;
    const auto type = catalog_.keyTypes.find({table.StoredTablename(), table.StoredFieldName()});
    return type != catalog_.keyTypes.end() && IsExactInteger(type->second);
}

StatementNames GeneratorCheck::RequireReadable(const TBrenkaTableInfo& table) const
{
    RequirePlainIdentifier(table, "table name", table.Tablename());
    RequirePlainIdentifier(table, "key column name", table.FieldName());
    RequirePlainIdentifier(table, "generator name", table.GeneratorName());
    std::optional<StatementNames> names = NamesOf(table);
    if (!names)
        throw Exception("Cannot check table " + TableText(table) + ": its generator \"" +
                        ShownName(table.GivenGeneratorName()) +
                        "\" is not in the database, neither under that name nor in capitals.");
    // A key the catalog does not know is left to the server, whose error
    // names what is missing.
    const auto type = catalog_.keyTypes.find({names->table, names->key});
    if (type != catalog_.keyTypes.end() && !IsExactInteger(type->second))
        throw Exception("Cannot check table " + TableText(table) + ": its key column \"" +
                        ShownName(table.FieldName()) + "\" is " + TypeText(type->second) + ", not an exact integer.");
    return std::move(*names);
}

void GeneratorCheck::CheckAll(const TTableList& tables)
{
    const std::size_t count = tables.size();
    std::size_t next = 0;
    while (next < count) {
        std::vector<const TBrenkaTableInfo*> group;
        std::vector<StatementNames> names;
        for (std::size_t size = SharedReadSize(tables, next); group.size() < size;) {
            group.push_back(tables[next + group.size()].get());
            names.push_back(*NamesOf(*group.back()));
        }

        if (group.size() < 2) {
            // A table that cannot share a read, or one alone.
            const bool adjust = frontEnd_.AdjustGenerators();
            CheckOne(*tables[next], adjust);
            frontEnd_.TableChecked(++next, count);
            continue;
        }

        const std::optional<std::vector<Values>> values = TryReadTogether(names);
        // A generator advanced here is read again by a later table of the
        // group that shares it, as a check of its own would.
        std::set<std::string> advanced;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const bool adjust = frontEnd_.AdjustGenerators();
            const bool fresh = values && !advanced.contains(names[i].generator);
            if (Decide(*group[i], names[i], fresh ? (*values)[i] : ReadAlone(names[i]), adjust))
                advanced.insert(names[i].generator);
            frontEnd_.TableChecked(++next, count);
        }
    }
}

std::size_t GeneratorCheck::SharedReadSize(const TTableList& tables, std::size_t first) const
{
    std::size_t run = 0;
    while (first + run < tables.size() && ReadsWithOthers(*tables[first + run]))
        ++run;
    const std::size_t reads = (run + kTablesPerRead - 1) / kTablesPerRead;
    return reads < 2 ? run : (run + reads - 1) / reads;
}

void GeneratorCheck::CheckOne(const TBrenkaTableInfo& table, bool adjust)
{
    const StatementNames names = RequireReadable(table);
    Decide(table, names, ReadAlone(names), adjust);
}

std::optional<std::vector<GeneratorCheck::Values>>
GeneratorCheck::TryReadTogether(std::span<const StatementNames> tables)
{
    std::vector<std::optional<std::int64_t>> row;
    try {
        row = Select(BoundedReadStatement(tables), static_cast<unsigned>(2 * tables.size()));
    } catch (const InterBaseError&) {
        // Read table by table instead: the one at fault raises its own error
        // there, after the tables before it have been checked.
        return std::nullopt;
    }
    std::vector<Values> values(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i)
        values[i] = {row[2 * i], row[2 * i + 1].value_or(0)};
    return values;
}

GeneratorCheck::Values GeneratorCheck::ReadAlone(const StatementNames& names)
{
    const std::vector<std::optional<std::int64_t>> row = Select(BoundedReadStatement({&names, 1}), 2);
    return {row[0], row[1].value_or(0)};
}

std::optional<std::int64_t> GeneratorCheck::ReadPlainMax(const StatementNames& names)
{
    return Select(PlainMaxStatement(names), 1).front();
}

bool GeneratorCheck::Decide(const TBrenkaTableInfo& table, const StatementNames& names, const Values& values,
                            bool adjust)
{
    TableOutcome outcome;
    outcome.tableName = table.Tablename();
    outcome.fieldName = table.FieldName();
    outcome.generatorName = table.GeneratorName();
    outcome.storedTableName = names.table;
    outcome.storedFieldName = names.key;
    outcome.storedGeneratorName = names.generator;
    outcome.genValue = outcome.genAfter = values.generator;
    if (const auto type = catalog_.keyTypes.find({names.table, names.key}); type != catalog_.keyTypes.end())
        outcome.keyTypeMax = LargestValue(type->second);

    // No key above a generator at 0 or more: the highest key, or the 0 of an
    // empty table, is at most the generator. Below a negative generator the
    // table's own highest key decides, so it is read in full.
    outcome.maxValue = values.maxAbove;
    if (!outcome.maxValue && values.generator < 0)
        outcome.maxValue = ReadPlainMax(names).value_or(0);

    const bool lags = outcome.maxValue && *outcome.maxValue > values.generator;
    if (!lags) {
        frontEnd_.TableResult(outcome);
        return false;
    }

    const std::int64_t highest = *outcome.maxValue;
    // The row shows the values as read, so it goes in before any change.
    frontEnd_.AddResultRow(table.Tablename(), table.GeneratorName(), std::to_string(highest),
                           std::to_string(values.generator));
    if (!adjust) {
        outcome.status = TableOutcome::Status::Lagging;
        frontEnd_.TableResult(outcome);
        return false;
    }

    std::int64_t lag = 0;
    if (__builtin_sub_overflow(highest, values.generator, &lag))
        throw Exception("Cannot adjust generator \"" + ShownName(table.GeneratorName()) + "\" of table " +
                        TableText(table) + ": it lags by more than a 64-bit step.");
    const std::int64_t after = Select(AdvanceStatement(names, lag), 1).front().value_or(0);
    if (after < highest)
        throw Exception("Cannot adjust generator \"" + ShownName(table.GeneratorName()) + "\" of table " +
                        TableText(table) + ": it stands at " + std::to_string(after) +
                        " after the adjustment, below the table's highest key " + std::to_string(highest) + ".");
    outcome.genAfter = after;
    outcome.status = TableOutcome::Status::Set;
    frontEnd_.TableResult(outcome);
    return true;
}

std::vector<std::optional<std::int64_t>> GeneratorCheck::Select(const std::string& sql, unsigned columns)
{
    Query query(connection_, transaction_);
    query.Dialect = kFullWidthDialect;
    query.SQL = {sql};
    if (onStatement_)
        onStatement_(sql);
    return query.SelectInt64Row(columns);
}

} // namespace brenka
