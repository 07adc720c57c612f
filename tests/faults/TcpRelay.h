#pragma once
// A TCP relay on the loopback address between a client and the local Firebird server,
// able to lose the connection at a chosen point of the conversation.
//
// The conversation is counted in answers: each time the server speaks after
// the client has spoken counts one. The count is the same from run to run
// for the same work, so a run counted once through the relay tells where
// "half-way" lies for the next.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace brenka::test {

// Where a relay listens: on 127.0.0.1, or on ::1.
enum class RelayListen { Ipv4, Ipv6 };

class TcpRelay {
public:
    // Listens on an unused port of the loopback address and relays to
    // targetPort on 127.0.0.1.
    explicit TcpRelay(int targetPort = 3050, RelayListen listen = RelayListen::Ipv4);
    // Closes every connection and the listening socket.
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const noexcept { return port_; }
    std::size_t Answers() const noexcept { return answers_; }

    // When the client speaks after this many answers, every connection is
    // closed on both sides instead.
    void DropAfter(std::size_t answers) noexcept { dropAfter_ = answers; }
    bool Dropped() const noexcept { return dropped_; }

    // After this many answers, what the client says is held back (not read)
    // until Release; WaitHeld tells when that point is reached.
    void HoldAfter(std::size_t answers) noexcept { holdAfter_ = answers; }
    bool WaitHeld(std::chrono::milliseconds bound) const;
    void Release() noexcept { released_ = true; }

    // After this many answers, what the server says is read and never
    // passed on: what the client sent meanwhile has reached the server and
    // run there, and the client waits for an answer that never comes.
    void WithholdAfter(std::size_t answers) noexcept { withholdAfter_ = answers; }
    // Whether an answer has been withheld; waits up to bound for one.
    bool WaitWithheld(std::chrono::milliseconds bound) const;

    // Every byte the clients have said so far, as passed on.
    std::string ClientSaid() const;

    // Passes on the first `bytes` bytes that the server says, over all
    // connections, and then nothing more: the rest is read and dropped, and
    // the client waits, mid-answer or between answers, for ever.
    void FreezeAfterServerBytes(std::size_t bytes) noexcept { freezeAfter_ = bytes; }
    // How many bytes the server has said, passed on or not.
    std::size_t ServerBytes() const noexcept { return serverBytes_; }
    // Whether some byte of the server was held back.
    bool Frozen() const noexcept { return frozen_; }

private:
    void Loop();

    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    int listener_ = -1;
    int port_ = 0;
    int targetPort_;
    std::atomic<std::size_t> answers_{0};
    std::atomic<std::size_t> dropAfter_{kNever};
    std::atomic<std::size_t> holdAfter_{kNever};
    std::atomic<std::size_t> withholdAfter_{kNever};
    std::atomic<bool> withheld_{false};
    std::atomic<std::size_t> freezeAfter_{kNever};
    std::atomic<std::size_t> serverBytes_{0};
    std::atomic<bool> frozen_{false};
    std::atomic<bool> dropped_{false};
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex saidMutex_;
    std::string said_;
    std::thread thread_;
};

// A server that accepts every connection on an unused port of 127.0.0.1
// and then never says a word; connections stay open until it goes away.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const noexcept { return port_; }
    std::size_t Accepted() const noexcept { return accepted_; }

private:
    void Loop();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::size_t> accepted_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace brenka::test
