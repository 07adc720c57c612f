// The Run Scan operation: settings, connection, table list, checks.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "db/Errors.h"
#include "ibutils/IbUtils.h"
#include "misc/Wipe.h"
#include "scan/NameText.h"
#include "scan/Scanner.h"

namespace brenka {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::string_view kPasswordParam = "Password=";

// The password is needed only to open the connection; afterwards its line
// is wiped, whether the connection opened or not.
void WipePasswordLine(std::vector<std::string>& params) noexcept
{
    for (std::string& line : params)
        if (line.starts_with(kPasswordParam)) {
            Wipe(line);
            line = kPasswordParam;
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

TScanner::TScanner(IScanFrontEnd& frontEnd, Connection& connection, Transaction& transaction)
    : frontEnd_(frontEnd), connection_(connection), transaction_(transaction)
{
}

void TScanner::Run()
{
    frontEnd_.ClearResults();
    ValidateSettings();
    connection_.Close();
    try {
        ConfigureConnection(connection_, frontEnd_.DatabaseLocation());
        connection_.Open();
        WipePasswordLine(connection_.Params);

        TTableList tables;
        AddFixedTables(tables);
        ScanTables(tables);
    } catch (...) {
        WipePasswordLine(connection_.Params);
        CloseAfterError(connection_);
        throw;
    }
    connection_.Close();
}

void TScanner::ValidateSettings()
{
    std::vector<std::string> lines;
    if (TrimControl(frontEnd_.DatabaseLocation()).empty())
        lines.push_back(frontEnd_.PathCaption() + " cannot be blank.");
    if (TrimControl(frontEnd_.UserName()).empty())
        lines.push_back(frontEnd_.UserNameCaption() + " cannot be blank.");
    if (frontEnd_.Password().empty())
        lines.push_back(frontEnd_.PasswordCaption() + " cannot be blank.");
    if (lines.empty())
        return;

    std::string message = std::string("The following connection settings are invalid:") + kLineEnd;
    for (const std::string& line : lines)
        message += line + kLineEnd;
    throw Exception(message);
}

void TScanner::ConfigureConnection(Connection& connection, const std::string& location)
{
    const std::string userName = TrimControl(frontEnd_.UserName());
    std::string password = frontEnd_.Password();
    const WipeOnExit wipePassword(password);

    std::string workingLocation = location;
    std::string server;
    std::string fileName;
    TProtocol protocol = TProtocol::TCP;
    ResolveDatabaseLocation(userName, password, workingLocation, server, fileName, protocol, true);

    connection.DriverName = "IB";
    connection.LoginPrompt = false;
    connection.Params.clear();
    connection.Params.push_back("Database=" + fileName);
    connection.Params.push_back("RoleName=KELDA_USER");
    connection.Params.push_back("User_Name=" + userName);
    connection.Params.push_back(std::string(kPasswordParam) + password);
    connection.Params.push_back("SQLDialect=1");
    connection.Params.push_back("DriverID=IB");
    // The protocol is not passed on: a location without a server part is
    // reached on this machine's server by name.
    connection.Params.push_back("Server=" + (server.empty() ? std::string("localhost") : server));
}

} // namespace brenka
