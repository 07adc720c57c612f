// The check of the tables' generators within one transaction.

#include "scan/GeneratorCheck.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "db/ErrorKinds.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "scan/IdentifierCheck.h"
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

// A generator's value, read as a 64-bit integer; NULL (no generator row) as 0.
std::int64_t Integer(const std::optional<Number>& read)
{
    return read ? std::get<std::int64_t>(*read) : 0;
}

// The generator a table's statements name: one the product table names is
// the catalog's generator of that name in capitals (how the application's
// SQL without quotes reaches it), else the one of exactly the name given;
// nothing when neither is there. The names of the program's own tables are
// the names.
std::optional<std::string> GeneratorOf(const TBrenkaTableInfo& table, const std::set<std::string>& generators)
{
    if (!table.MatchesGenerator())
        return table.GivenGeneratorName();
    for (const std::string& name : {table.GeneratorName(), table.GivenGeneratorName()})
        if (generators.contains(name))
            return name;
    return std::nullopt;
}

// The server's refusals that concern one table's read alone: the run may go
// on with the next table.
bool TableAlone(const InterBaseError& error)
{
    return dynamic_cast<const LostAnswer*>(&error) == nullptr && ConcernsOneTable(error);
}

// The server's message on one line.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char c : text)
        line += c == '\n' ? std::string("; ") : std::string(1, c);
    return line;
}

} // namespace

// A step from the generator to the highest key beyond 64 bits.
static TableFault LagBeyondStep(const TBrenkaTableInfo& table)
{
    return TableFault("Cannot adjust generator \"" + ShownName(table.GeneratorName()) + "\" of table " +
                          TableText(table) + ": it lags by more than a 64-bit step.",
                      "the generator lags by more than a 64-bit step");
}

void RequireRaised(const TBrenkaTableInfo& table, std::int64_t after, std::int64_t highest)
{
    if (after < highest)
        throw Exception("Cannot adjust generator \"" + ShownName(table.GeneratorName()) + "\" of table " +
                        TableText(table) + ": it stands at " + std::to_string(after) +
                        " after the adjustment, below the table's highest key " + std::to_string(highest) + ".");
}

GeneratorCheck::GeneratorCheck(ScanEvents& events, const ScanRequest& request, Connection& connection,
                               Transaction& transaction, StatementHook onStatement, AdvanceHook beforeAdvance)
    : events_(events), request_(request), connection_(connection), transaction_(transaction),
      onStatement_(std::move(onStatement)), beforeAdvance_(std::move(beforeAdvance))
{
}

bool GeneratorCheck::AdjustNext() const
{
    StopIfAsked(request_);
    return request_.Adjust();
}

template <typename Check> void GeneratorCheck::Guarded(const TBrenkaTableInfo& table, Check check)
{
    if (!table.IsDiscovered()) {
        check();
        return;
    }
    std::string reason;
    try {
        check();
        return;
    } catch (const TableFault& fault) {
        reason = fault.Reason();
    } catch (const InterBaseError& error) {
        if (!TableAlone(error))
            throw;
        reason = OneLine(error.what());
    }
    events_.TableSkipped(
        {RowName(table.StoredTablename()), RowName(table.GivenGeneratorName()), reason, table.Source()});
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
    if (!table.IsDiscovered() && !HasPlainNames(table))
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
    return type != catalog_.keyTypes.end() && IsWholeNumberKey(type->second);
}

StatementNames GeneratorCheck::RequireReadable(const TBrenkaTableInfo& table) const
{
    if (!table.IsDiscovered())
        RequirePlainNames(table);
    std::optional<StatementNames> names = NamesOf(table);
    if (!names)
        throw TableFault("Cannot check table " + TableText(table) + ": its generator \"" +
                             ShownName(table.GivenGeneratorName()) +
                             "\" is not in the database, neither under that name nor in capitals.",
                         "generator not in the database");
    // A key the catalog does not know is left to the server, whose error
    // names what is missing.
    const auto type = catalog_.keyTypes.find({names->table, names->key});
    if (type != catalog_.keyTypes.end() && !IsWholeNumberKey(type->second))
        throw TableFault("Cannot check table " + TableText(table) + ": its key column \"" +
                             ShownName(table.FieldName()) + "\" is " + TypeText(type->second) +
                             ", not an exact integer.",
                         "key is " + TypeText(type->second) + ", not an exact integer");
    return std::move(*names);
}

