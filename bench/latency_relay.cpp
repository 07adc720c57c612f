// A TCP relay that makes a loopback connection look like a distant one: every
// chunk read from either side is held DELAY milliseconds before it is passed
// on, so a round trip through the relay costs 2 x DELAY more. Chunks are held
// each on its own clock, so a burst is delayed, not slowed down.
//
// It also counts the exchanges of each connection: each time the server
// speaks after the client has spoken counts one. When a connection ends it
// writes "exchanges=E up=BYTES down=BYTES" on a line of its own to standard
// output (or to --log FILE).
//
//   latency_relay [--listen ADDRESS:PORT] [--target ADDRESS:PORT]
//                 [--delay MS] [--log FILE]
//
// Defaults: listen on 127.0.0.1 at a port the system picks, relay to
// 127.0.0.1:3050, no delay. The first line written to standard output is the
// port listened on. It runs until SIGINT or SIGTERM.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_in Address(const std::string& text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("ADDRESS:PORT expected, got \"" + text + "\"");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1))));
    if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: \"" + text.substr(0, colon) + "\"");
    return address;
}

// A socket descriptor, closed when it goes.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() { Reset(); }
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Fd() const noexcept { return fd_; }
    void Reset() noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Non-blocking and without Nagle's delay, so that the only delay is ours.
void Tune(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    std::size_t sent = 0;
};

// One direction of a connection: what was read from `from` and waits to be
// written to `to`.
struct Flow {
    int from = -1;
    int to = -1;
    std::deque<Chunk> held;
    std::size_t queuedBytes = 0;
    std::size_t total = 0;
    bool ended = false;    // `from` has nothing more to say
    bool shutDown = false; // and `to` has been told so
};

// Reading stops while this much waits in one direction.
constexpr std::size_t kMaxQueued = 8 << 20;

struct Pair {
    Socket client, server;
    Flow up, down;
    bool clientSpokeLast = false;
    long exchanges = 0;
    bool broken = false;

    bool Done() const { return broken || (up.shutDown && down.shutDown); }
};

