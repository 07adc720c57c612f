// The check of the tables' generators within one transaction.

#include "scan/GeneratorCheck.h"

#include <algorithm>

#include "db/Errors.h"
#include "db/Query.h"
#include "scan/CheckStatements.h"
#include "scan/NameText.h"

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

} // namespace

GeneratorCheck::GeneratorCheck(IScanFrontEnd& frontEnd, Connection& connection, Transaction& transaction,
                               const StatementHook& onStatement)
    : frontEnd_(frontEnd), connection_(connection), transaction_(transaction), onStatement_(onStatement)
{
}

void GeneratorCheck::LoadKeyTypes()
{
    Query query(connection_, transaction_);
    query.SQL = KeyTypesQuery();
    if (onStatement_) {
        std::string text;
        for (const std::string& line : query.SQL)
            text += (text.empty() ? "" : "\n") + line;
        onStatement_(text);
    }
    query.Open();
    while (!query.Eof()) {
        const ColumnType type{query.FieldAsInt64(2).value_or(0), query.FieldAsInt64(3).value_or(0)};
        keyTypes_[{query.FieldAsString(0), query.FieldAsString(1)}] = type;
        query.Next();
    }
    query.Close();
}

bool GeneratorCheck::ReadsWithOthers(const TBrenkaTableInfo& table) const
{
    if (!HasPlainNames(table))
        return false;
    const auto type = keyTypes_.find({table.Tablename(), table.FieldName()});
    return type != keyTypes_.end() && IsExactInteger(type->second);
}

void GeneratorCheck::RequireReadable(const TBrenkaTableInfo& table) const
{
    RequirePlainIdentifier(table, "table name", table.Tablename());
    RequirePlainIdentifier(table, "key column name", table.FieldName());
    RequirePlainIdentifier(table, "generator name", table.GeneratorName());
    // A key the catalog does not know is left to the server, whose error
    // names what is missing.
    const auto type = keyTypes_.find({table.Tablename(), table.FieldName()});
    if (type != keyTypes_.end() && !IsExactInteger(type->second))
        throw Exception("Cannot check table " + TableText(table) + ": its key column \"" +
                        ShownName(table.FieldName()) + "\" is " + TypeText(type->second) + ", not an exact integer.");
}

void GeneratorCheck::CheckAll(const TTableList& tables)
{
    const std::size_t count = tables.size();
    std::size_t next = 0;
    while (next < count) {
        std::vector<const TBrenkaTableInfo*> group;
        while (next + group.size() < count && group.size() < kTablesPerRead &&
               ReadsWithOthers(*tables[next + group.size()]))
            group.push_back(tables[next + group.size()].get());

        if (group.size() < 2) {
            // A table that cannot share a read, or one alone.
            const bool adjust = frontEnd_.AdjustGenerators();
            CheckOne(*tables[next], adjust);
            frontEnd_.TableChecked(++next, count);
            continue;
        }

        const std::optional<std::vector<Values>> values = TryReadTogether(group);
        // A generator advanced here is read again by a later table of the
        // group that shares it, as a check of its own would.
        std::set<std::string> advanced;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const TBrenkaTableInfo& table = *group[i];
            const bool adjust = frontEnd_.AdjustGenerators();
            const bool fresh = values && !advanced.contains(table.GeneratorName());
            if (Decide(table, fresh ? (*values)[i] : ReadAlone(table), adjust))
                advanced.insert(table.GeneratorName());
            frontEnd_.TableChecked(++next, count);
        }
    }
}

void GeneratorCheck::CheckOne(const TBrenkaTableInfo& table, bool adjust)
{
    RequireReadable(table);
    Decide(table, ReadAlone(table), adjust);
}

std::optional<std::vector<GeneratorCheck::Values>>
GeneratorCheck::TryReadTogether(std::span<const TBrenkaTableInfo* const> tables)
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

GeneratorCheck::Values GeneratorCheck::ReadAlone(const TBrenkaTableInfo& table)
{
    const TBrenkaTableInfo* const one[] = {&table};
    const std::vector<std::optional<std::int64_t>> row = Select(BoundedReadStatement(one), 2);
    return {row[0], row[1].value_or(0)};
}

std::optional<std::int64_t> GeneratorCheck::ReadPlainMax(const TBrenkaTableInfo& table)
{
    return Select(PlainMaxStatement(table), 1).front();
}

bool GeneratorCheck::Decide(const TBrenkaTableInfo& table, const Values& values, bool adjust)
{
    TableOutcome outcome;
    outcome.tableName = table.Tablename();
    outcome.fieldName = table.FieldName();
    outcome.generatorName = table.GeneratorName();
    outcome.genValue = outcome.genAfter = values.generator;
    if (const auto type = keyTypes_.find({table.Tablename(), table.FieldName()}); type != keyTypes_.end())
        outcome.keyTypeMax = LargestValue(type->second);

    // No key above a generator at 0 or more: the highest key, or the 0 of an
    // empty table, is at most the generator. Below a negative generator the
    // table's own highest key decides, so it is read in full.
    outcome.maxValue = values.maxAbove;
    if (!outcome.maxValue && values.generator < 0)
        outcome.maxValue = ReadPlainMax(table).value_or(0);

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
    const std::int64_t after = Select(AdvanceStatement(table, lag), 1).front().value_or(0);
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
