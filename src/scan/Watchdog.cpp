#include "scan/Watchdog.h"

#include <exception>

#include "db/Connection.h"

namespace brenka {

namespace {
// How often the bound, once passed, looks again for a connection to break
// off: it may still be opening.
constexpr std::chrono::milliseconds kRetry{50};
} // namespace

Watchdog::Watchdog(Connection& connection) : connection_(connection), thread_([this] { Watch(); }) {}

Watchdog::Watchdog(Connection& connection, std::chrono::milliseconds bound)
    : connection_(connection), deadline_(Clock::now() + bound), thread_([this] { Watch(); })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::StopSoon(std::chrono::milliseconds grace)
{
    {
        const std::lock_guard lock(mutex_);
        askServer_ = true;
        const Clock::time_point soon = Clock::now() + grace;
        if (!deadline_ || soon < *deadline_)
            deadline_ = soon;
    }
    changed_.notify_all();
}

void Watchdog::Pause()
{
    const std::lock_guard lock(mutex_);
    if (!paused_) {
        paused_ = true;
        pausedAt_ = Clock::now();
    }
}

void Watchdog::Resume()
{
    {
        const std::lock_guard lock(mutex_);
        if (!paused_)
            return;
        paused_ = false;
        if (deadline_)
            *deadline_ += Clock::now() - pausedAt_;
    }
    changed_.notify_all();
}

bool Watchdog::Fired() const
{
    const std::lock_guard lock(mutex_);
    return fired_;
}

void Watchdog::AskServer(std::unique_lock<std::mutex>& lock)
{
    askServer_ = false;
    // Sending may wait on the network: StopSoon must not wait for it.
    lock.unlock();
    try {
        connection_.CancelOperation();
    } catch (const std::exception&) {
        // The connection broke or closed meanwhile, or the server refused:
        // the break-off at the bound ends the call all the same.
    }
    lock.lock();
}

void Watchdog::Watch()
{
    std::unique_lock lock(mutex_);
    while (!stop_ && !fired_) {
        if (askServer_ && connection_.Connected()) {
            AskServer(lock);
            continue;
        }
        if (paused_ || !deadline_) {
            changed_.wait(lock);
            continue;
        }
        if (Clock::now() < *deadline_) {
            changed_.wait_until(lock, *deadline_);
            continue;
        }
        if (connection_.CanBreakOff()) {
            try {
                connection_.Cancel();
                fired_ = true;
            } catch (const std::exception&) {
                // The connection broke or closed meanwhile: the scan fails or
                // ends on its own; as long as it runs, try again.
            }
        }
        if (!fired_)
            changed_.wait_for(lock, kRetry);
    }
}

} // namespace brenka