void GeneratorCheck::CheckAll(const TTableList& tables)
{
    std::set<std::string> seen;
    for (const auto& table : tables)
        if (!seen.insert(table->Tablename()).second)
            checkedAgain_.insert(table->Tablename());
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
            const TBrenkaTableInfo& table = *tables[next];
            const bool adjust = AdjustNext();
            Guarded(table, [&] { CheckOne(table, adjust); });
            events_.Progress(++next, count);
            StopIfAsked(request_);
            continue;
        }

        std::optional<std::vector<Values>> values = TryReadTogether(names);
        std::size_t turnsAtRead = turnsTaken_;
        // A generator advanced here is read again by a later table of the
        // group that shares it, as a check of its own would.
        std::set<std::string> advanced;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const bool adjust = AdjustNext();
            // Values read before this run's turn came may be stale: another
            // adjuster may have raised since. Once the turn is taken, the
            // rest of the group is read again, together.
            const auto readRestAgain = [&]() -> Values {
                if (values && group.size() - i > 1)
                    if (auto again = TryReadTogether(std::span(names).subspan(i))) {
                        std::copy(again->begin(), again->end(), values->begin() + static_cast<std::ptrdiff_t>(i));
                        turnsAtRead = turnsTaken_;
                        return (*values)[i];
                    }
                return ReadAlone(names[i]);
            };
            const bool fresh = values && !advanced.contains(names[i].generator) && turnsTaken_ == turnsAtRead;
            Guarded(*group[i], [&] {
                if (Decide(*group[i], names[i], fresh ? (*values)[i] : ReadAlone(names[i]), adjust, readRestAgain))
                    advanced.insert(names[i].generator);
            });
            events_.Progress(++next, count);
            StopIfAsked(request_);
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
    std::vector<NumberKind> kinds;
    for (const StatementNames& names : tables)
        kinds.insert(kinds.end(), {KeyKind(names), NumberKind::Int64});
    std::vector<std::optional<Number>> row;
    try {
        row = SelectNumbers(BoundedReadStatement(tables), kinds);
    } catch (const InterBaseError&) {
        // Read table by table instead: the one at fault raises its own error
        // there, after the tables before it have been checked.
        return std::nullopt;
    }
    std::vector<Values> values(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i)
        values[i] = {row[2 * i], Integer(row[2 * i + 1])};
    return values;
}

GeneratorCheck::Values GeneratorCheck::ReadAlone(const StatementNames& names)
{
    const NumberKind kinds[] = {KeyKind(names), NumberKind::Int64};
    const std::vector<std::optional<Number>> row = SelectNumbers(BoundedReadStatement({&names, 1}), kinds);
    return {row[0], Integer(row[1])};
}

std::optional<Number> GeneratorCheck::ReadPlainMax(const StatementNames& names)
{
    const NumberKind kinds[] = {KeyKind(names)};
    return SelectNumbers(PlainMaxStatement(names), kinds).front();
}

NumberKind GeneratorCheck::KeyKind(const StatementNames& names) const
{
    const auto type = catalog_.keyTypes.find({names.table, names.key});
    return type != catalog_.keyTypes.end() && IsStoredAsDouble(type->second) ? NumberKind::Double : NumberKind::Int64;
}

std::optional<std::int64_t> GeneratorCheck::HighestKey(const TBrenkaTableInfo& table,
                                                       const std::optional<Number>& read) const
{
    if (!read)
        return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&*read))
        return *integer;
    const double value = std::get<double>(*read);
    const std::optional<std::int64_t> whole = WholeNumber(value);
    if (!whole)
        throw TableFault("Cannot check table " + TableText(table) + ": its key column \"" +
                             ShownName(table.FieldName()) + "\" holds " + DoubleText(value) +
                             ", not a whole number within \u00B12^53.",
                         "key holds " + DoubleText(value) + ", not a whole number within \u00B12^53");
    return whole;
}

