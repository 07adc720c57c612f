#pragma once
// What a connection attaches with, typed: the "Name=Value" parameter lines
// are read into these, and a caller that has them typed passes them as they
// are.

#include <string>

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
};

} // namespace brenka
