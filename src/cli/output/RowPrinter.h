#pragma once
// Writes the rows of one or more databases' scans to an output stream, in
// one of the formats. A row is written in two steps: its head (the names and
// the values as read) before any change is made to its generator, its tail
// (status, room left) after; each step is flushed at once, so that rows
// found before an error are shown and no change goes unreported.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/input/CliOptions.h"

namespace brenka::cli {

// What became of a row: a table checked (ok, lagging, set, or unconfirmed,
// when its generator's advance was sent and its answer never came), or a
// product table row that leads to no check (skipped).
enum class RowStatus { Ok, Lagging, Set, Unconfirmed, Skipped };

// The status as the formats write it: "ok", "lagging", "set",
// "unconfirmed", "skipped".
const char* StatusName(RowStatus status);

struct ReportRow {
    std::string table;
    std::string generator;
    // The key column, for a table checked.
    std::string keyColumn;
    // The run checks this row's table more than once, so the table format
    // names the key column beside the table.
    bool tableCheckedAgain = false;
    // The highest key (unknown for a table that does not lag: only keys
    // above the generator are read) and the generator as read.
    std::optional<std::int64_t> maxValue;
    std::optional<std::int64_t> genValue;
    // Why, for Unconfirmed and Skipped.
    RowStatus status = RowStatus::Ok;
    std::string reason;
    // The generator after it was raised.
    std::optional<std::int64_t> genAfter;
    // What the key type holds above the generator and the highest key, and
    // the type's largest value.
    std::optional<std::int64_t> room;
    std::optional<std::int64_t> keyTypeMax{};
    // Where the pair came from ("fixed", "SYNCTABLEID", "identity", a
    // trigger's name), only when the pairs are discovered.
    std::optional<std::string> source{};
    // The names come from the catalog itself, not from the product table.
    bool discovered = false;
    // The three names as the database stores them, for a table checked.
    struct {
        std::string table, keyColumn, generator;
    } stored;
};

// Why a row is unconfirmed.
inline constexpr const char* kUnconfirmedReason = "the raise was sent but its answer never came";

// How a database's scan ended.
struct DatabaseEnd {
    bool complete = false;
    std::optional<std::string> error;
    // Not scanned: the same database as this one, given before it.
    std::optional<std::string> sameAs;
    // When the scan began (seconds since the epoch) and how long it took,
    // for a database whose scan began.
    std::optional<double> startTime{};
    std::optional<double> durationSeconds{};
};

// What the script's header says of the run.
struct RunStamp {
    std::string programVersion;
    std::string startTime;
};

class RowPrinter {
public:
    virtual ~RowPrinter() = default;
    // Called once before any database's rows.
    virtual void Start() {}
    virtual void RowHead(std::size_t database, const ReportRow& row) = 0;
    virtual void RowTail(std::size_t database, const ReportRow& row) = 0;
    // Called once per database after its last row, databases in order.
    virtual void EndDatabase(std::size_t /*database*/, const DatabaseEnd& /*end*/) {}
    // Called once at the end, also after a failed run.
    virtual void Finish() {}
};

// The printer of the options' format. With --all, table and tsv rows carry
// their status; with --discover, their source (a last column in table and
// tsv, a field in json, a label in openmetrics, the comment in sql); with
// more than one database, they name their database.
std::unique_ptr<RowPrinter> MakeRowPrinter(const CliOptions& options, std::ostream& out, const RunStamp& stamp = {});

// Text as JSON writes it: quoted, with quotes, backslashes and control
// characters escaped.
std::string JsonString(const std::string& text);

} // namespace brenka::cli
