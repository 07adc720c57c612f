#include "db/Params.h"

#include "db/Connection.h"
#include "db/Errors.h"

#include "misc/AsciiText.h"
#include "misc/Wipe.h"

namespace brenka {

std::string ParamValue(const std::vector<std::string>& params, const std::string& name)
{
    for (const std::string& line : params) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && AsciiEqualNoCase(std::string_view(line).substr(0, eq), name))
            return line.substr(eq + 1);
    }
    return {};
}

ConnectParams::~ConnectParams()
{
    Wipe(password);
}

std::string ConnectParams::AttachName() const
{
    return server.empty() ? database : server + ":" + database;
}

ConnectParams ReadConnectParams(const std::vector<std::string>& params)
{
    ConnectParams p;
    p.database = ParamValue(params, "Database");
    p.server = ParamValue(params, "Server");
    p.userName = ParamValue(params, "User_Name");
    p.password = ParamValue(params, "Password");
    p.roleName = ParamValue(params, "RoleName");
    p.driverId = ParamValue(params, "DriverID");
    const std::string dialect = ParamValue(params, "SQLDialect");
    if (dialect.empty() || dialect == "1")
        p.dialect = 1;
    else if (dialect == "3")
        p.dialect = 3;
    else
        throw ClientError("Invalid SQLDialect \"" + dialect + "\": 1 or 3 expected");
    return p;
}

} // namespace brenka
