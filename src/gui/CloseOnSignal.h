#pragma once
// SIGTERM and SIGINT end the window program as closing its window does: a
// running scan is stopped the same way, and the program exits normally.
//
// The client library installs handlers of its own for these signals once it
// has been used, which would leave the window running. So the two signals are
// blocked in every thread (BlockCloseSignals, before anything starts a
// thread: threads inherit the mask) and read from a signalfd in the event
// loop instead, where closing the window is safe.

#include <memory>

class QSocketNotifier;
class QWidget;

namespace brenka::gui {

// Blocks SIGTERM and SIGINT in the calling thread; call first in main.
void BlockCloseSignals();

class CloseOnSignal {
public:
    // Closes window on either signal, from the event loop.
    explicit CloseOnSignal(QWidget& window);
    ~CloseOnSignal();
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace brenka::gui
