/*
 * Implements the relay and the silent server. Each constructor opens a loopback listening socket
 * on a port the system picks and starts a thread running Loop; each destructor sets stop_, joins
 * that thread, then closes the listener. The relay's Loop pairs each accepted client with a fresh
 * connection to targetPort_ and copies bytes both ways. It counts an answer when the server speaks
 * after the client, and on every pass it compares that count, or the server's byte total, with the
 * drop, hold, withhold and freeze thresholds. Test threads read held_, withheld_, the counters and
 * said_ (under saidMutex_) while Loop writes them.
 */
#include "TcpRelay.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brenka::test {

namespace {

// Every wait of the relay's thread is this short, so that it notices a
// stop request soon.
constexpr int kPollMilliseconds = 50;

sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets bind pick an unused port, which ListenOn reads back.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds, listens and reads back the port the system picked.
template <typename Address> int ListenOn(int family, Address address, const char* shown, int& port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // The same address struct is reused as getsockname's output, so length must start at its full
    // size.
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(std::string("listen on ") + shown + ": " + std::strerror(error));
    }
    // The port field's name differs between the IPv4 and IPv6 structs, so the branch is chosen at
    // compile time by type.
    if constexpr (std::is_same_v<Address, sockaddr_in6>)
        port = ntohs(address.sin6_port);
    else
        port = ntohs(address.sin_port);
    return fd;
}

// A listening socket on the loopback address of `family` with a port the
// system picks; its port goes to `port`.
int ListenOnLoopback(RelayListen family, int& port)
{
    if (family == RelayListen::Ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        return ListenOn(AF_INET6, address, "::1", port);
    }
    return ListenOn(AF_INET, LoopbackAddress(0), "127.0.0.1", port);
}

int ConnectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseSocket(int& fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        fd = -1;
    }
}

// Writes all of `size` bytes; false when the peer has gone.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a vanished peer come back as an error rather than a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte send also counts as the peer having gone.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Pair {
    int client = -1;
    int server = -1;
    // This tracks whose turn it is, so only the first server bytes after client bytes count as an
    // answer; it starts false, so a server that speaks first is not counted.
    bool clientSpokeLast = false;
};

} // namespace

TcpRelay::TcpRelay(int targetPort, RelayListen listen) : targetPort_(targetPort)
{
    listener_ = ListenOnLoopback(listen, port_);
    thread_ = std::thread([this] { Loop(); });
}

