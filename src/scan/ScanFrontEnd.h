#pragma once
// The window's view of a scan: the settings as typed, the labels that name
// them, the adjust choice and the result list, with rows as text. TScanner
// turns it into a request and the scan's events into its calls; every read
// gives the current value; nothing is cached.

#include <cstddef>
#include <string>

#include "scan/ScanEvents.h"

namespace brenka {

// The typed row under the name this interface gives it.
using TableOutcome = TableRow;

class IScanFrontEnd {
public:
    virtual ~IScanFrontEnd() = default;

    // The settings as typed (UTF-8), untrimmed.
    virtual std::string DatabaseLocation() const = 0;
    virtual std::string UserName() const = 0;
    virtual std::string Password() const = 0;

    // The captions of the labels that name the three settings.
    virtual std::string PathCaption() const = 0;
    virtual std::string UserNameCaption() const = 0;
    virtual std::string PasswordCaption() const = 0;

    // Whether lagging generators are to be set; read before each table.
    virtual bool AdjustGenerators() const = 0;

    // Removes every result row.
    virtual void ClearResults() = 0;
    // Appends a result row: the table name, then the generator name (as
    // TableOutcome names them, not yet escaped for showing), the highest
    // key and the generator's value, both numbers in decimal.
    virtual void AddResultRow(const std::string& tableName, const std::string& generatorName,
                              const std::string& maxValue, const std::string& genValue) = 0;

    // Told after each table's check; `checked` of `total` are done.
    virtual void TableChecked(std::size_t /*checked*/, std::size_t /*total*/) {}

    // Told of every table checked, in order, after its decision (and its
    // adjustment, when one was made).
    virtual void TableResult(const TableOutcome& /*outcome*/) {}

    // Whether the run is to learn which database it reached (see
    // DatabaseIdentified).
    virtual bool WantsDatabaseIdentity() const { return false; }
    // Told once, right after the connection opened, when wanted: the
    // database's identity as the server gives it, the same for every name
    // of one database. Raising ends the run there, before any check.
    virtual void DatabaseIdentified(const std::string& /*identity*/) {}

    // Asked every 100 ms while another adjusting run holds the database (on
    // this machine) that this one is about to adjust, `holder` naming it:
    // whether to go on waiting for it. Without waiting, the run ends with
    // DatabaseBusy, whose message names the holder.
    virtual bool KeepWaitingForDatabase(const std::string& /*holder*/) { return false; }

    // Whether the product table rows that lead to no check are wanted; when
    // they are, each is told to TableSkipped before the first check.
    virtual bool WantsSkippedTables() const { return false; }
    virtual void TableSkipped(const SkippedTable& /*skipped*/) {}
};

} // namespace brenka
