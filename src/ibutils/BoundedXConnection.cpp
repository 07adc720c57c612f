#include "ibutils/BoundedXConnection.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace brenka::x11 {

// Shuts the socket's receiving side at the deadline. Whatever xcb call then
// waits for the display wakes to an end of stream and fails the connection;
// xcb offers no time-out of its own. It works on a duplicate of the
// descriptor, which stays valid until the watchdog is stopped, since xcb
// closes its own when a connect fails.
class BoundedXConnection::Watchdog {
public:
    Watchdog(int fd, Deadline deadline) : fd_(::dup(fd))
    {
        if (fd_.Get() >= 0)
            thread_ = std::thread([this, deadline] { Run(deadline); });
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool Watching() const noexcept { return thread_.joinable(); }

private:
    void Run(Deadline deadline)
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return stopped_; }))
            ::shutdown(fd_.Get(), SHUT_RD);
    }

    UniqueFd fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

BoundedXConnection::BoundedXConnection(const std::string& DisplayName, Deadline Deadline)
{
    std::optional<DisplaySocket> display = ConnectToDisplay(DisplayName, Deadline);
    if (!display)
        return;
    std::optional<std::string> cookie = MagicCookieFor(display->fd.Get(), display->displayNumber);
    watchdog_ = std::make_unique<Watchdog>(display->fd.Get(), Deadline);
    if (!watchdog_->Watching())
        return; // no bound could be set: better no answer than an unbounded one

    xcb_auth_info_t auth{};
    if (cookie) {
        auth.name = const_cast<char*>(kMagicCookieName);
        auth.namelen = static_cast<int>(std::char_traits<char>::length(kMagicCookieName));
        auth.data = cookie->data();
        auth.datalen = static_cast<int>(cookie->size());
    }
    // xcb owns the descriptor from here on, and closes it also on failure.
    connection_.reset(xcb_connect_to_fd(display->fd.Release(), cookie ? &auth : nullptr));
}

BoundedXConnection::~BoundedXConnection() = default;

xcb_connection_t* BoundedXConnection::Get() const noexcept
{
    return connection_ && !xcb_connection_has_error(connection_.get()) ? connection_.get() : nullptr;
}

} // namespace brenka::x11
