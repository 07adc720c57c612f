#pragma once
// The bound on one scan's connection: past it, a thread of its own breaks
// the connection off from this side (Connection::Cancel), so that a call
// waiting on a silent server fails at once. The bound is set when watching
// starts (brenka-cli's --timeout) or later, when the user stops the scan.
//
// The cancel reaches an open connection, and a bounded close under way
// (Connection::BoundClosing), which it gives up: a bound that passes while
// the connection is being opened takes effect as soon as it is open (the
// attach has its own bound).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace brenka {

class Connection;

class Watchdog {
public:
    // Starts watching at once, with no bound until StopSoon sets one.
    explicit Watchdog(Connection& connection);
    // Starts watching at once, with the bound this long from now.
    Watchdog(Connection& connection, std::chrono::milliseconds bound);
    // Stops watching.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Asks the server at once to cancel the call in flight, which leaves the
    // connection usable, and brings the bound forward to grace from now: a
    // server that has fallen silent never hears the request. Returns at once;
    // the watching thread does the talking.
    void StopSoon(std::chrono::milliseconds grace);

    // Stops and restarts the clock.
    void Pause();
    void Resume();

    // True once the connection was broken off for the bound.
    bool Fired() const;

private:
    void Watch();
    // Sends the request of StopSoon, without the lock.
    void AskServer(std::unique_lock<std::mutex>& lock);

    using Clock = std::chrono::steady_clock;

    Connection& connection_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> deadline_;
    Clock::time_point pausedAt_;
    bool paused_ = false;
    bool askServer_ = false;
    bool fired_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// Pauses a watchdog (when there is one) for the object's life.
class WatchdogPause {
public:
    explicit WatchdogPause(Watchdog* watchdog) : watchdog_(watchdog)
    {
        if (watchdog_)
            watchdog_->Pause();
    }
    ~WatchdogPause()
    {
        if (watchdog_)
            watchdog_->Resume();
    }
    WatchdogPause(const WatchdogPause&) = delete;
    WatchdogPause& operator=(const WatchdogPause&) = delete;

private:
    Watchdog* watchdog_;
};

} // namespace brenka
