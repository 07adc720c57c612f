#pragma once
// The window's adapter to the scan, and the one place where the two meet: a
// scan started from the window, run on a thread of its own so that the
// window keeps drawing and answering while the database is slow or silent.
//
// The settings are read from the window, and checked against its labels'
// captions, when the scan starts, on the window's thread: the scan's thread
// never touches a widget. The lagging rows and the end travel back as queued
// calls, run on the window's thread in the order they were made; the adjust
// choice travels the other way through an atomic, and a stop through the
// request's stop token.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "scan/ScanRequest.h"
#include "scan/Watchdog.h"

class QObject;

namespace brenka {
class Connection;
class Transaction;
} // namespace brenka

namespace brenka::gui {

class TfrmMain;

class WindowScan {
public:
    // Told on the window's thread when the scan has ended, with its error or
    // none; a scan ended by Stop ends with StoppedMessage.
    using EndHandler = std::function<void(std::exception_ptr error)>;

    // The text of the error that ends a stopped scan.
    static const char* const StoppedMessage;

    // Reads the settings from the window and raises Exception naming every
    // blank one by its label's caption; otherwise starts the scan. The
    // window's ClearResults and AddResultRow, and onEnd, run on the window's
    // thread; a call still queued when the window goes away is dropped. The
    // window, the connection and the transaction outlive the scan.
    WindowScan(TfrmMain& window, Connection& connection, Transaction& transaction, EndHandler onEnd);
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

    TfrmMain& window_;
    Connection& connection_;
    Transaction& transaction_;
    EndHandler onEnd_;
    std::atomic<bool> adjust_;
    // Named in the error of a database the scan could not read without it.
    std::string discoverCaption_;
    std::stop_source stop_;
    ScanRequest request_;
    std::unique_ptr<RelayEvents> events_;
    Watchdog watchdog_;
    // Started last, once the settings passed and everything it uses is in
    // place.
    std::thread thread_;
};

} // namespace brenka::gui
