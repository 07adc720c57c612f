#include "cli/input/PasswordPrompt.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "db/Errors.h"

namespace brenka::cli {

namespace {

// The terminal device, opened for the prompt and closed on every path.
class TerminalFile {
public:
    TerminalFile() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~TerminalFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TerminalFile(const TerminalFile&) = delete;
    TerminalFile& operator=(const TerminalFile&) = delete;

    bool IsOpen() const noexcept { return fd_ >= 0; }
    int Fd() const noexcept { return fd_; }

private:
    int fd_;
};

// Where an interrupted prompt finds the settings to restore.
int gRestoreFd = -1;
struct termios gRestoreSettings;

extern "C" void RestoreEchoAndDie(int signalNumber)
{
    ::tcsetattr(gRestoreFd, TCSAFLUSH, &gRestoreSettings);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Echo is off from construction to destruction, also when the program is
// interrupted meanwhile.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd)
    {
        if (::tcgetattr(fd_, &saved_) != 0)
            throw Exception(std::string("Cannot read the terminal settings: ") + std::strerror(errno));
        gRestoreFd = fd_;
        gRestoreSettings = saved_;
        struct sigaction action {};
        action.sa_handler = RestoreEchoAndDie;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
        ::sigaction(SIGHUP, &action, &oldHup_);
        // The program keeps SIGINT and SIGTERM blocked for its run; here
        // they end it at once, the terminal restored (one already pending
        // does so now).
        sigset_t interruptions;
        ::sigemptyset(&interruptions);
        ::sigaddset(&interruptions, SIGINT);
        ::sigaddset(&interruptions, SIGTERM);
        ::sigaddset(&interruptions, SIGHUP);
        ::pthread_sigmask(SIG_UNBLOCK, &interruptions, &oldMask_);

        struct termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd_, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGHUP, &oldHup_, nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    struct termios saved_ {};
    struct sigaction oldInt_ {
    }, oldTerm_{}, oldHup_{};
    sigset_t oldMask_{};
};

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Exception(std::string("Cannot write to the terminal: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::optional<SecretText> ReadPasswordFromTerminal(const std::string& prompt)
{
    TerminalFile terminal;
    if (!terminal.IsOpen() || !::isatty(terminal.Fd()))
        return std::nullopt;

    SecretText password;
    {
        // Echo goes off before the prompt shows, so that nothing typed in
        // answer to it is echoed or flushed away.
        EchoOff echoOff(terminal.Fd());
        WriteAll(terminal.Fd(), prompt);
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(terminal.Fd(), &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Exception(std::string("Cannot read from the terminal: ") + std::strerror(errno));
            if (n == 0) {
                // End of input (Ctrl-D) echoes no line end: what follows
                // starts a line of its own all the same.
                WriteAll(terminal.Fd(), "\n");
                break;
            }
            if (c == '\n')
                break;
            password.Append(std::string_view(&c, 1));
        }
        ::explicit_bzero(&c, sizeof c);
    }
    return password;
}

} // namespace brenka::cli
