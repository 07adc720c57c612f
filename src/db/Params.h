#pragma once
// Internal to the database layer: the attach parameters a Connection reads
// from its "Name=Value" lines.

#include <string>
#include <vector>

namespace brenka {

struct ConnectParams {
    std::string database;
    std::string server;
    std::string userName;
    std::string password;
    std::string roleName;
    std::string driverId;
    unsigned dialect = 1;

    ConnectParams() = default;
    ConnectParams(const ConnectParams&) = default;
    ConnectParams& operator=(const ConnectParams&) = default;
    // Wipes the password.
    ~ConnectParams();

    // "server:database", or the database alone when there is no server.
    std::string AttachName() const;
};

// Reads the lines; raises ClientError on a malformed SQLDialect.
ConnectParams ReadConnectParams(const std::vector<std::string>& params);

} // namespace brenka