class Relay {
public:
    Relay(const sockaddr_in& listen, const sockaddr_in& target, std::chrono::milliseconds delay, std::ostream& log)
        : target_(target), delay_(delay), log_(log)
    {
        listener_ = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (listener_.Fd() < 0)
            Fail("socket");
        const int on = 1;
        ::setsockopt(listener_.Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in bound = listen;
        socklen_t length = sizeof bound;
        if (::bind(listener_.Fd(), reinterpret_cast<const sockaddr*>(&listen), sizeof listen) != 0 ||
            ::listen(listener_.Fd(), 16) != 0 ||
            ::getsockname(listener_.Fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0)
            Fail("listen");
        port_ = ntohs(bound.sin_port);
    }

    int Port() const noexcept { return port_; }

    void Run()
    {
        std::vector<char> buffer(1 << 16);
        while (!stopRequested) {
            std::vector<pollfd> watch{{listener_.Fd(), POLLIN, 0}};
            for (Pair& p : pairs_) {
                watch.push_back({p.client.Fd(), Events(p.up, p.down), 0});
                watch.push_back({p.server.Fd(), Events(p.down, p.up), 0});
            }
            const timespec timeout = Timeout();
            const int n = ::ppoll(watch.data(), watch.size(), &timeout, nullptr);
            if (n < 0 && errno != EINTR)
                Fail("poll");

            std::size_t i = 1;
            for (Pair& p : pairs_) {
                const short clientEvents = n > 0 ? watch[i].revents : 0;
                const short serverEvents = n > 0 ? watch[i + 1].revents : 0;
                i += 2;
                if (clientEvents & (POLLIN | POLLHUP | POLLERR))
                    Read(p, p.up, buffer, true);
                if (serverEvents & (POLLIN | POLLHUP | POLLERR))
                    Read(p, p.down, buffer, false);
                Write(p, p.up);
                Write(p, p.down);
            }
            for (auto it = pairs_.begin(); it != pairs_.end();) {
                if (it->Done()) {
                    log_ << "exchanges=" << it->exchanges << " up=" << it->up.total << " down=" << it->down.total
                         << std::endl;
                    it = pairs_.erase(it);
                } else {
                    ++it;
                }
            }
            if (n > 0 && (watch[0].revents & POLLIN))
                Accept();
        }
    }

private:
    short Events(const Flow& reading, const Flow& writing) const
    {
        short events = 0;
        if (!reading.ended && reading.queuedBytes < kMaxQueued)
            events |= POLLIN;
        if (!writing.held.empty() && writing.held.front().due <= Clock::now())
            events |= POLLOUT;
        return events;
    }

    // Until the next held chunk falls due, to the microsecond (whole
    // milliseconds would add half a millisecond to every hop on average); a
    // second when nothing is held, so that a stop request is noticed.
    timespec Timeout() const
    {
        auto next = Clock::now() + std::chrono::seconds(1);
        for (const Pair& p : pairs_)
            for (const Flow* f : {&p.up, &p.down})
                if (!f->held.empty() && f->held.front().due < next)
                    next = f->held.front().due;
        const auto wait =
            std::max(std::chrono::ceil<std::chrono::microseconds>(next - Clock::now()), std::chrono::microseconds(0));
        return {static_cast<time_t>(wait.count() / 1000000), static_cast<long>(wait.count() % 1000000 * 1000)};
    }

    void Read(Pair& p, Flow& f, std::vector<char>& buffer, bool fromClient)
    {
        if (f.ended)
            return;
        const ssize_t n = ::recv(f.from, buffer.data(), buffer.size(), 0);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                p.broken = true;
            return;
        }
        if (n == 0) {
            f.ended = true;
            return;
        }
        if (fromClient) {
            p.clientSpokeLast = true;
        } else if (p.clientSpokeLast) {
            ++p.exchanges;
            p.clientSpokeLast = false;
        }
        f.held.push_back({Clock::now() + delay_, std::string(buffer.data(), static_cast<std::size_t>(n))});
        f.queuedBytes += static_cast<std::size_t>(n);
        f.total += static_cast<std::size_t>(n);
    }

    // Passes on every chunk that is due, as far as the peer takes it now;
    // once the sender has ended and all is passed on, ends the other way too.
    void Write(Pair& p, Flow& f)
    {
        while (!p.broken && !f.held.empty() && f.held.front().due <= Clock::now()) {
            Chunk& c = f.held.front();
            const ssize_t n = ::send(f.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    p.broken = true;
                return;
            }
            c.sent += static_cast<std::size_t>(n);
            if (c.sent < c.bytes.size())
                return;
            f.queuedBytes -= c.bytes.size();
            f.held.pop_front();
        }
        if (f.ended && f.held.empty() && !f.shutDown) {
            ::shutdown(f.to, SHUT_WR);
            f.shutDown = true;
        }
    }

    void Accept()
    {
        Socket client(::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.Fd() < 0)
            return;
        Socket server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (server.Fd() < 0 ||
            ::connect(server.Fd(), reinterpret_cast<const sockaddr*>(&target_), sizeof target_) != 0) {
            std::cerr << "latency_relay: connecting to the target: " << std::strerror(errno) << "\n";
            return;
        }
        Tune(client.Fd());
        Tune(server.Fd());
        Pair& p = pairs_.emplace_back();
        p.client = std::move(client);
        p.server = std::move(server);
        p.up.from = p.down.to = p.client.Fd();
        p.up.to = p.down.from = p.server.Fd();
    }

    Socket listener_;
    int port_ = 0;
    sockaddr_in target_;
    std::chrono::milliseconds delay_;
    std::ostream& log_;
    std::list<Pair> pairs_; // a list, so that the descriptors' owners never move
};

} // namespace

int main(int argc, char** argv)
{
    std::string listen = "127.0.0.1:0";
    std::string target = "127.0.0.1:3050";
    std::string logFile;
    long delay = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (i + 1 >= argc)
                throw std::runtime_error("a value is missing after " + arg);
            const std::string value = argv[++i];
            if (arg == "--listen")
                listen = value;
            else if (arg == "--target")
                target = value;
            else if (arg == "--delay")
                delay = std::stol(value);
            else if (arg == "--log")
                logFile = value;
            else
                throw std::runtime_error("unknown option " + arg);
        }
        if (delay < 0)
            throw std::runtime_error("the delay cannot be negative");
    } catch (const std::exception& e) {
        std::cerr << "latency_relay: " << e.what() << "\n"
                  << "usage: latency_relay [--listen ADDRESS:PORT] [--target ADDRESS:PORT] [--delay MS] [--log FILE]\n";
        return 64;
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    try {
        std::ofstream file;
        if (!logFile.empty()) {
            file.open(logFile, std::ios::app);
            if (!file)
                throw std::runtime_error("cannot write " + logFile);
        }
        Relay relay(Address(listen), Address(target), std::chrono::milliseconds(delay),
                    logFile.empty() ? std::cout : file);
        std::cout << relay.Port() << std::endl;
        relay.Run();
    } catch (const std::exception& e) {
        std::cerr << "latency_relay: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
