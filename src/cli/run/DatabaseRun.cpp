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
#include "scan/ProductTable.h"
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

// How the database's run ended, from what it failed with (null: nothing):
// the end for the output, and the error text for stderr when there is one
// to show there.
struct Outcome {
    DatabaseEnd end;
    std::optional<std::string> shownError;
};

Outcome OutcomeOf(const RunShared& shared, const std::exception_ptr& failure, bool timedOut)
{
    Outcome outcome;
    DatabaseEnd& end = outcome.end;
    if (!failure) {
        end.complete = true;
        return outcome;
    }
    const std::string bound = std::to_string(shared.options.timeoutSeconds.value_or(0));
    try {
        std::rethrow_exception(failure);
    } catch (const OutputError& error) {
        // Shown once, at the end of the run.
        end.error = ErrorText(error);
        return outcome;
    } catch (const DatabaseBusy& error) {
        end.error =
            timedOut ? "Another adjusting run holds this database; gave up after " + bound + " s." : ErrorText(error);
    } catch (const MissingProductTable& error) {
        end.error =
            ErrorText(error) + " brenka-cli --discover finds the generators that feed its keys from the catalog.";
    } catch (const std::exception& error) {
        end.error = timedOut ? "Timed out after " + bound + " s." : ErrorText(error);
    }
    if (Interrupted(shared)) {
        // Whatever the interruption made the scan fail with; the run says
        // that it was interrupted once, at its end.
        end.error = RunInterrupted().what();
        return outcome;
    }
    outcome.shownError = end.error;
    return outcome;
}

} // namespace

DatabaseRunResult RunDatabase(const RunShared& shared, const std::string& location, const std::string& shownLocation,
                              std::size_t index)
{
    const SettledOnExit settled(shared.sameDatabases, index);
    OutputOrder& output = shared.output;
    DatabaseRunResult result;
    std::exception_ptr failure;
    bool timedOut = false;
    std::optional<std::size_t> sameAs;
    const double startTime = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto began = std::chrono::steady_clock::now();
    try {
        // The listing for interruption and the watchdog end before the
        // connection they reach.
        Connection connection;
        Transaction transaction(connection);
        const CancelOnInterrupt cancelOnInterrupt(shared.interruption, connection);
        std::optional<Watchdog> watchdog;
        if (const std::optional<unsigned> bound = shared.options.timeoutSeconds) {
            watchdog.emplace(connection, std::chrono::seconds(*bound));
            // The watchdog reaches only an open connection: the opening has
            // a bound of its own, from the same moment. The close is given
            // up when the watchdog breaks it off.
            connection.BoundOpening(std::chrono::seconds(*bound));
            connection.BoundClosing();
        }
        CliFrontEnd frontEnd(shared, shownLocation, index, watchdog ? &*watchdog : nullptr);
        ScanRequest request = frontEnd.Request(location);
        try {
            StopIfAsked(request);
            TScanner(request, frontEnd, connection, transaction).Run();
        } catch (...) {
            failure = std::current_exception();
        }
        timedOut = watchdog && watchdog->Fired();
        sameAs = frontEnd.SameAs();
        result.lagging = frontEnd.RowCount();
    } catch (...) {
        failure = std::current_exception();
    }

    Outcome outcome;
    if (sameAs) {
        // Scanned as the database given first; nothing of it here.
        outcome.end.complete = true;
        outcome.end.sameAs = shared.options.databases.at(*sameAs);
        // Written with the end, which never raises: the output's own failure
        // is reported once, at the run's end.
        outcome.shownError = "the same database as " + ShownName(*outcome.end.sameAs) + "; not scanned again.";
    } else {
        outcome = OutcomeOf(shared, failure, timedOut);
    }
    outcome.end.startTime = startTime;
    outcome.end.durationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    result.failed = !outcome.end.complete;
    output.End(index, outcome.end, outcome.shownError);
    return result;
}

} // namespace brenka::cli
