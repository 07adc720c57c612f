#pragma once
// One database connection, configured by "Name=Value" parameter lines or
// by typed settings.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/ConnectSettings.h"

namespace brenka {

struct OpeningBound {
    std::chrono::steady_clock::time_point deadline;
    // For the message.
    long long shownSeconds = 0;
};

class Connection {
public:
    Connection();
    // Detaches when open.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only the driver "IB" is known; opening with another raises ClientError.
    std::string DriverName;
    // There is no login dialog: LoginPrompt on is refused when opening.
    bool LoginPrompt = false;
    // "Name=Value" lines. Read when opening: Database, Server, User_Name,
    // Password, RoleName, SQLDialect, DriverID (names compare without case;
    // a value runs from the first "=" to the end of its line).
    std::vector<std::string> Params;

    bool Connected() const noexcept;
    // On: attaches ("server:database", or the database alone when Server is
    // empty). Off: detaches; closing a closed connection does nothing. A
    // failed detach still leaves the connection closed, and is raised.
    void SetConnected(bool on);
    void Open() { SetConnected(true); }
    // Made from the settings in one step: the driver (when they name one),
    // no login prompt and the parameter lines (the password's left empty)
    // set from them, then attached with the settings as given. Does nothing
    // when open.
    void Open(const ConnectSettings& settings);
    void Close() { SetConnected(false); }

    // Breaks the connection off from this side (fb_cancel_abort), so that a
    // call waiting on the server, in another thread, fails at once; for a
    // watchdog when the server falls silent. The connection is unusable
    // afterwards: close it. A bounded close under way (BoundClosing) is given
    // up instead. Safe to call from another thread; does nothing when closed.
    void Cancel();
    // Whether Cancel has anything to break off: the connection is open, or
    // a bounded close is under way.
    bool CanBreakOff() const noexcept;

    // Asks the server to cancel the call in flight (fb_cancel_raise): that
    // call, in another thread, fails with the server's own error and the
    // connection stays usable. Only a server that still answers hears it;
    // with no call in flight it raises the server's "nothing to cancel".
    // Safe to call from another thread; does nothing when closed.
    void CancelOperation();

    // Asks the server whether the connection still stands; raises the
    // client library's error when it does not. For a caller that doubts
    // an error it was given is the connection's own: after a lost
    // connection, the client may give a deferred statement's earlier error
    // in place of the network's.
    void Ping();

    // Bounds every later opening: past bound from now, Open gives up waiting
    // and raises ClientError ("The server did not answer within N s."),
    // whatever point the attach has reached. The attach itself cannot be
    // cancelled: it goes on, on a thread of its own, and is let go there.
    void BoundOpening(std::chrono::seconds bound);
    // Makes every later close one that Cancel can give up: the detach runs
    // on a thread of its own, and Close waits for it only until Cancel; one
    // given up is let go there, and Close raises ClientError. A close after
    // Cancel broke the connection off does not wait for the server at all.
    void BoundClosing();
    // True once an opening or a close was given up in this process while its
    // call still ran: the client library must then not be shut down, and the
    // process should end without it (std::_Exit) once its output is done.
    static bool CallsLeftRunning() noexcept;

private:
    void Attach(const ConnectSettings& settings);
    void Detach();

    std::optional<OpeningBound> openingBound_;

    struct Impl;
    friend struct ConnectionAccess;
    std::unique_ptr<Impl> impl_;
};

// The value of the first line of params named name, or "" when none.
std::string ParamValue(const std::vector<std::string>& params, const std::string& name);

} // namespace brenka
