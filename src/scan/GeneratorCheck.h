#pragma once
// The check of the tables' generators within one transaction: each table's
// highest key read above its generator through the key's index, many tables
// in one exchange, exact 64-bit values, and a lagging generator only ever
// advanced by what it still lags by when the advance runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "db/Number.h"
#include "scan/CheckStatements.h"
#include "scan/KeyTypes.h"
#include "scan/ScanEvents.h"
#include "scan/ScanRequest.h"
#include "scan/TableInfo.h"

namespace brenka {

class Connection;
class Transaction;

// A check that failed for a reason of its table alone (its key's type or
// values, a step beyond 64 bits, the server's refusal of that table's read):
// a discovered pair is then listed as skipped with the reason, and the run
// goes on.
class TableFault : public Exception {
public:
    TableFault(const std::string& message, std::string reason) : Exception(message), reason_(std::move(reason)) {}
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// The answer of a table's advance: the generator's new value must stand at
// least at the highest key it was raised to; only someone who set it back in
// the instant of the advance leaves it below. Raises Exception naming the
// table, the generator and both values otherwise.
void RequireRaised(const TBrenkaTableInfo& table, std::int64_t after, std::int64_t highest);

class GeneratorCheck {
public:
    using StatementHook = std::function<void(const std::string& sql)>;
    // True when it has just taken the run's turn among adjusters: values
    // read before may predate another adjuster's raise.
    using AdvanceHook = std::function<bool()>;

    // The request and the transaction outlive the check, and the transaction
    // is active for its whole life; the hook, when set, is told every
    // statement just before it is sent. The request's adjust decision is
    // asked before each table's decision, and its stop is heeded before each
    // decision, after each table and before each advance. beforeAdvance, when
    // set, runs before each lagging row is told for its advance, and may
    // raise to stop it; when it says the turn was just taken, the table is
    // read again and decided anew.
    GeneratorCheck(ScanEvents& events, const ScanRequest& request, Connection& connection, Transaction& transaction,
                   StatementHook onStatement, AdvanceHook beforeAdvance = {});

    // Reads the key columns' types and the generators' names from the
    // catalog; once, before any check.
    void LoadCatalog();
    // Or takes them, read with the table list; once, before any check.
    void UseCatalog(CheckCatalog catalog);

    // Checks every table in list order, the adjust choice read before each
    // table's decision. The first table that fails stops the check with its
    // error; the rows and adjustments before it stay.
    void CheckAll(const TTableList& tables);

    // Checks one table on its own.
    void CheckOne(const TBrenkaTableInfo& table, bool adjust);

private:
    struct Values {
        std::optional<Number> maxAbove; // the highest key above the generator
        std::int64_t generator = 0;     // read after that key
    };

    // The names the table's statements use, as the database stores them;
    // nothing when its names are no plain identifiers or the product table
    // names a generator the catalog does not hold.
    std::optional<StatementNames> NamesOf(const TBrenkaTableInfo& table) const;
    // Whether the table may share a read with others: names that may go into
    // SQL text and a key known to be an exact integer. Any other table is
    // read on its own, where it meets its refusal or the server's error.
    bool ReadsWithOthers(const TBrenkaTableInfo& table) const;
    // How many tables from `first` on the next shared read covers: the run
    // of tables that may share one, in as few reads as the server takes, of
    // even sizes. The server's work on a statement grows faster than its
    // tables, so two halves cost it less than a full read and a short one.
    std::size_t SharedReadSize(const TTableList& tables, std::size_t first) const;
    // The table's names, or the refusal of a table whose names or key type
    // cannot be read.
    StatementNames RequireReadable(const TBrenkaTableInfo& table) const;

    // The values of several tables in one exchange; nothing when the read
    // failed, so that each table is read on its own to find the one at fault.
    std::optional<std::vector<Values>> TryReadTogether(std::span<const StatementNames> tables);
    Values ReadAlone(const StatementNames& names);
    std::optional<Number> ReadPlainMax(const StatementNames& names);
    // How the table's key is read: as a double when it is stored as one.
    NumberKind KeyKind(const StatementNames& names) const;
    // A highest key as read, as the whole number it stands for; a double
    // with a fraction or beyond ±2^53 stops the check at this table.
    std::optional<std::int64_t> HighestKey(const TBrenkaTableInfo& table, const std::optional<Number>& read) const;

    // Takes the turn among adjusters before a lagging row is told; true
    // when it was just taken. A refusal tells the row as an advance never
    // sent (lagging) first.
    bool TakeTurn(TableRow& row);
    // Compares, lists and adjusts; true when the generator was advanced.
    // `readAgain` gives the table's values anew once this run's turn among
    // adjusters was just taken (read alone when not given).
    bool Decide(const TBrenkaTableInfo& table, const StatementNames& names, const Values& values, bool adjust,
                const std::function<Values()>& readAgain = {});
    // Advances the lagging row's generator and tells its end.
    void Advance(const TBrenkaTableInfo& table, const StatementNames& names, TableRow& row);

    std::vector<std::optional<Number>> SelectNumbers(const std::string& sql, std::span<const NumberKind> kinds);

    // The request's adjust decision, read after a stop was looked for.
    bool AdjustNext() const;

    // Runs a table's check; a discovered pair's failure of its own is told
    // as a skipped row instead of ending the check.
    template <typename Check> void Guarded(const TBrenkaTableInfo& table, Check check);

    ScanEvents& events_;
    const ScanRequest& request_;
    Connection& connection_;
    Transaction& transaction_;
    StatementHook onStatement_;
    AdvanceHook beforeAdvance_;
    // How often beforeAdvance_ has said the turn was just taken.
    std::size_t turnsTaken_ = 0;
    CheckCatalog catalog_;
    // The tables CheckAll's list holds more than once.
    std::set<std::string> checkedAgain_;
};

} // namespace brenka
