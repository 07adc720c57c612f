/*
 * Joins a scan front end to the typed scan in two directions. RequestFrom copies the front end's
 * settings into a ScanRequest once, except the adjust decision, which stays a call back to the
 * front end. FrontEndEvents passes each scan event on as a front end call. A lagging row is added
 * as a result row either when it is decided and left as it is, or just before its advance is sent,
 * and its final result is shown only once the advance has changed its status.
 */
#include "scan/FrontEndEvents.h"

#include <string>

#include "misc/Wipe.h"

namespace brenka {

ScanRequest RequestFrom(IScanFrontEnd& frontEnd)
{
    ScanRequest request;
    request.location = frontEnd.DatabaseLocation();
    request.userName = frontEnd.UserName();
    {
        // The inner block ends the local copy of the password as soon as it has been appended.
        std::string password = frontEnd.Password();
        const WipeOnExit wipe(password);
        request.password.Append(password);
    }
    // The front end is captured by reference, so it must outlive the request; it is asked again
    // before each table.
    request.adjust = [&frontEnd] { return frontEnd.AdjustGenerators(); };
    request.captions = {frontEnd.PathCaption(), frontEnd.UserNameCaption(), frontEnd.PasswordCaption()};
    request.identifyDatabase = frontEnd.WantsDatabaseIdentity();
    request.reportSkipped = frontEnd.WantsSkippedTables();
    return request;
}

void FrontEndEvents::Started()
{
    frontEnd_.ClearResults();
}

void FrontEndEvents::DatabaseIdentified(const std::string& identity)
{
    frontEnd_.DatabaseIdentified(identity);
}

bool FrontEndEvents::KeepWaitingForDatabase(const std::string& holder)
{
    return frontEnd_.KeepWaitingForDatabase(holder);
}

void FrontEndEvents::TableSkipped(const SkippedTable& skipped)
{
    frontEnd_.TableSkipped(skipped);
}

void FrontEndEvents::TableDecided(const TableRow& row)
{
    // Only a lagging row that is not being adjusted arrives here as Lagging; one that is to be
    // raised gets its row from AdvanceSending instead.
    if (row.status == TableRow::Status::Lagging)
        AddRow(row);
    frontEnd_.TableResult(row);
}

void FrontEndEvents::AdvanceSending(const TableRow& row)
{
    AddRow(row);
}

void FrontEndEvents::AdvanceDone(const TableRow& row)
{
    // An advance refused or never sent leaves the row as it was added.
    if (row.status != TableRow::Status::Lagging)
        frontEnd_.TableResult(row);
}

void FrontEndEvents::Progress(std::size_t checked, std::size_t total)
{
    frontEnd_.TableChecked(checked, total);
}

void FrontEndEvents::AddRow(const TableRow& row)
{
    // A row with no highest key shows it as 0.
    frontEnd_.AddResultRow(row.tableName, row.generatorName, std::to_string(row.maxValue.value_or(0)),
                           std::to_string(row.genValue));
}

} // namespace brenka
