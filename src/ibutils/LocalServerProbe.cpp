// Is a database server running on this machine?

#include "ibutils/IbUtils.h"
#include "ibutils/ServerWindow.h"

#include "db/Errors.h"
#include "db/ServerProperties.h"

namespace brenka {

namespace {

// The SQL code with which a local attach fails while a server is there
// but refuses us (a failed login, for one).
constexpr int kServerThereSqlCode = -902;

} // namespace

bool IsLocalServerRunning(const std::string& UserName, const std::string& Password)
{
    if (ServerWindowExists())
        return true;

    // Detaches (when attached) on every way out.
    ServerProperties service;
    service.Params.push_back("user_name=" + UserName);
    service.Params.push_back("password=" + Password);
    service.Protocol = TProtocol::Local;
    service.ServerName.clear();
    try {
        service.LoginPrompt = false;
        service.ServerType = "IBServer";
        service.SetActive(true);
        service.Options = OptionBit(TPropertyOption::Version);
        service.FetchVersionInfo();
        return true;
    } catch (const InterBaseError& e) {
        // Only InterBase errors turn into an answer; all others pass out.
        return e.SQLCode() == kServerThereSqlCode;
    }
}

} // namespace brenka
