/*
 * Reads a connection's "Name=Value" lines into ConnectSettings and writes them back out as lines.
 * Names match in any ASCII letter case, the first matching line wins, and a missing name gives an
 * empty value. ParamLines gives the lines in a fixed order and leaves the password empty unless it
 * is asked for.
 */
#include "db/Params.h"

#include "db/Connection.h"
#include "db/Errors.h"

#include "misc/AsciiText.h"

namespace brenka {

namespace {

// The value of the first line named name, within the line itself, so that
// a password is read without a copy.
std::string_view ParamView(const std::vector<std::string>& params, std::string_view name)
{
    for (const std::string& line : params) {
        const auto eq = line.find('=');
        // A line without '=' is skipped, and only the part before the first '=' is compared, so a
        // value may hold '=' itself: "password=a=b" looked up as "Password" gives "a=b".
        if (eq != std::string::npos && AsciiEqualNoCase(std::string_view(line).substr(0, eq), name))
            return std::string_view(line).substr(eq + 1);
    }
    return {};
}

} // namespace

std::string ParamValue(const std::vector<std::string>& params, const std::string& name)
{
    return std::string(ParamView(params, name));
}

std::string ConnectSettings::AttachName() const
{
    // With Server "host" and Database "/data/x.fdb" this gives "host:/data/x.fdb"; with an empty
    // server the database name is used as it stands.
    return server.empty() ? database : server + ":" + database;
}

ConnectSettings ReadConnectParams(const std::vector<std::string>& params)
{
    ConnectSettings p;
    p.database = ParamValue(params, "Database");
    p.server = ParamValue(params, "Server");
    p.userName = ParamValue(params, "User_Name");
    p.password.Append(ParamView(params, "Password"));
    p.roleName = ParamValue(params, "RoleName");
    p.driverId = ParamValue(params, "DriverID");
    const std::string dialect = ParamValue(params, "SQLDialect");
    // A missing or empty SQLDialect counts as dialect 1; any text other than exactly "1" or "3"
    // ("01" or " 3", say) is refused.
    if (dialect.empty() || dialect == "1")
        p.dialect = 1;
    else if (dialect == "3")
        p.dialect = 3;
    else
        throw ClientError("Invalid SQLDialect \"" + dialect + "\": 1 or 3 expected");
    return p;
}

std::vector<std::string> ConnectSettings::ParamLines(PasswordLine password) const
{
    std::vector<std::string> lines = {"Database=" + database, "RoleName=" + roleName, "User_Name=" + userName,
                                      "Password="};
    // Without WithPassword the "Password=" line is still written, with nothing after the '='.
    if (password == WithPassword)
        lines.back().append(this->password.View());
    lines.push_back("SQLDialect=" + std::to_string(dialect));
    lines.push_back("DriverID=" + driverId);
    lines.push_back("Server=" + server);
    return lines;
}

} // namespace brenka
