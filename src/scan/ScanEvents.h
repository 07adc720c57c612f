#pragma once
// What a scan tells as it goes: each table's row, each advance before it is
// sent and once it is answered (or never will be), the product table's rows
// that lead to no check, and how the scan ended. Every value is typed; a
// front end turns them into text only where it shows them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace brenka {

// One table's check: what was read, and what was done.
struct TableRow {
    // Unconfirmed: the advance was sent but its answer never came (the
    // connection broke or was broken off): the server may have raised the
    // generator or not.
    enum class Status { Ok, Lagging, Set, Unconfirmed };

    // The names as rows show them: as the descriptor normalised them, or,
    // for an object stored under another name than that, as stored and in
    // double quotes ("Widget").
    std::string tableName;
    std::string fieldName;
    std::string generatorName;
    // The same three as the database stores them, for SQL a front end
    // writes (each in double quotes, as a delimited identifier).
    std::string storedTableName;
    std::string storedFieldName;
    std::string storedGeneratorName;
    // The highest key that decided the check: above the generator when one
    // lies there, else the table's highest; unset when that was not needed.
    std::optional<std::int64_t> maxValue;
    // The generator as read, and after the adjustment when one was made.
    std::int64_t genValue = 0;
    std::int64_t genAfter = 0;
    // The largest value the key column's type holds (32767, 2147483647, …);
    // unset when the catalog did not say.
    std::optional<std::int64_t> keyTypeMax;
    Status status = Status::Ok;
    // Where the pair came from: "fixed", "SYNCTABLEID", "identity" or a
    // trigger's name; set only when the request asked to discover pairs.
    std::string source;
    // The pair was found in the catalog itself (its names need not be plain
    // identifiers; they are written delimited, as stored).
    bool discovered = false;
    // Why a discovered pair's generator is left as it is, lagging or not
    // ("generator also numbers T.COLUMN"); empty otherwise.
    std::string reason;
    // The run checks this table more than once (a key of several columns,
    // or two sources naming two generators), so that only the key column
    // tells its rows apart.
    bool tableCheckedAgain = false;

    bool Lags() const noexcept { return maxValue && *maxValue > genValue; }
};

// A product table row, or a candidate found in the catalog, that leads to
// no check, and why.
struct SkippedTable {
    std::string tableName;
    std::string generatorName;
    std::string reason;
    // For a candidate of the catalog: "identity" or the trigger's name; empty
    // for a product table row.
    std::string source;
};

// A table whose key two sources say is fed by different generators; both
// are checked.
struct SourcesDisagree {
    std::string tableName;
    std::string fieldName;
    std::string generatorName;
    std::string source;
    std::string otherGeneratorName;
    std::string otherSource;
};

// How a scan ended: complete, or with its error.
struct ScanEnd {
    std::exception_ptr error;
    bool Complete() const noexcept { return !error; }
};

// The receiver of a scan's events, told on the scan's thread in the order
// they happen. A handler that raises ends the scan with that error; it is
// not told again except for the end.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;

    // The scan begins: rows told before are no longer its rows.
    virtual void Started() {}

    // Right after the connection opened, when the request asked for it: the
    // database's identity as the server gives it, the same for every name
    // of one database; empty when the server's answer does not prove which
    // database it is (a file name cut short), so that it is taken for none
    // other.
    virtual void DatabaseIdentified(const std::string& /*identity*/) {}

    // Asked every 100 ms while another adjusting run holds the database (on
    // this machine) that this one is about to adjust, `holder` naming it
    // ("brenka-cli, process 1234, user root"): whether to go on waiting for
    // it. Without waiting, the scan ends with DatabaseBusy.
    virtual bool KeepWaitingForDatabase(const std::string& /*holder*/) { return false; }
    // Before the first advance, when the lock that makes adjusting runs
    // take turns is passed by, and why: what lies in its place, or holds
    // it, is neither this user's nor root's. The scan adjusts without it;
    // each advance is exact all the same.
    virtual void AdjustingWithoutLock(const std::string& /*reason*/) {}
    // Before a lagging table's turn among adjusters is taken: for a front
    // end that must be ready to tell the row (its output's turn) before the
    // database's lock is held, so that nothing waits for it while it holds.
    virtual void ReadyToAdvance() {}

    // When the request asked for them: each product table row or candidate
    // of the catalog that leads to no check, before the first check; and a
    // discovered pair whose check failed for a reason of its table alone,
    // in its place among the checks.
    virtual void TableSkipped(const SkippedTable& /*skipped*/) {}
    // When the request asked to discover pairs: a table whose key two
    // sources feed from different generators, before the first check.
    virtual void PairsDisagree(const SourcesDisagree& /*disagreement*/) {}

    // A table decided without an advance: Ok, or Lagging when the adjust
    // decision was no.
    virtual void TableDecided(const TableRow& /*row*/) {}
    // A lagging table whose generator is about to be advanced, its values as
    // read. Once this returns, AdvanceDone follows, however the advance ends.
    virtual void AdvanceSending(const TableRow& /*row*/) {}
    // The advance's end: Set with the generator's new value, Unconfirmed
    // when its answer never came, or Lagging when it was refused or never
    // sent (the scan then ends with that error).
    virtual void AdvanceDone(const TableRow& /*row*/) {}

    // `checked` of `total` tables are done.
    virtual void Progress(std::size_t /*checked*/, std::size_t /*total*/) {}

    // The scan's last event.
    virtual void Ended(const ScanEnd& /*end*/) {}
};

} // namespace brenka