bool GeneratorCheck::Decide(const TBrenkaTableInfo& table, const StatementNames& names, const Values& values,
                            bool adjust, const std::function<Values()>& readAgain)
{
    TableRow row;
    row.tableName = RowName(names.table);
    row.fieldName = RowName(names.key);
    row.generatorName = RowName(names.generator);
    row.storedTableName = names.table;
    row.storedFieldName = names.key;
    row.storedGeneratorName = names.generator;
    row.source = table.Source();
    row.discovered = table.IsDiscovered();
    row.reason = table.HeldReason();
    row.tableCheckedAgain = checkedAgain_.contains(table.Tablename());
    row.genValue = row.genAfter = values.generator;
    // A generator that numbers more than the key is never raised.
    if (!row.reason.empty())
        adjust = false;
    if (const auto type = catalog_.keyTypes.find({names.table, names.key}); type != catalog_.keyTypes.end())
        if (const std::int64_t largest = LargestValue(type->second); largest != 0)
            row.keyTypeMax = largest;

    // No key above a generator at 0 or more: the highest key, or the 0 of an
    // empty table, is at most the generator. Below a negative generator the
    // table's own highest key decides, so it is read in full. An empty
    // table of a discovered pair shows nothing to compare with: its
    // generator is left as it is.
    row.maxValue = HighestKey(table, values.maxAbove);
    if (!row.maxValue && values.generator < 0) {
        row.maxValue = HighestKey(table, ReadPlainMax(names));
        if (!row.maxValue && !table.IsDiscovered())
            row.maxValue = 0;
    }

    if (!row.Lags() || !adjust) {
        row.status = row.Lags() ? TableRow::Status::Lagging : TableRow::Status::Ok;
        events_.TableDecided(row);
        return false;
    }
    // A discovered pair that cannot take the step is skipped before its row
    // is told.
    if (std::int64_t lag = 0; table.IsDiscovered() && __builtin_sub_overflow(*row.maxValue, row.genValue, &lag))
        throw LagBeyondStep(table);
    row.status = TableRow::Status::Lagging;
    // Another adjuster may have raised it while this run waited for its
    // turn: read again then, and reported as found, so that one raise is
    // reported once.
    if (TakeTurn(row))
        return Decide(table, names, readAgain ? readAgain() : ReadAlone(names), adjust);
    // The row shows the values as read, so it is told before any change.
    events_.AdvanceSending(row);
    Advance(table, names, row);
    return true;
}

bool GeneratorCheck::TakeTurn(TableRow& row)
{
    try {
        StopIfAsked(request_);
        events_.ReadyToAdvance();
        StopIfAsked(request_);
        if (!beforeAdvance_ || !beforeAdvance_())
            return false;
    } catch (...) {
        // Not raised: the row is told as an advance that was never sent.
        events_.AdvanceSending(row);
        events_.AdvanceDone(row);
        throw;
    }
    ++turnsTaken_;
    return true;
}

void GeneratorCheck::Advance(const TBrenkaTableInfo& table, const StatementNames& names, TableRow& row)
{
    const std::int64_t highest = *row.maxValue;
    try {
        // A step the generator as read could not take would fail the same
        // way in the statement; said here in words of the check.
        if (std::int64_t lag = 0; __builtin_sub_overflow(highest, row.genValue, &lag))
            throw LagBeyondStep(table);
        // The front end may have been told to stop while it wrote the row.
        StopIfAsked(request_);
        std::int64_t after = 0;
        try {
            constexpr NumberKind kAnswer[] = {NumberKind::Int64};
            const std::optional<Number> answer = SelectNumbers(AdvanceStatement(names, highest), kAnswer).front();
            after = answer ? std::get<std::int64_t>(*answer) : 0;
        } catch (const LostAnswer&) {
            // Sent, and then the connection broke: the generator may stand
            // where it was or at the highest key. It is never shown as
            // lagging.
            row.status = TableRow::Status::Unconfirmed;
            throw;
        }
        RequireRaised(table, after, highest);
        row.genAfter = after;
        row.status = TableRow::Status::Set;
    } catch (...) {
        // Lagging still, or unconfirmed: told, and the check ends with the
        // error.
        events_.AdvanceDone(row);
        throw;
    }
    events_.AdvanceDone(row);
}

std::vector<std::optional<Number>> GeneratorCheck::SelectNumbers(const std::string& sql,
                                                                 std::span<const NumberKind> kinds)
{
    Query query(connection_, transaction_);
    query.Dialect = kFullWidthDialect;
    query.SQL = {sql};
    if (onStatement_)
        onStatement_(sql);
    return query.SelectRow(kinds);
}

} // namespace brenka
