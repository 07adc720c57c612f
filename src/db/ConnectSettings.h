#pragma once
// What a connection attaches with, typed: the "Name=Value" parameter lines
// are read into these, and a caller that has them typed passes them as they
// are.

#include <string>
#include <vector>

#include "misc/SecretText.h"

namespace brenka {

struct ConnectSettings {
    std::string database;
    // Empty: the database alone names what to attach.
    std::string server;
    std::string userName;
    // Wiped when the settings go away.
    SecretText password;
    std::string roleName;
    // Checked against the known drivers when not empty.
    std::string driverId;
    unsigned dialect = 1;

    // "server:database", or the database alone when there is no server.
    std::string AttachName() const;

    enum PasswordLine { WithoutPassword, WithPassword };
    // The settings as "Name=Value" lines, in the order Database, RoleName,
    // User_Name, Password, SQLDialect, DriverID, Server; the password's line
    // is left empty unless asked for.
    std::vector<std::string> ParamLines(PasswordLine password) const;
};

} // namespace brenka
