#pragma once
// The scan's front end for one database of a brenka-cli run: settings from
// the command line and the environment, rows and warnings to the run's
// output in the order of the databases, progress when stderr is a terminal.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "cli/input/CliOptions.h"
#include "cli/run/OutputOrder.h"
#include "cli/output/RowPrinter.h"
#include "misc/SecretText.h"
#include "scan/ScanEvents.h"
#include "scan/ScanRequest.h"

namespace brenka {
class Watchdog;
}

namespace brenka::cli {

class Interruption;
class SameDatabases;

// What the databases of one run share.
struct RunShared {
    // The run's options, its user name settled.
    const CliOptions& options;
    const SecretText& password;
    OutputOrder& output;
    // With more than one database: which of them are one and the same.
    SameDatabases* sameDatabases = nullptr;
    // SIGINT and SIGTERM, when they are watched.
    Interruption* interruption = nullptr;
};

// Whether the run was interrupted.
bool Interrupted(const RunShared& shared);

class CliFrontEnd : public ScanEvents {
public:
    // `shownLocation` names the database in warnings, as it was given. The
    // watchdog, when there is one, is paused while the front end waits for
    // its turn on the output or for the databases given before it to be
    // identified.
    CliFrontEnd(const RunShared& shared, std::string shownLocation, std::size_t index, Watchdog* watchdog);

    // The scan of the database at `location`, with the run's settings; it
    // stops when the run is interrupted or the database is one given
    // before.
    ScanRequest Request(std::string location) const;

    void Started() override { rowCount_ = 0; }
    // Stops the scan of a database given before (SameAs tells which).
    void DatabaseIdentified(const std::string& identity) override;
    // Within the bound; says once on stderr what it waits for.
    bool KeepWaitingForDatabase(const std::string& holder) override;
    // A warning on stderr.
    void AdjustingWithoutLock(const std::string& reason) override;
    void ReadyToAdvance() override;
    void TableSkipped(const SkippedTable& skipped) override;
    void PairsDisagree(const SourcesDisagree& disagreement) override;
    void TableDecided(const TableRow& row) override;
    void AdvanceSending(const TableRow& row) override;
    void AdvanceDone(const TableRow& row) override;
    void Progress(std::size_t checked, std::size_t total) override;

    // Lagging generators listed.
    std::size_t RowCount() const noexcept { return rowCount_; }
    // The index of the database given before that this one is, once found.
    std::optional<std::size_t> SameAs() const noexcept { return sameAs_; }

private:
    // Before a lagging row is written: its turn on the output when its
    // generator may be raised. False once the scan is to stop: nothing new
    // is written then, and the scan stops before it changes anything.
    bool BeginLagging();
    // The row's tail when it is listed, and the warnings it calls for.
    void Finish(const TableRow& row, ReportRow report, bool listed);

    const RunShared& shared_;
    const CliOptions& options_;
    std::string shownLocation_;
    OutputOrder& output_;
    std::size_t index_;
    Watchdog* watchdog_;
    std::size_t rowCount_ = 0;
    // This database's stop, asked when the run's is.
    std::stop_source stop_;
    std::optional<std::stop_callback<std::function<void()>>> runStop_;
    std::optional<std::size_t> sameAs_;
    // The head of the lagging row being advanced was written.
    bool headWritten_ = false;
    bool waitTold_ = false;
};

} // namespace brenka::cli
