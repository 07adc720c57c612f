#pragma once
// SIGINT and SIGTERM for a brenka-cli run, taken by a thread of its own
// instead of a handler: the signals are blocked in every thread (threads
// started later inherit the mask) and read from a signalfd, so that the
// thread may do what a handler may not. The first signal interrupts the run:
// the scans are asked to stop (through their requests' stop token), every
// connection in use is broken off (Connection::Cancel), so that the call in
// flight fails at once, and whoever waits is woken. A second signal ends the
// run at once: the wait for scans that cannot be broken off (a connection
// still opening) is cut short, and the program ends as soon as its output is
// finished, so that a json document stays whole. Should the output itself
// not finish within a second (a reader that stopped reading), or a third
// signal come, the program ends there.

#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

#include "db/Errors.h"

namespace brenka {
class Connection;
}

namespace brenka::cli {

// Blocks SIGINT and SIGTERM in the calling thread, from the program's first
// instant: one that comes before the Interruption watches waits for it,
// which reads it then. Raises Exception.
void BlockInterruptions();
// The SIGINT or SIGTERM that came while no Interruption watched yet; 0 for
// none, or once one has watched (it took them).
int UnwatchedInterruption();

// A run that stopped because it was interrupted.
class RunInterrupted : public Exception {
public:
    RunInterrupted() : Exception("Interrupted.") {}
};

class Interruption {
public:
    // Blocks the signals in the calling thread and starts watching for them;
    // made before any other thread starts.
    Interruption();
    // Stops watching; the signals stay blocked.
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The signal that interrupted the run; 0 while none has.
    int Signal() const;
    bool Interrupted() const { return Signal() != 0; }
    // A second signal came: nothing more is waited for.
    bool Hurried() const;
    // The exit status for the signal: 128 plus its number.
    int ExitStatus() const { return 128 + Signal(); }

    // Asked to stop once the run is interrupted, before Interrupted() says
    // so.
    std::stop_token StopToken() const { return stop_.get_token(); }

    // Called on the watcher's thread when the run is interrupted (at once
    // when it already is), and again when a second signal hurries it: for
    // waits that are to end then.
    void OnInterrupt(std::function<void()> wake);

private:
    friend class CancelOnInterrupt;
    void Watch();
    void Interrupt(int signal);
    void Hurry();
    // Breaks off every listed connection that is open and not yet broken
    // off: one may still have been opening when the signal came.
    void CancelConnections();

    std::stop_source stop_;
    mutable std::mutex mutex_;
    int signal_ = 0;
    bool hurried_ = false;
    std::set<Connection*> connections_;
    std::set<Connection*> cancelled_;
    std::vector<std::function<void()>> wakes_;
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

// Keeps a connection listed for breaking off on interruption, for the
// object's life.
class CancelOnInterrupt {
public:
    CancelOnInterrupt(Interruption* interruption, Connection& connection);
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

private:
    Interruption* interruption_;
    Connection& connection_;
};

} // namespace brenka::cli
