#pragma once
// A scan started from the window, run on a thread of its own so that the
// window keeps drawing and answering while the database is slow or silent.
//
// The settings and the labels' captions are read from the window when the
// scan starts, on the window's thread: the scan's thread never touches a
// widget. Rows and the end travel back as queued calls, run on the window's
// thread in the order they were made; the adjust choice and a stop travel
// the other way through atomics.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "scan/ScanRequest.h"
#include "scan/Watchdog.h"

class QObject;

namespace brenka {
class Connection;
class IScanFrontEnd;
class Transaction;
} // namespace brenka

namespace brenka::gui {

class WindowScan {
public:
    // Told on the window's thread when the scan has ended, with its error or
    // none; a scan ended by Stop ends with StoppedMessage.
    using EndHandler = std::function<void(std::exception_ptr error)>;

    // The text of the error that ends a stopped scan.
    static const char* const StoppedMessage;

    // Reads the settings from window and starts the scan. window is the
    // receiver's own front end: its ClearResults and AddResultRow, and
    // onEnd, run on the receiver's thread; a call still queued when the
    // receiver goes away is dropped. The window, the connection and the
    // transaction outlive the scan.
    WindowScan(QObject& receiver, IScanFrontEnd& window, Connection& connection, Transaction& transaction, bool adjust,
               EndHandler onEnd);
    // Stops the scan and waits for its thread.
    ~WindowScan();
    WindowScan(const WindowScan&) = delete;
    WindowScan& operator=(const WindowScan&) = delete;

    // The adjust choice the scan reads before each table's decision.
    void SetAdjust(bool adjust) noexcept;

    // Stops the scan: no further table is decided, the server is asked to
    // cancel the call in flight, and a connection that has not ended it
    // shortly after is broken off from this side. Returns at once.
    void Stop();

private:
    class RelayEvents;

    void Run() noexcept;

    QObject& receiver_;
    Connection& connection_;
    Transaction& transaction_;
    EndHandler onEnd_;
    std::atomic<bool> adjust_;
    std::atomic<bool> stopped_{false};
    ScanRequest request_;
    std::unique_ptr<RelayEvents> events_;
    Watchdog watchdog_;
    // Last: it starts once everything it uses is in place.
    std::thread thread_;
};

} // namespace brenka::gui
