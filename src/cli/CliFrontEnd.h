#pragma once
// The scan's front end for one database of a brenka-cli run: settings from
// the command line and the environment, rows and warnings to the run's
// output in the order of the databases, progress when stderr is a terminal.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/OutputOrder.h"
#include "cli/RowPrinter.h"
#include "cli/SecretText.h"
#include "scan/ScanFrontEnd.h"

namespace brenka {
class Watchdog;
}

namespace brenka::cli {

class Interruption;
class SameDatabases;

struct CliSettings {
    std::string userName;
    const SecretText* password = nullptr;
    bool adjust = false;
    // Every table checked and every product table row skipped is listed.
    bool all = false;
    double headroomPercent = 90;
};

// What the databases of one run share.
struct RunShared {
    const CliSettings& settings;
    // The databases as given, in order.
    const std::vector<std::string>& databases;
    OutputOrder& output;
    // The bound on each database's scan, when one is given.
    std::optional<std::chrono::seconds> timeout;
    // With more than one database: which of them are one and the same.
    SameDatabases* sameDatabases = nullptr;
    // SIGINT and SIGTERM, when they are watched.
    Interruption* interruption = nullptr;
};

class CliFrontEnd : public IScanFrontEnd {
public:
    // `location` is the one to connect to; `shownLocation` names the
    // database in warnings, as it was given. The watchdog, when there is
    // one, is paused while the front end waits for its turn on the output
    // or for the databases given before it to be identified.
    CliFrontEnd(const RunShared& shared, std::string location, std::string shownLocation, std::size_t index,
                Watchdog* watchdog);

    std::string DatabaseLocation() const override { return location_; }
    std::string UserName() const override { return settings_.userName; }
    std::string Password() const override { return std::string(settings_.password->View()); }

    // The captions of the window's labels, so that errors read the same.
    std::string PathCaption() const override { return "DB Path"; }
    std::string UserNameCaption() const override { return "Username"; }
    std::string PasswordCaption() const override { return "Password"; }

    bool AdjustGenerators() const override { return settings_.adjust; }

    void ClearResults() override { rowCount_ = 0; }
    void AddResultRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                      const std::string& genValue) override;
    void TableChecked(std::size_t checked, std::size_t total) override;
    void TableResult(const TableOutcome& outcome) override;
    bool WantsSkippedTables() const override { return settings_.all; }
    void TableSkipped(const SkippedTable& skipped) override;
    bool WantsDatabaseIdentity() const override { return shared_.sameDatabases != nullptr; }
    // Raises SameDatabase for a database given before.
    void DatabaseIdentified(const std::string& identity) override;
    // Within the bound, until interrupted.
    bool KeepWaitingForDatabase() override;

    // Lagging generators listed.
    std::size_t RowCount() const noexcept { return rowCount_; }
    // Completes a row whose generator's adjustment failed, as lagging.
    void CloseOpenRow();

private:
    const RunShared& shared_;
    const CliSettings& settings_;
    std::string location_;
    std::string shownLocation_;
    OutputOrder& output_;
    std::size_t index_;
    Watchdog* watchdog_;
    // A lagging row whose head is written and whose tail is to come.
    std::optional<ReportRow> openRow_;
    std::size_t rowCount_ = 0;
};

} // namespace brenka::cli
