#pragma once
// Reaching an X display by hand, as xcb_connect does, so that the caller
// owns the socket and can bound every wait on it.

#include <chrono>
#include <optional>
#include <string>

namespace brenka::x11 {

using Deadline = std::chrono::steady_clock::time_point;

// Owns a file descriptor; closes it unless released.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;

    int Get() const noexcept { return fd_; }
    int Release() noexcept;

private:
    int fd_ = -1;
};

struct DisplaySocket {
    UniqueFd fd;
    int displayNumber = 0;
};

// A socket connected to the display that Name gives in DISPLAY's syntax
// ("[host]:number[.screen]", "unix:number"): with no host, or "unix", the
// server's local socket (the abstract one first, then the file under
// /tmp/.X11-unix), then TCP to localhost; otherwise TCP to the host, port
// 6000 + number. Nullopt when the name is malformed or nothing is reached
// before Deadline. Resolving a host name is left to the system resolver and
// its own time-outs.
std::optional<DisplaySocket> ConnectToDisplay(const std::string& Name, Deadline Deadline);

// The MIT-MAGIC-COOKIE-1 that the user's authority file (XAUTHORITY, else
// ~/.Xauthority) holds for the display at the other end of Fd, found as
// xcb_connect finds it; nullopt when there is none.
std::optional<std::string> MagicCookieFor(int Fd, int DisplayNumber);

inline constexpr const char* kMagicCookieName = "MIT-MAGIC-COOKIE-1";

} // namespace brenka::x11
