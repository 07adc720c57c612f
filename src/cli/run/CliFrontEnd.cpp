#include "cli/run/CliFrontEnd.h"

#include <utility>

#include "cli/run/Headroom.h"
#include "cli/run/Interruption.h"
#include "cli/run/SameDatabases.h"
#include "scan/NameText.h"
#include "scan/Watchdog.h"

namespace brenka::cli {

namespace {

RowStatus StatusOf(TableRow::Status status)
{
    switch (status) {
    case TableRow::Status::Lagging:
        return RowStatus::Lagging;
    case TableRow::Status::Set:
        return RowStatus::Set;
    case TableRow::Status::Unconfirmed:
        return RowStatus::Unconfirmed;
    case TableRow::Status::Ok:
        break;
    }
    return RowStatus::Ok;
}

// The row's names and values as read.
ReportRow HeadOf(const TableRow& row)
{
    ReportRow report;
    report.table = row.tableName;
    report.generator = row.generatorName;
    report.maxValue = row.maxValue;
    report.genValue = row.genValue;
    report.keyColumn = row.fieldName;
    report.tableCheckedAgain = row.tableCheckedAgain;
    report.stored = {row.storedTableName, row.storedFieldName, row.storedGeneratorName};
    report.keyTypeMax = row.keyTypeMax;
    report.status = StatusOf(row.status);
    if (!row.source.empty())
        report.source = row.source;
    report.discovered = row.discovered;
    report.reason = row.reason;
    return report;
}

} // namespace

bool Interrupted(const RunShared& shared)
{
    return shared.interruption && shared.interruption->Interrupted();
}

CliFrontEnd::CliFrontEnd(const RunShared& shared, std::string shownLocation, std::size_t index, Watchdog* watchdog)
    : shared_(shared), options_(shared.options), shownLocation_(std::move(shownLocation)), output_(shared.output),
      index_(index), watchdog_(watchdog)
{
    if (shared.interruption)
        runStop_.emplace(shared.interruption->StopToken(), [this] { stop_.request_stop(); });
}

ScanRequest CliFrontEnd::Request(std::string location) const
{
    ScanRequest request;
    request.location = std::move(location);
    request.userName = options_.user;
    request.role = options_.role;
    request.password.Append(shared_.password.View());
    request.adjust = [adjust = options_.adjust] { return adjust; };
    request.identifyDatabase = shared_.sameDatabases != nullptr;
    request.reportSkipped = options_.ListsEveryTable();
    request.discover = options_.discover;
    request.stop = stop_.get_token();
    return request;
}

void CliFrontEnd::DatabaseIdentified(const std::string& identity)
{
    // Waiting for the databases before this one is no time of its own.
    const WatchdogPause pause(watchdog_);
    try {
        shared_.sameDatabases->Identify(index_, identity);
    } catch (const SameDatabase& same) {
        sameAs_ = same.First();
        stop_.request_stop();
    } catch (const RunInterrupted&) {
        // The run's stop is asked already.
        stop_.request_stop();
    }
}

bool CliFrontEnd::KeepWaitingForDatabase(const std::string& holder)
{
    // Told once: a wait that says nothing looks like a hang.
    if (!waitTold_) {
        waitTold_ = true;
        output_.Note(index_,
                     ShownName(shownLocation_) + ": waiting for " + holder + ", which is adjusting this database.");
    }
    return !(watchdog_ && watchdog_->Fired());
}

void CliFrontEnd::AdjustingWithoutLock(const std::string& reason)
{
    output_.Note(index_, "Warning: " + ShownName(shownLocation_) +
                             ": adjusting without taking turns with other runs: " + reason + ".");
}

void CliFrontEnd::ReadyToAdvance()
{
    // The row is written right after the turn is taken: a database behind
    // others must not hold the lock while it waits for them (one of them may
    // be this very database, given under a name not proven the same).
    const WatchdogPause pause(watchdog_);
    output_.WaitForTurn(index_);
}

bool CliFrontEnd::BeginLagging()
{
    // A generator is raised right after its row is told: the row must have
    // been written by then, so a database behind others waits for its turn.
    if (options_.adjust) {
        const WatchdogPause pause(watchdog_);
        output_.WaitForTurn(index_);
    }
    if (stop_.stop_requested())
        return false;
    ++rowCount_;
    return true;
}

void CliFrontEnd::TableDecided(const TableRow& row)
{
    const bool lagging = row.status == TableRow::Status::Lagging;
    if (lagging && !BeginLagging())
        return;
    const bool listed = lagging || options_.ListsEveryTable();
    ReportRow report = HeadOf(row);
    if (listed)
        output_.RowHead(index_, report);
    Finish(row, std::move(report), listed);
}

void CliFrontEnd::AdvanceSending(const TableRow& row)
{
    headWritten_ = BeginLagging();
    if (headWritten_)
        output_.RowHead(index_, HeadOf(row));
}

void CliFrontEnd::AdvanceDone(const TableRow& row)
{
    // Only an advance never sent ends without its head written.
    if (!std::exchange(headWritten_, false))
        return;
    ReportRow report = HeadOf(row);
    if (row.status == TableRow::Status::Lagging) {
        // Refused or never sent: the row stands as it was found, and the
        // scan ends with the error.
        report.room = RoomLeft(row.keyTypeMax, row.genValue, row.maxValue);
        output_.RowTail(index_, report);
        return;
    }
    Finish(row, std::move(report), true);
}

void CliFrontEnd::Finish(const TableRow& row, ReportRow report, bool listed)
{
    const std::optional<std::int64_t> room = RoomLeft(row.keyTypeMax, row.genAfter, row.maxValue);
    if (row.status == TableRow::Status::Set)
        report.genAfter = row.genAfter;
    if (row.status == TableRow::Status::Unconfirmed)
        report.reason = kUnconfirmedReason;
    report.room = room;
    if (listed)
        output_.RowTail(index_, report);
    if (row.status == TableRow::Status::Unconfirmed)
        output_.Note(index_, "Warning: " + ShownName(shownLocation_) + ": table " + ShownName(row.tableName) +
                                 ", generator " + ShownName(row.generatorName) + ": " + kUnconfirmedReason +
                                 "; run again to confirm it.");
    // A room is known only with the key type's largest value.
    if (room && PastHeadroom(*row.keyTypeMax, *room, options_.headroomPercent))
        output_.Note(index_, HeadroomWarning(shownLocation_, row.tableName, row.generatorName, *row.keyTypeMax, *room));
}

void CliFrontEnd::TableSkipped(const SkippedTable& skipped)
{
    ReportRow row;
    row.table = skipped.tableName;
    row.generator = skipped.generatorName;
    row.status = RowStatus::Skipped;
    row.reason = skipped.reason;
    if (options_.discover)
        row.source = skipped.source.empty() ? "SYNCTABLEID" : skipped.source;
    output_.RowHead(index_, row);
    output_.RowTail(index_, row);
}

void CliFrontEnd::PairsDisagree(const SourcesDisagree& d)
{
    output_.Note(index_, "Warning: " + ShownName(shownLocation_) + ": table " + ShownName(d.tableName) + ", key " +
                             ShownName(d.fieldName) + ": generator " + ShownName(d.generatorName) + " from " +
                             ShownName(d.source) + ", generator " + ShownName(d.otherGeneratorName) + " from " +
                             ShownName(d.otherSource) + "; both are checked.");
}

void CliFrontEnd::Progress(std::size_t checked, std::size_t total)
{
    output_.Progress(index_, checked, total);
}

} // namespace brenka::cli
