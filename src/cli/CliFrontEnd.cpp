/*
 * Reports one database's scan to the run's shared OutputOrder under this database's index. A
 * lagging row is written in two parts: AddResultRow writes its head, and TableResult writes its
 * tail. If the generator's adjustment fails, CloseOpenRow writes the tail instead. openRow_
 * carries the row from one call to the next. The watchdog is paused while waiting for an output
 * turn or for earlier databases to be identified, and an interruption stops new work by throwing
 * RunInterrupted.
 */
#include "cli/CliFrontEnd.h"

#include <utility>

#include "cli/Headroom.h"
#include "cli/Interruption.h"
#include "cli/SameDatabases.h"
#include "scan/NameText.h"
#include "scan/Watchdog.h"

namespace brenka::cli {

namespace {

// Maps an outcome to the word shown in a row; Ok leaves the switch and falls through to "ok", so
// every status gets a word.
const char* StatusName(TableOutcome::Status status)
{
    switch (status) {
    case TableOutcome::Status::Lagging:
        return "lagging";
    case TableOutcome::Status::Set:
        return "set";
    case TableOutcome::Status::Unconfirmed:
        return kUnconfirmed;
    case TableOutcome::Status::Ok:
        break;
    }
    return "ok";
}

} // namespace

CliFrontEnd::CliFrontEnd(const RunShared& shared, std::string location, std::string shownLocation, std::size_t index,
                         Watchdog* watchdog)
    : shared_(shared), settings_(shared.settings), location_(std::move(location)),
      shownLocation_(std::move(shownLocation)), output_(shared.output), index_(index), watchdog_(watchdog)
{
}

void CliFrontEnd::DatabaseIdentified(const std::string& identity)
{
    // Waiting for the databases before this one is no time of its own.
    const WatchdogPause pause(watchdog_);
    // The pause lasts until Identify returns, so a wait on earlier databases is not charged to
    // this scan.
    shared_.sameDatabases->Identify(index_, identity);
}

bool CliFrontEnd::KeepWaitingForDatabase()
{
    // An interruption throws instead of returning false, so the wait ends the run rather than this
    // scan alone.
    if (shared_.interruption && shared_.interruption->Interrupted())
        throw RunInterrupted();
    // With no watchdog the wait goes on until interrupted.
    return !(watchdog_ && watchdog_->Fired());
}

void CliFrontEnd::AddResultRow(const std::string& tableName, const std::string& generatorName,
                               const std::string& maxValue, const std::string& genValue)
{
    // The generator is raised right after this returns: its row must have
    // been written by then, so a database behind others waits for its turn.
    if (settings_.adjust) {
        const WatchdogPause pause(watchdog_);
        // Output is ordered by index_, so database 2 blocks here until database 1 lets it write.
        output_.WaitForTurn(index_);
    }
    // Nothing new is begun once the run is interrupted.
    if (shared_.interruption && shared_.interruption->Interrupted())
        throw RunInterrupted();
    ReportRow row;
    row.table = tableName;
    row.generator = generatorName;
    row.maxValue = maxValue;
    row.genValue = genValue;
    // With adjusting the row already says "set", since the generator is raised next; CloseOpenRow
    // turns it back to "lagging" if that fails.
    row.status = settings_.adjust ? "set" : "lagging";
    output_.RowHead(index_, row);
    // Kept so TableResult can finish this same row without writing its head again.
    openRow_ = std::move(row);
    ++rowCount_;
}

void CliFrontEnd::TableResult(const TableOutcome& outcome)
{
    const std::optional<std::int64_t> room = RoomLeft(outcome.keyTypeMax, outcome.genAfter, outcome.maxValue);
    // Every status but Ok is listed; Ok tables appear only with settings_.all.
    const bool listed = outcome.status != TableOutcome::Status::Ok;
    if (listed || settings_.all) {
        ReportRow row;
        // A listed table begun by AddResultRow reuses that row; otherwise (an Ok table under all,
        // or no open row) the head is written here.
        if (listed && openRow_) {
            row = std::move(*openRow_);
            openRow_.reset();
        } else {
            row.table = outcome.tableName;
            row.generator = outcome.generatorName;
            // With no highest key, maxValue stays empty.
            if (outcome.maxValue)
                row.maxValue = std::to_string(*outcome.maxValue);
            row.genValue = std::to_string(outcome.genValue);
            output_.RowHead(index_, row);
        }
        row.keyColumn = outcome.fieldName;
        row.stored = {outcome.storedTableName, outcome.storedFieldName, outcome.storedGeneratorName};
        row.status = StatusName(outcome.status);
        // genAfter is shown only when the generator was actually set.
        if (outcome.status == TableOutcome::Status::Set)
            row.genAfter = outcome.genAfter;
        if (outcome.status == TableOutcome::Status::Unconfirmed)
            row.reason = kUnconfirmedReason;
        row.room = room;
        row.keyTypeMax = outcome.keyTypeMax;
        output_.RowTail(index_, row);
    }
    if (outcome.status == TableOutcome::Status::Unconfirmed)
        output_.Note(index_, "Warning: " + ShownName(shownLocation_) + ": table " + ShownName(outcome.tableName) +
                                 ", generator " + ShownName(outcome.generatorName) + ": " + kUnconfirmedReason +
                                 "; run again to confirm it.");
    // No headroom warning when the room left cannot be computed.
    if (room && PastHeadroom(outcome.keyTypeMax, *room, settings_.headroomPercent))
        output_.Note(index_, HeadroomWarning(shownLocation_, outcome.tableName, outcome.generatorName,
                                             outcome.keyTypeMax, *room));
}

void CliFrontEnd::TableSkipped(const SkippedTable& skipped)
{
    ReportRow row;
    row.table = skipped.tableName;
    row.generator = skipped.generatorName;
    row.status = "skipped";
    row.reason = skipped.reason;
    // A skipped table opens no row, so head and tail are written back to back.
    output_.RowHead(index_, row);
    output_.RowTail(index_, row);
}

void CliFrontEnd::TableChecked(std::size_t checked, std::size_t total)
{
    output_.Progress(index_, checked, total);
}

void CliFrontEnd::CloseOpenRow()
{
    // Does nothing once TableResult has taken the open row.
    if (!openRow_)
        return;
    ReportRow row = std::move(*openRow_);
    openRow_.reset();
    row.status = "lagging";
    output_.RowTail(index_, row);
}

} // namespace brenka::cli
