#include "cli/run/DatabaseRun.h"

#include <chrono>
#include <exception>

#include "cli/run/Interruption.h"
#include "cli/output/OutputFile.h"
#include "cli/run/SameDatabases.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "scan/AdjusterLock.h"
#include "scan/ErrorText.h"
#include "scan/NameText.h"
#include "scan/Scanner.h"
#include "scan/Watchdog.h"

namespace brenka::cli {

namespace {

// Tells the run's other databases that this one's identity is settled,
// however its run ends.
class SettledOnExit {
public:
    SettledOnExit(SameDatabases* same, std::size_t index) : same_(same), index_(index) {}
    ~SettledOnExit()
    {
        if (same_)
            same_->Ended(index_);
    }
    SettledOnExit(const SettledOnExit&) = delete;
    SettledOnExit& operator=(const SettledOnExit&) = delete;

private:
    SameDatabases* same_;
    std::size_t index_;
};

} // namespace

DatabaseRunResult RunDatabase(const RunShared& shared, const std::string& location, const std::string& shownLocation,
                              std::size_t index)
{
    const SettledOnExit settled(shared.sameDatabases, index);
    OutputOrder& output = shared.output;
    const auto interrupted = [&] { return shared.interruption && shared.interruption->Interrupted(); };
    DatabaseRunResult result;
    DatabaseEnd end;
    std::optional<std::string> shownError;
    end.startTime = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto began = std::chrono::steady_clock::now();
    try {
        // The listing for interruption and the watchdog end before the
        // connection they reach.
        Connection connection;
        Transaction transaction(connection);
        const CancelOnInterrupt cancelOnInterrupt(shared.interruption, connection);
        std::optional<Watchdog> watchdog;
        if (shared.timeout) {
            watchdog.emplace(connection, *shared.timeout);
            // The watchdog reaches only an open connection: the opening has
            // a bound of its own, from the same moment.
            connection.BoundOpening(*shared.timeout);
        }
        CliFrontEnd frontEnd(shared, shownLocation, index, watchdog ? &*watchdog : nullptr);
        ScanRequest request = frontEnd.Request(location);
        try {
            if (interrupted())
                throw RunInterrupted();
            TScanner(request, frontEnd, connection, transaction).Run();
            end.complete = true;
        } catch (const OutputError&) {
            throw;
        } catch (const SameDatabase& same) {
            // Scanned as the database given first; nothing of it here.
            end.complete = true;
            end.sameAs = shared.databases.at(same.First());
            output.Note(index, ShownName(shownLocation) + ": the same database as " + ShownName(*end.sameAs) +
                                   "; not scanned again.");
        } catch (const std::exception& error) {
            if (interrupted()) {
                end.error = RunInterrupted().what();
            } else if (dynamic_cast<const DatabaseBusy*>(&error) && watchdog && watchdog->Fired()) {
                end.error = "Another adjusting run holds this database; gave up after " +
                            std::to_string(shared.timeout->count()) + " s.";
                shownError = end.error;
            } else {
                end.error = watchdog && watchdog->Fired()
                                ? "Timed out after " + std::to_string(shared.timeout->count()) + " s."
                                : ErrorText(error);
                shownError = end.error;
            }
        }
        result.lagging = frontEnd.RowCount();
    } catch (const OutputError& error) {
        // Shown once, at the end of the run.
        end.error = ErrorText(error);
        shownError.reset();
    } catch (const RunInterrupted& error) {
        // The database's output was ended for it.
        end.error = error.what();
        shownError.reset();
    } catch (const std::exception& error) {
        // The output's own error in another form, after it failed.
        if (!output.OutputFailure()) {
            end.error = ErrorText(error);
            shownError = end.error;
        }
    }
    result.failed = !end.complete;
    end.durationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    output.End(index, end, shownError);
    return result;
}

} // namespace brenka::cli
