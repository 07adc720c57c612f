#pragma once
// An xcb connection on which no wait outlasts a deadline: the connect, the
// server's setup answer and every reply asked for.

#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "ibutils/DisplaySocket.h"

namespace brenka::x11 {

class BoundedXConnection {
public:
    // Connects to the display that DisplayName names (DISPLAY's syntax), with
    // the user's MIT-MAGIC-COOKIE-1 for it when there is one. Once Deadline
    // passes, the connection fails: a call that waits for the display then
    // returns at once with no reply, and so does every later one.
    BoundedXConnection(const std::string& DisplayName, Deadline Deadline);
    ~BoundedXConnection();
    BoundedXConnection(const BoundedXConnection&) = delete;
    BoundedXConnection& operator=(const BoundedXConnection&) = delete;

    // The connection; null when the display was not reached or did not
    // accept it in time.
    xcb_connection_t* Get() const noexcept;

private:
    class Watchdog;

    struct Disconnect {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    // Declared after the connection, so stopped before it is closed.
    std::unique_ptr<Watchdog> watchdog_;
};

} // namespace brenka::x11
