/*
 * Routes SIGTERM and SIGINT into the Qt event loop. BlockCloseSignals blocks both signals in the
 * calling thread. CloseOnSignal then reads them from a nonblocking signalfd watched by a socket
 * notifier, and closes the window when one arrives.
 */
#include "gui/CloseOnSignal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include <QSocketNotifier>
#include <QWidget>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace brenka::gui {

namespace {

sigset_t CloseSignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGTERM);
    ::sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void BlockCloseSignals()
{
    const sigset_t set = CloseSignals();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
        throw std::runtime_error(std::string("Cannot block SIGTERM and SIGINT: ") + std::strerror(error));
}

CloseOnSignal::CloseOnSignal(QWidget& window)
{
    const sigset_t set = CloseSignals();
    // The descriptor receives the two signals only while they stay blocked.
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0)
        throw std::runtime_error(std::string("Cannot watch for SIGTERM and SIGINT: ") + std::strerror(errno));
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &window, [this, &window] {
        signalfd_siginfo info{};
        // Drains every pending record so the notifier does not fire again for them; being
        // nonblocking, read fails instead of waiting once none are left.
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        window.close();
    });
}

CloseOnSignal::~CloseOnSignal()
{
    // The notifier goes first so it never watches a closed descriptor.
    notifier_.reset();
    ::close(fd_);
}

} // namespace brenka::gui
