/*
 * Opens a stream socket to an X display the way its DISPLAY-style name asks, with every connect
 * wait bounded by one shared deadline, and finds the MIT-MAGIC-COOKIE-1 for the socket it got.
 * ConnectToDisplay tries candidates in order (abstract local socket, socket file, then TCP) and
 * keeps the first that connects. UniqueFd holds each attempt's descriptor, so a failed attempt is
 * closed when it goes out of scope. MagicCookieFor is then called with that socket's descriptor
 * and display number: it derives the authority-file family and address from the peer address, then
 * asks libXau.
 */
#include "ibutils/DisplaySocket.h"

#include <X11/X.h>
#include <X11/Xauth.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace brenka::x11 {

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Moving into an object that already holds a descriptor closes the old one. Without the self
// check, self-move would close the descriptor being kept.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        // `old` takes the previous descriptor and closes it when this block ends.
        UniqueFd old(std::exchange(fd_, other.Release()));
    }
    return *this;
}

int UniqueFd::Release() noexcept
{
    return std::exchange(fd_, -1);
}

namespace {

constexpr int kX11TcpPort = 6000;
constexpr const char* kLocalSocketBase = "/tmp/.X11-unix/X";

// A passed deadline gives 0, so poll returns at once instead of waiting forever on -1. The cast
// truncates: 1.9 ms left becomes 1.
int MillisecondsLeft(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Connects a fresh non-blocking socket, waiting for the connect no longer
// than the deadline allows.
UniqueFd ConnectBefore(int family, const sockaddr* address, socklen_t length, Deadline deadline)
{
    UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0)
        return {};
    if (::connect(fd.Get(), address, length) == 0)
        return fd;
    if (errno != EINPROGRESS)
        return {}; // refused, absent, or (for a local socket) a full backlog
    pollfd wait{fd.Get(), POLLOUT, 0};
    int ready = 0;
    // After EINTR the time left is recomputed, so retries stay inside the deadline.
    do
        ready = ::poll(&wait, 1, MillisecondsLeft(deadline));
    while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t errorLength = sizeof error;
    // A ready count of 0 means the time ran out. Otherwise SO_ERROR holds the result of the
    // connect that was in progress.
    if (ready <= 0 || ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0)
        return {};
    return fd;
}

UniqueFd ConnectLocal(int number, bool abstract, Deadline deadline)
{
    const std::string path = kLocalSocketBase + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a NUL byte
    if (offset + path.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name is delimited by the length alone; a file path counts its terminating NUL.
    // For display 0 the path has 17 bytes, so both lengths come to offsetof plus 18.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return ConnectBefore(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

UniqueFd ConnectTcp(const std::string& host, int number, Deadline deadline)
{
    // The highest display number accepted is 59535, giving port 65535.
    if (number < 0 || kX11TcpPort + number > 65535)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(kX11TcpPort + number).c_str(), &hints, &found) != 0)
        return {};
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);
    // Each resolved address is tried in turn against the same deadline.
    for (const addrinfo* a = found; a; a = a->ai_next) {
        UniqueFd fd = ConnectBefore(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
        if (fd.Get() >= 0) {
            // X requests are small and each batch waits for its replies.
            const int on = 1;
            ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
    }
    return {};
}

struct XauthDeleter {
    void operator()(Xauth* auth) const noexcept { XauDisposeAuth(auth); }
};

} // namespace

std::optional<DisplaySocket> ConnectToDisplay(const std::string& Name, Deadline Deadline)
{
    char* hostText = nullptr;
    int number = 0;
    if (!xcb_parse_display(Name.c_str(), &hostText, &number, nullptr))
        return std::nullopt;
    // xcb_parse_display allocates the host text with malloc; it is copied and then freed.
    const std::string host = hostText;
    std::free(hostText);

    DisplaySocket display;
    display.displayNumber = number;
    if (host.empty() || host == "unix") {
        display.fd = ConnectLocal(number, /*abstract=*/true, Deadline);
        if (display.fd.Get() < 0)
            display.fd = ConnectLocal(number, /*abstract=*/false, Deadline);
        // Only an empty host falls back to TCP; "unix" insists on the local socket.
        if (display.fd.Get() < 0 && host.empty())
            display.fd = ConnectTcp("localhost", number, Deadline);
    } else {
        display.fd = ConnectTcp(host, number, Deadline);
    }
    if (display.fd.Get() < 0)
        return std::nullopt;
    return display;
}

std::optional<std::string> MagicCookieFor(int Fd, int DisplayNumber)
{
    // The authority file names a display by its address family and address;
    // a local socket, and TCP to a loopback address, go by this machine's
    // host name.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(Fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return std::nullopt;
    // Local-socket peers and loopback peers keep FamilyLocal and are looked up by this machine's
    // host name.
    unsigned short family = FamilyLocal;
    std::string address;
    if (peer.ss_family == AF_INET) {
        const in_addr ip = reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr;
        if (ip.s_addr != htonl(INADDR_LOOPBACK)) {
            family = FamilyInternet;
            address.assign(reinterpret_cast<const char*>(&ip), sizeof ip);
        }
    } else if (peer.ss_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&ip)) {
            // The last four bytes of a v4-mapped IPv6 address hold the IPv4 address.
            const char* v4 = reinterpret_cast<const char*>(&ip) + 12;
            in_addr_t v4Address;
            std::memcpy(&v4Address, v4, sizeof v4Address);
            if (v4Address != htonl(INADDR_LOOPBACK)) {
                family = FamilyInternet;
                address.assign(v4, 4);
            }
        } else if (!IN6_IS_ADDR_LOOPBACK(&ip)) {
            family = FamilyInternet6;
            address.assign(reinterpret_cast<const char*>(&ip), sizeof ip);
        }
    } else if (peer.ss_family != AF_UNIX) {
        return std::nullopt;
    }
    if (family == FamilyLocal) {
        char hostName[256] = {};
        // Passing one byte less than the buffer keeps the zeroed last byte as a terminator, even
        // if the name is truncated.
        if (::gethostname(hostName, sizeof hostName - 1) != 0)
            return std::nullopt;
        address = hostName;
    }

    const std::string number = std::to_string(DisplayNumber);
    // This asks for exactly one authorization type; the libXau call takes non-const pointers.
    char* names[] = {const_cast<char*>(kMagicCookieName)};
    int nameLengths[] = {static_cast<int>(std::strlen(kMagicCookieName))};
    const std::unique_ptr<Xauth, XauthDeleter> auth(
        XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                             static_cast<unsigned short>(number.size()), number.data(), 1, names, nameLengths));
    if (!auth)
        return std::nullopt;
    // The cookie is binary and not NUL-terminated, so its stored length is used.
    return std::string(auth->data, auth->data_length);
}

} // namespace brenka::x11
