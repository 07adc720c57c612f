#include "gui/WindowScan.h"

#include <chrono>
#include <string>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "db/Errors.h"
#include "gui/TfrmMain.h"
#include "misc/Wipe.h"
#include "scan/ProductTable.h"
#include "scan/ScanEvents.h"
#include "scan/Scanner.h"

namespace brenka::gui {

namespace {

// How long the server has to answer a cancel before the connection is
// broken off: short enough that closing the window ends the program well
// within a second.
constexpr std::chrono::milliseconds kCancelGrace{250};

// The window's settings as typed, read on its own thread.
// A database without the product table, scanned without discovery: the
// server's own message, and the box that scans such a database.
std::exception_ptr PointingAtDiscovery(const std::exception_ptr& error, const std::string& caption)
{
    try {
        std::rethrow_exception(error);
    } catch (const MissingProductTable& missing) {
        return std::make_exception_ptr(Exception(missing.ServerMessage() + "\nTick \"" + caption +
                                                 "\" to scan the generators its catalog shows."));
    } catch (...) {
        return error;
    }
}

ScanRequest RequestFrom(const TfrmMain& window)
{
    ScanRequest request;
    request.location = window.DatabaseLocation();
    request.userName = window.UserName();
    request.discover = window.DiscoverGenerators();
    std::string password = window.Password();
    const WipeOnExit wipe(password);
    request.password.Append(password);
    return request;
}

} // namespace

const char* const WindowScan::StoppedMessage = "The scan was stopped.";

// The events the scan's thread tells, handed to the window as its own calls
// on its own thread: the list is cleared when the scan begins, and every
// lagging row is added with its values as read, the highest key and the
// generator in decimal.
class WindowScan::RelayEvents final : public ScanEvents {
public:
    explicit RelayEvents(TfrmMain& window) : window_(window) {}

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

private:
    template <typename Call> void Post(Call call)
    {
        QMetaObject::invokeMethod(&window_, std::move(call), Qt::QueuedConnection);
    }

    void AddRow(const TableRow& row)
    {
        Post([&window = window_, table = row.tableName, generator = row.generatorName,
              maxValue = std::to_string(row.maxValue.value_or(0)), genValue = std::to_string(row.genValue),
              source = row.source] {
            // Only a scan that discovers tells sources.
            if (source.empty())
                window.AddResultRow(table, generator, maxValue, genValue);
            else
                window.AddDiscoveredRow(table, generator, maxValue, genValue, source);
        });
    }

    TfrmMain& window_;
};

WindowScan::WindowScan(TfrmMain& window, Connection& connection, Transaction& transaction, EndHandler onEnd)
    : window_(window), connection_(connection), transaction_(transaction), onEnd_(std::move(onEnd)),
      adjust_(window.AdjustGenerators()), discoverCaption_(window.DiscoverCaption()), request_(RequestFrom(window)),
      events_(std::make_unique<RelayEvents>(window)), watchdog_(connection)
{
    request_.adjust = [this] { return adjust_.load(); };
    request_.stop = stop_.get_token();
    // Checked here, on the window's thread, so that blank settings are the
    // click's own error, named as the window's labels name them.
    TScanner(request_, *events_, connection_, transaction_)
        .ValidateSettings({window.PathCaption(), window.UserNameCaption(), window.PasswordCaption()});
    thread_ = std::thread([this] { Run(); });
}

WindowScan::~WindowScan()
{
    Stop();
    if (thread_.joinable())
        thread_.join();
}

void WindowScan::SetAdjust(bool adjust) noexcept
{
    adjust_ = adjust;
}

void WindowScan::Stop()
{
    if (!stop_.request_stop())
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
    if (error && stop_.stop_requested())
        error = std::make_exception_ptr(Exception(StoppedMessage));
    else if (error)
        error = PointingAtDiscovery(error, discoverCaption_);
    QMetaObject::invokeMethod(
        &window_, [onEnd = onEnd_, error] { onEnd(error); }, Qt::QueuedConnection);
}

} // namespace brenka::gui
