#pragma once
// What a scan is asked to do: which database, as whom, whether to raise the
// lagging generators it finds, what to tell besides the rows, and when to
// stop.

#include <functional>
#include <stop_token>
#include <string>

#include "db/Errors.h"
#include "misc/SecretText.h"

namespace brenka {

struct ScanRequest {
    // As typed (UTF-8), untrimmed.
    std::string location;
    std::string userName;
    // The SQL role the connection asks for; none when empty.
    std::string role = "KELDA_USER";
    // Wiped when the request goes away; the scan wipes every copy it makes
    // once the connection has opened or failed to.
    SecretText password;
    // The adjust decision, asked before each table's decision; no when unset.
    std::function<bool()> adjust;
    // Whether the scan tells the database's identity (DatabaseIdentified)
    // and the product table rows that lead to no check (TableSkipped).
    bool identifyDatabase = false;
    bool reportSkipped = false;
    // Whether the pairs the catalog itself shows (identity columns, keys fed
    // by triggers) are checked too, and every row tells its source.
    bool discover = false;
    // Once a stop is asked, the scan decides no further table, sends no
    // further advance and ends with ScanStopped. A call already on its way to
    // the server is not interrupted by this: the front end cancels it on the
    // connection (Watchdog, Connection::Cancel).
    std::stop_token stop;

    bool Adjust() const { return adjust && adjust(); }
};

// The error a scan ends with when its request's stop was asked.
class ScanStopped : public Exception {
public:
    ScanStopped() : Exception("The scan was stopped.") {}
};

// Raises ScanStopped once the request's stop was asked.
inline void StopIfAsked(const ScanRequest& request)
{
    if (request.stop.stop_requested())
        throw ScanStopped();
}

} // namespace brenka
