#include "gui/WindowScan.h"

#include <chrono>
#include <string>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "db/Errors.h"
#include "misc/Wipe.h"
#include "scan/ScanFrontEnd.h"
#include "scan/Scanner.h"

namespace brenka::gui {

namespace {

// How long the server has to answer a cancel before the connection is
// broken off: short enough that closing the window ends the program well
// within a second.
constexpr std::chrono::milliseconds kCancelGrace{250};

} // namespace

const char* const WindowScan::StoppedMessage = "The scan was stopped.";

// The front end the scan's thread sees: the window's settings as they were
// at the start, the adjust choice and the stop as the window's thread last
// set them, and the result list's changes handed back to the window.
class WindowScan::RelayFrontEnd final : public IScanFrontEnd {
public:
    RelayFrontEnd(QObject& receiver, IScanFrontEnd& window, const std::atomic<bool>& adjust,
                  const std::atomic<bool>& stopped)
        : receiver_(receiver), window_(window), adjust_(adjust), stopped_(stopped),
          location_(window.DatabaseLocation()), userName_(window.UserName()), password_(window.Password()),
          pathCaption_(window.PathCaption()), userNameCaption_(window.UserNameCaption()),
          passwordCaption_(window.PasswordCaption())
    {
    }
    ~RelayFrontEnd() override { Wipe(password_); }
    RelayFrontEnd(const RelayFrontEnd&) = delete;
    RelayFrontEnd& operator=(const RelayFrontEnd&) = delete;

    std::string DatabaseLocation() const override { return location_; }
    std::string UserName() const override { return userName_; }
    std::string Password() const override { return password_; }
    std::string PathCaption() const override { return pathCaption_; }
    std::string UserNameCaption() const override { return userNameCaption_; }
    std::string PasswordCaption() const override { return passwordCaption_; }

    // Read before each table's decision, so a stop decides no further table.
    bool AdjustGenerators() const override
    {
        ThrowIfStopped();
        return adjust_;
    }

    void ClearResults() override
    {
        QMetaObject::invokeMethod(
            &receiver_, [&window = window_] { window.ClearResults(); }, Qt::QueuedConnection);
    }

    void AddResultRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                      const std::string& genValue) override
    {
        QMetaObject::invokeMethod(
            &receiver_,
            [&window = window_, tableName, generatorName, maxValue, genValue] {
                window.AddResultRow(tableName, generatorName, maxValue, genValue);
            },
            Qt::QueuedConnection);
    }

    void TableChecked(std::size_t /*checked*/, std::size_t /*total*/) override { ThrowIfStopped(); }

private:
    void ThrowIfStopped() const
    {
        if (stopped_)
            throw Exception(StoppedMessage);
    }

    QObject& receiver_;
    IScanFrontEnd& window_;
    const std::atomic<bool>& adjust_;
    const std::atomic<bool>& stopped_;
    const std::string location_;
    const std::string userName_;
    std::string password_;
    const std::string pathCaption_;
    const std::string userNameCaption_;
    const std::string passwordCaption_;
};

WindowScan::WindowScan(QObject& receiver, IScanFrontEnd& window, Connection& connection, Transaction& transaction,
                       bool adjust, EndHandler onEnd)
    : receiver_(receiver), connection_(connection), transaction_(transaction), onEnd_(std::move(onEnd)),
      adjust_(adjust), frontEnd_(std::make_unique<RelayFrontEnd>(receiver, window, adjust_, stopped_)),
      watchdog_(connection), thread_([this] { Run(); })
{
}

WindowScan::~WindowScan()
{
    Stop();
    thread_.join();
}

void WindowScan::SetAdjust(bool adjust) noexcept
{
    adjust_ = adjust;
}

void WindowScan::Stop()
{
    if (stopped_.exchange(true))
        return;
    watchdog_.StopSoon(kCancelGrace);
}

void WindowScan::Run() noexcept
{
    std::exception_ptr error;
    try {
        TScanner(*frontEnd_, connection_, transaction_).Run();
    } catch (...) {
        error = std::current_exception();
    }
    // Whatever a stop made the scan fail with (the server's cancel, the
    // broken connection), the user is told that it was stopped.
    if (error && stopped_)
        error = std::make_exception_ptr(Exception(StoppedMessage));
    QMetaObject::invokeMethod(
        &receiver_, [onEnd = onEnd_, error] { onEnd(error); }, Qt::QueuedConnection);
}

} // namespace brenka::gui
