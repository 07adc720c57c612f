/*
 * Turns SIGINT and SIGTERM into a run-wide interruption. The signals are blocked and a watcher
 * thread polls a signalfd alongside an eventfd, which the destructor writes to so the thread
 * stops. The first signal sets the stop token, records the signal, breaks off listed connections
 * and calls the wakes. A second signal hurries the run; a third, or a hurried run that lasts past
 * its second, ends the process. CancelOnInterrupt lists and unlists connections under the
 * Interruption's mutex, so CancelConnections only reaches connections still listed.
 */
#include "cli/run/Interruption.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "db/Connection.h"

namespace brenka::cli {

namespace {

// How often, once interrupted, the watcher looks for a connection that has
// opened since: the attach itself cannot be broken off.
constexpr int kRetryMilliseconds = 50;
// How long, after a second signal, the program has to finish its output.
constexpr auto kHurriedEnd = std::chrono::seconds(1);

sigset_t WatchedSignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGINT);
    ::sigaddset(&set, SIGTERM);
    return set;
}

// Set once an Interruption reads the signals.
std::atomic<bool> gWatched{false};

// Only write and _Exit are used: no destructors run and no streams are flushed. The status is 128
// plus the signal, e.g. SIGINT gives 130.
[[noreturn]] void EndAtOnce(int signal)
{
    static const char kText[] = "brenka-cli: Interrupted.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    std::_Exit(128 + signal);
}

} // namespace

void BlockInterruptions()
{
    const sigset_t set = WatchedSignals();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
        throw Exception(std::string("Cannot block the signals: ") + std::strerror(error) + ".");
}

int UnwatchedInterruption()
{
    sigset_t pending;
    // Once an Interruption watches, its signalfd has taken the signals, so 0 is returned. A
    // failing sigpending also gives 0.
    if (gWatched || ::sigpending(&pending) != 0)
        return 0;
    for (const int signal : {SIGINT, SIGTERM})
        if (::sigismember(&pending, signal) == 1)
            return signal;
    return 0;
}

Interruption::Interruption()
{
    const sigset_t set = WatchedSignals();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
        throw Exception(std::string("Cannot block the signals: ") + std::strerror(error) + ".");
    // A signalfd only receives signals that are blocked, hence the mask set just above.
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0) {
        const int error = errno;
        if (signalFd_ >= 0)
            ::close(signalFd_);
        if (stopFd_ >= 0)
            ::close(stopFd_);
        throw Exception(std::string("Cannot watch for signals: ") + std::strerror(error) + ".");
    }
    thread_ = std::thread([this] { Watch(); });
    gWatched = true;
}

Interruption::~Interruption()
{
    const std::uint64_t one = 1;
    // Makes stopFd_ readable so that the watcher's poll returns and Watch ends; only then can join
    // return.
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(signalFd_);
    ::close(stopFd_);
}

int Interruption::Signal() const
{
    const std::lock_guard lock(mutex_);
    return signal_;
}

bool Interruption::Hurried() const
{
    const std::lock_guard lock(mutex_);
    return hurried_;
}

void Interruption::OnInterrupt(std::function<void()> wake)
{
    std::unique_lock lock(mutex_);
    // Kept even when already interrupted, so that a later Hurry calls it again.
    wakes_.push_back(wake);
    if (signal_ == 0)
        return;
    // Called outside the lock: a wake that calls Signal or Hurried would otherwise deadlock on the
    // non-recursive mutex.
    lock.unlock();
    wake();
}

void Interruption::Watch()
{
    std::chrono::steady_clock::time_point hurriedAt;
    for (;;) {
        pollfd watch[] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // Once interrupted, the poll times out every 50 ms so that CancelConnections retries
        // connections that became breakable since; before that it waits with no limit.
        const int ready = ::poll(watch, 2, Interrupted() ? kRetryMilliseconds : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (watch[1].revents & POLLIN)
            return;
        if (watch[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                const int signal = static_cast<int>(info.ssi_signo);
                // A signal after the hurry ends the program at once, with the status of the first
                // signal.
                if (Hurried())
                    EndAtOnce(Signal());
                if (Interrupted()) {
                    hurriedAt = std::chrono::steady_clock::now();
                    Hurry();
                } else {
                    Interrupt(signal);
                }
            }
        }
        // hurriedAt is set in this thread just before Hurry, so it is always valid when Hurried()
        // is true here.
        if (Hurried() && std::chrono::steady_clock::now() - hurriedAt > kHurriedEnd)
            EndAtOnce(Signal());
        if (Interrupted())
            CancelConnections();
    }
}

void Interruption::Hurry()
{
    std::vector<std::function<void()>> wakes;
    {
        const std::lock_guard lock(mutex_);
        hurried_ = true;
        // Copied under the lock and called outside it, for the same reason as in OnInterrupt.
        wakes = wakes_;
    }
    for (const auto& wake : wakes)
        wake();
}

void Interruption::Interrupt(int signal)
{
    // Asked first: whoever sees the run interrupted sees the scans stopping.
    stop_.request_stop();
    std::vector<std::function<void()>> wakes;
    {
        const std::lock_guard lock(mutex_);
        signal_ = signal;
        wakes = wakes_;
    }
    CancelConnections();
    for (const auto& wake : wakes)
        wake();
}

void Interruption::CancelConnections()
{
    const std::lock_guard lock(mutex_);
    for (Connection* connection : connections_) {
        // cancelled_ keeps a connection from being broken off twice. One that cannot be broken off
        // yet (still opening) is skipped and retried on the next timeout.
        if (cancelled_.contains(connection) || !connection->CanBreakOff())
            continue;
        try {
            connection->Cancel();
            cancelled_.insert(connection);
        } catch (const std::exception&) {
            // Broken or closed meanwhile: its run ends on its own; while it
            // is listed, it is tried again.
        }
    }
}

CancelOnInterrupt::CancelOnInterrupt(Interruption* interruption, Connection& connection)
    : interruption_(interruption), connection_(connection)
{
    if (!interruption_)
        return;
    const std::lock_guard lock(interruption_->mutex_);
    interruption_->connections_.insert(&connection_);
}

CancelOnInterrupt::~CancelOnInterrupt()
{
    if (!interruption_)
        return;
    const std::lock_guard lock(interruption_->mutex_);
    interruption_->connections_.erase(&connection_);
    // Also dropped from cancelled_, so that a later connection at the same address is not taken as
    // already broken off.
    interruption_->cancelled_.erase(&connection_);
}

} // namespace brenka::cli
