// The Run Scan operation: settings, connection, table list, checks.

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "db/Connection.h"
#include "db/Errors.h"
#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "scan/AdjusterLock.h"
#include "scan/DatabaseIdentity.h"
#include "scan/NameText.h"
#include "scan/Scanner.h"

namespace brenka {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The client library's isc_unavailable: "unavailable database".
constexpr long kUnavailableDatabase = 335544375L;

// A location read as a path on this machine that the server cannot open as
// one: the server's words, and how the text was read, so that a server form
// typed another way is seen for what it was taken as.
void OpenTelling(Connection& connection, const ConnectSettings& settings, const std::string& location)
{
    try {
        connection.Open(settings);
    } catch (const InterBaseError& error) {
        if (error.IBErrorCode() != kUnavailableDatabase || HasServerPart(location))
            throw;
        std::string message = error.what();
        if (!message.empty() && message.back() != '.')
            message += '.';
        throw InterBaseError(message + " The location was read as a file on this machine.", error.SQLCode(),
                             error.IBErrorCode(), error.SQLState());
    }
}

// Closes the connection when a run ends by an error. The run's error is the
// one to report, so a failure to close here does not replace it.
void CloseAfterError(Connection& connection) noexcept
{
    try {
        connection.Close();
    } catch (...) {
    }
}

} // namespace

TScanner::TScanner(ScanRequest& request, ScanEvents& events, Connection& connection, Transaction& transaction)
    : request_(request), events_(events), connection_(connection), transaction_(transaction)
{
}

TScanner::~TScanner() = default;

const DatabaseIdentity& TScanner::Identity()
{
    if (!identity_)
        identity_ = ReadDatabaseIdentity(connection_);
    return *identity_;
}

bool TScanner::HoldAdjusterLock()
{
    if (adjusterLock_)
        return false;
    adjusterLock_ = std::make_unique<AdjusterLock>(
        Identity().text,
        [this](const std::string& holder) {
            StopIfAsked(request_);
            return events_.KeepWaitingForDatabase(holder);
        },
        [this](const std::string& reason) { events_.AdjustingWithoutLock(reason); });
    return true;
}

void TScanner::EndRunState() noexcept
{
    adjusterLock_.reset();
    identity_.reset();
}

void TScanner::Run()
{
    try {
        RunSteps();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        events_.Ended({error});
        throw;
    }
    events_.Ended({});
}

void TScanner::RunSteps()
{
    events_.Started();
    ValidateSettings();
    connection_.Close();
    // The database's identity and adjuster lock belong to this run alone;
    // the lock goes after the connection, when every advance has been
    // answered or broken off.
    EndRunState();
    struct RunStateEnd {
        TScanner& scanner;
        ~RunStateEnd() { scanner.EndRunState(); }
    } runStateEnd{*this};
    try {
        {
            // The password is needed only to open the connection; it is
            // wiped afterwards, whether the connection opened or not.
            const ConnectSettings settings = SettingsFor(request_.location);
            request_.password.Clear();
            OpenTelling(connection_, settings, request_.location);
        }
        if (request_.identifyDatabase)
            events_.DatabaseIdentified(Identity().proven ? Identity().text : std::string());
        StopIfAsked(request_);

        TTableList tables;
        AddFixedTables(tables);
        ScanTables(tables);
    } catch (...) {
        request_.password.Clear();
        CloseAfterError(connection_);
        throw;
    }
    connection_.Close();
}

void TScanner::ValidateSettings(const SettingNames& names) const
{
    std::vector<std::string> lines;
    if (TrimControl(request_.location).empty())
        lines.push_back(names.location + " cannot be blank.");
    if (TrimControl(request_.userName).empty())
        lines.push_back(names.userName + " cannot be blank.");
    if (request_.password.Empty())
        lines.push_back(names.password + " cannot be blank.");
    if (lines.empty())
        return;

    std::string message = std::string("The following connection settings are invalid:") + kLineEnd;
    for (const std::string& line : lines)
        message += line + kLineEnd;
    throw Exception(message);
}

void TScanner::ConfigureConnection(Connection& connection, const std::string& location)
{
    const ConnectSettings settings = SettingsFor(location);
    connection.DriverName = settings.driverId;
    connection.LoginPrompt = false;
    connection.Params = settings.ParamLines(ConnectSettings::WithPassword);
}

ConnectSettings TScanner::SettingsFor(const std::string& location) const
{
    ConnectSettings settings;
    settings.userName = TrimControl(request_.userName);
    std::string workingLocation = location;
    std::string fileName;
    TProtocol protocol = TProtocol::TCP;
    ResolveDatabaseLocation(settings.userName, request_.password.View(), workingLocation, settings.server, fileName,
                            protocol, true);
    settings.database = std::move(fileName);
    settings.roleName = request_.role;
    settings.password.Append(request_.password.View());
    settings.dialect = 1;
    settings.driverId = "IB";
    // The protocol is not passed on: a location without a server part is
    // reached on this machine's server by name. A URL names its server
    // itself and goes as typed.
    if (settings.server.empty() && ClassifyLocation(location) != LocationForm::Url)
        settings.server = "localhost";
    return settings;
}

} // namespace brenka
