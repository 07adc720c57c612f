#include "cli/Watchdog.h"

#include "db/Connection.h"

namespace brenka::cli {

namespace {
// How often the bound, once passed, looks again for a connection to break
// off: it may still be opening.
constexpr std::chrono::milliseconds kRetry{50};
} // namespace

Watchdog::Watchdog(Connection& connection, std::chrono::seconds bound)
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
        deadline_ += Clock::now() - pausedAt_;
    }
    changed_.notify_all();
}

bool Watchdog::Fired() const
{
    const std::lock_guard lock(mutex_);
    return fired_;
}

void Watchdog::Watch()
{
    std::unique_lock lock(mutex_);
    while (!stop_ && !fired_) {
        if (paused_) {
            changed_.wait(lock);
            continue;
        }
        if (Clock::now() < deadline_) {
            changed_.wait_until(lock, deadline_);
            continue;
        }
        if (connection_.Connected()) {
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

} // namespace brenka::cli
