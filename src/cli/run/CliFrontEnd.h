#pragma once
// The scan's front end for one database of a brenka-cli run: settings from
// the command line and the environment, rows and warnings to the run's
// output in the order of the databases, progress when stderr is a terminal.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

class CliFrontEnd : public ScanEvents {
public:
    // `shownLocation` names the database in warnings, as it was given. The
    // watchdog, when there is one, is paused while the front end waits for
    // its turn on the output or for the databases given before it to be
    // identified.
    CliFrontEnd(const RunShared& shared, std::string shownLocation, std::size_t index, Watchdog* watchdog);

    // The scan of the database at `location`, with the run's settings.
    ScanRequest Request(std::string location) const;

    void Started() override { rowCount_ = 0; }
    // Raises SameDatabase for a database given before.
    void DatabaseIdentified(const std::string& identity) override;
    // Within the bound, until interrupted; says once on stderr what it
    // waits for.
    bool KeepWaitingForDatabase(const std::string& holder) override;
    // A warning on stderr.
    void AdjustingWithoutLock(const std::string& reason) override;
    void TableSkipped(const SkippedTable& skipped) override;
    void TableDecided(const TableRow& row) override;
    void AdvanceSending(const TableRow& row) override;
    void AdvanceDone(const TableRow& row) override;
    void Progress(std::size_t checked, std::size_t total) override;

    // Lagging generators listed.
    std::size_t RowCount() const noexcept { return rowCount_; }

private:
    // Before a lagging row is written: its turn on the output when its
    // generator may be raised, and nothing new once the run is interrupted.
    void BeginLagging();
    // The row's tail when it is listed, and the warnings it calls for.
    void Finish(const TableRow& row, ReportRow report, bool listed);

    const RunShared& shared_;
    const CliSettings& settings_;
    std::string shownLocation_;
    OutputOrder& output_;
    std::size_t index_;
    Watchdog* watchdog_;
    std::size_t rowCount_ = 0;
    bool waitTold_ = false;
};

} // namespace brenka::cli
