#include "gui/WindowScan.h"

#include <chrono>
#include <string>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "db/Errors.h"
#include "scan/FrontEndEvents.h"
#include "scan/ScanFrontEnd.h"
#include "scan/Scanner.h"

namespace brenka::gui {

namespace {

// How long the server has to answer a cancel before the connection is
// broken off: short enough that closing the window ends the program well
// within a second.
constexpr std::chrono::milliseconds kCancelGrace{250};

// The window's settings as read on its own thread, with an adjust decision
// the scan's thread may ask.
ScanRequest WithAdjust(ScanRequest request, std::function<bool()> adjust)
{
    request.adjust = std::move(adjust);
    return request;
}

} // namespace

const char* const WindowScan::StoppedMessage = "The scan was stopped.";

// The events the scan's thread tells, handed back to the window as its own
// calls; the adjust decision and the stop as the window's thread last set
// them.
class WindowScan::RelayEvents final : public ScanEvents {
public:
    RelayEvents(QObject& receiver, IScanFrontEnd& window, const std::atomic<bool>& stopped)
        : receiver_(receiver), window_(window), stopped_(stopped)
    {
    }

    void Started() override
    {
        Post([&window = window_] { window.ClearResults(); });
    }

    void TableDecided(const TableRow& row) override
    {
        if (row.status == TableRow::Status::Lagging)
            AddRow(row);
    }
    void AdvanceSending(const TableRow& row) override { AddRow(row); }

    void Progress(std::size_t /*checked*/, std::size_t /*total*/) override { ThrowIfStopped(); }

    // Read before each table's decision, so a stop decides no further table.
    bool Adjust(const std::atomic<bool>& adjust) const
    {
        ThrowIfStopped();
        return adjust;
    }

private:
    template <typename Call> void Post(Call call)
    {
        QMetaObject::invokeMethod(&receiver_, std::move(call), Qt::QueuedConnection);
    }

    void AddRow(const TableRow& row)
    {
        Post([&window = window_, table = row.tableName, generator = row.generatorName,
              maxValue = std::to_string(row.maxValue.value_or(0)),
              genValue = std::to_string(row.genValue)] { window.AddResultRow(table, generator, maxValue, genValue); });
    }

    void ThrowIfStopped() const
    {
        if (stopped_)
            throw Exception(StoppedMessage);
    }

    QObject& receiver_;
    IScanFrontEnd& window_;
    const std::atomic<bool>& stopped_;
};

WindowScan::WindowScan(QObject& receiver, IScanFrontEnd& window, Connection& connection, Transaction& transaction,
                       bool adjust, EndHandler onEnd)
    : receiver_(receiver), connection_(connection), transaction_(transaction), onEnd_(std::move(onEnd)),
      adjust_(adjust), request_(WithAdjust(RequestFrom(window), [this] { return events_->Adjust(adjust_); })),
      events_(std::make_unique<RelayEvents>(receiver, window, stopped_)), watchdog_(connection),
      thread_([this] { Run(); })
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
        TScanner(request_, *events_, connection_, transaction_).Run();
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
