#pragma once
// The bound on one database's scan: past it, a thread of its own breaks the
// connection off from this side (Connection::Cancel), so that a call waiting
// on a silent server fails at once. Time spent waiting for the output's turn
// does not count.
//
// The cancel reaches only an open connection: a bound that passes while the
// connection is being opened takes effect as soon as it is open (the attach
// has its own bound of 15 s).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brenka {
class Connection;
}

namespace brenka::cli {

class Watchdog {
public:
    // Starts watching at once.
    Watchdog(Connection& connection, std::chrono::seconds bound);
    // Stops watching.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Stops and restarts the clock.
    void Pause();
    void Resume();

    // True once the connection was broken off for the bound.
    bool Fired() const;

private:
    void Watch();

    using Clock = std::chrono::steady_clock;

    Connection& connection_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point deadline_;
    Clock::time_point pausedAt_;
    bool paused_ = false;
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

} // namespace brenka::cli