TcpRelay::~TcpRelay()
{
    // Loop's poll waits at most 50 ms, so the join below returns soon after this.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

bool TcpRelay::WaitHeld(std::chrono::milliseconds bound) const
{
    const auto until = std::chrono::steady_clock::now() + bound;
    // held_ is refreshed by Loop on each pass; this re-checks every 10 ms until the bound passes.
    while (!held_) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool TcpRelay::WaitWithheld(std::chrono::milliseconds bound) const
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!withheld_) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string TcpRelay::ClientSaid() const
{
    const std::lock_guard lock(saidMutex_);
    return said_;
}

void TcpRelay::Loop()
{
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!stop_) {
        // While holding, the client socket is watched for no events, so its bytes stay unread in
        // the kernel until Release.
        const bool holding = answers_ >= holdAfter_ && !released_;
        held_ = holding;
        // Layout: index 0 is the listener, pair i's client is at 1 + 2i and its server at 2 + 2i.
        std::vector<pollfd> watch = {{listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            watch.push_back({p.client, static_cast<short>(holding ? 0 : POLLIN), 0});
            watch.push_back({p.server, POLLIN, 0});
        }
        // On a timeout or an error, the loop goes round again, re-checking stop_ and the hold.
        if (::poll(watch.data(), watch.size(), kPollMilliseconds) <= 0)
            continue;

        // Only the pairs that were watched; a new one joins afterwards.
        const std::size_t watched = pairs.size();
        for (std::size_t i = 0; i < watched; ++i) {
            Pair& p = pairs[i];
            const short clientEvents = watch[1 + 2 * i].revents;
            const short serverEvents = watch[2 + 2 * i].revents;
            bool open = true;
            if (clientEvents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                // Only the start of a new client turn is dropped. For example, with DropAfter(3),
                // the first request after the third answer closes both sockets, while a request
                // already under way passes on.
                if (n > 0 && !p.clientSpokeLast && answers_ >= dropAfter_) {
                    dropped_ = true;
                    open = false;
                } else {
                    if (n > 0) {
                        const std::lock_guard lock(saidMutex_);
                        said_.append(buffer, static_cast<std::size_t>(n));
                    }
                    // A client that closed (n == 0) or a failed forward ends the pair.
                    open = n > 0 && SendAll(p.server, buffer, static_cast<std::size_t>(n));
                    p.clientSpokeLast = true;
                }
            }
            if (open && (serverEvents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                // The answer whose index equals withholdAfter_ sets withheld_ instead of being
                // counted. With WithholdAfter(0), the very first answer is withheld; from then on
                // nothing reaches any client and the count stops.
                if (n > 0 && p.clientSpokeLast && !withheld_) {
                    if (answers_ >= withholdAfter_)
                        withheld_ = true;
                    else
                        ++answers_;
                    p.clientSpokeLast = false;
                }
                std::size_t pass = n > 0 ? static_cast<std::size_t>(n) : 0;
                // fetch_add returns the total before this chunk. With freezeAfter_ 100, a total of
                // 90 and a 30-byte chunk, 10 bytes pass and the relay freezes; every later chunk
                // passes 0.
                const std::size_t said = serverBytes_.fetch_add(pass);
                if (said + pass > freezeAfter_) {
                    pass = said < freezeAfter_ ? freezeAfter_ - said : 0;
                    frozen_ = true;
                }
                // Withheld or frozen bytes are read and dropped, yet the pair stays open while the
                // server keeps sending.
                open = n > 0 && (withheld_ || pass == 0 || SendAll(p.client, buffer, pass));
            }
            if (!open) {
                CloseSocket(p.client);
                CloseSocket(p.server);
            }
        }
        // Closed pairs are removed only after the loop, so the watch indices stay aligned during
        // it.
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });

        if (watch[0].revents & POLLIN) {
            Pair p;
            p.client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (p.client >= 0) {
                // If the target cannot be reached, the new client is closed at once.
                p.server = ConnectToLoopback(targetPort_);
                if (p.server < 0)
                    CloseSocket(p.client);
                else
                    pairs.push_back(p);
            }
        }
    }
    for (Pair& p : pairs) {
        CloseSocket(p.client);
        CloseSocket(p.server);
    }
}

SilentServer::SilentServer()
{
    listener_ = ListenOnLoopback(RelayListen::Ipv4, port_);
    thread_ = std::thread([this] { Loop(); });
}

SilentServer::~SilentServer()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void SilentServer::Loop()
{
    std::vector<int> connections;
    char buffer[4096];
    while (!stop_) {
        std::vector<pollfd> watch = {{listener_, POLLIN, 0}};
        for (int fd : connections)
            watch.push_back({fd, POLLIN, 0});
        if (::poll(watch.data(), watch.size(), kPollMilliseconds) <= 0)
            continue;
        if (watch[0].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.push_back(fd);
                ++accepted_;
            }
        }
        // What the client says is read and dropped, so it is never blocked
        // writing; a client that goes away is let go.
        for (std::size_t i = 1; i < watch.size(); ++i) {
            if (watch[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (::recv(watch[i].fd, buffer, sizeof buffer, 0) <= 0) {
                    // A copy is taken because CloseSocket sets its argument to -1.
                    int fd = watch[i].fd;
                    std::erase(connections, fd);
                    CloseSocket(fd);
                }
            }
        }
    }
    for (int fd : connections) {
        int closing = fd;
        CloseSocket(closing);
    }
}

} // namespace brenka::test
