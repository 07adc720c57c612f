// Is a database server running on this machine?

#include "ibutils/LocalServerProbe.h"

#include "ibutils/IbUtils.h"
#include "ibutils/IbUtilsModule.h"

#include "db/Errors.h"
#include "db/ServerProperties.h"

namespace brenka {

namespace {

// The SQL code with which a local attach fails while a server is there
// but refuses us (a failed login, for one).
constexpr int kServerThereSqlCode = -902;

// isc_connect_reject: the services manager's port took the connection but
// no server answered on it within the attach's connect time-out (a hung
// server), or what answered was no server of ours. Neither says yes or no:
// the database attach that would follow goes to the same port and would
// wait as long again, so the probe's error ends the run instead, and it is
// the same error that attach would give.
constexpr long kNoAnswerErrorCode = 335544421;

} // namespace

bool IsLocalServerRunning(const std::string& UserName, const std::string& Password,
                          const LocalServerProbeSettings& Settings)
{
    if (Settings.serverWindow && Settings.serverWindow())
        return true;

    // Detaches (when attached) on every way out.
    ServerProperties service;
    service.Params.push_back("user_name=" + UserName);
    service.Params.push_back("password=" + Password);
    service.Protocol = Settings.protocol;
    service.ServerName = Settings.serverName;
    try {
        service.LoginPrompt = false;
        service.ServerType = "IBServer";
        service.SetActive(true);
        service.Options = OptionBit(TPropertyOption::Version);
        service.FetchVersionInfo();
        return true;
    } catch (const InterBaseError& e) {
        // Only InterBase errors turn into an answer; all others pass out.
        if (e.IBErrorCode() == kNoAnswerErrorCode)
            throw;
        return e.SQLCode() == kServerThereSqlCode;
    }
}

bool IsLocalServerRunning(const std::string& UserName, const std::string& Password)
{
    return IsLocalServerRunning(UserName, Password, ibutils::ProbeSettings);
}

} // namespace brenka
