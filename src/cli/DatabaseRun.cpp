/*
 * Runs one database's scan over a connection and transaction of its own, optionally under a
 * Watchdog, and then reports how it ended to the OutputOrder through End.
 */
#include "cli/DatabaseRun.h"

#include <exception>

#include "cli/OutputFile.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "scan/ErrorText.h"
#include "scan/Scanner.h"
#include "scan/Watchdog.h"

namespace brenka::cli {

DatabaseRunResult RunDatabase(const CliSettings& settings, const std::string& location,
                              const std::string& shownLocation, std::size_t index, OutputOrder& output,
                              std::optional<std::chrono::seconds> timeout)
{
    DatabaseRunResult result;
    DatabaseEnd end;
    std::optional<std::string> shownError;
    try {
        // The watchdog goes before the connection it watches.
        Connection connection;
        Transaction transaction(connection);
        // Declared after the connection and transaction, so it is destroyed before them and its
        // thread is joined while the connection still exists.
        std::optional<Watchdog> watchdog;
        if (timeout)
            watchdog.emplace(connection, *timeout);
        CliFrontEnd frontEnd(settings, location, shownLocation, output, index, watchdog ? &*watchdog : nullptr);
        try {
            TScanner(frontEnd, connection, transaction).Run();
            end.complete = true;
        } catch (const OutputError&) {
            throw;
        } catch (const std::exception& error) {
            // A fired watchdog explains whatever error its cancel caused: with a 30 s timeout, the
            // text is "Timed out after 30 s." instead of the connection's message.
            end.error = watchdog && watchdog->Fired() ? "Timed out after " + std::to_string(timeout->count()) + " s."
                                                      : ErrorText(error);
            shownError = end.error;
        }
        result.lagging = frontEnd.RowCount();
        frontEnd.CloseOpenRow();
    } catch (const OutputError& error) {
        // Shown once, at the end of the run.
        end.error = ErrorText(error);
        shownError.reset();
    } catch (const std::exception& error) {
        // The output's own error in another form, after it failed.
        if (!output.OutputFailure()) {
            end.error = ErrorText(error);
            shownError = end.error;
        }
    }
    // Timeouts, scan errors and output errors all mark the database as failed; only a scan that
    // ran to its end does not.
    result.failed = !end.complete;
    output.End(index, end, shownError);
    return result;
}

} // namespace brenka::cli
