#pragma once
// What the fault tests share: the program under test, its environment and
// locations that reach a database through a port of 127.0.0.1.

#include <map>
#include <string>

#include "support/TempDatabase.h"

namespace brenka::test {

inline const std::string kCli = BRENKA_CLI_PATH;

// The environment of a script that knows the server's credentials.
inline std::map<std::string, std::string> CliEnvironment(const std::string& password)
{
    return {{"ISC_USER", ServerCredentials().user}, {"ISC_PASSWORD", password}, {"PATH", "/usr/bin:/bin"}};
}

// The network form of a location: the server "127.0.0.1/port", then the
// database's path on it.
inline std::string LocationThroughPort(int port, const std::string& path)
{
    return "\\\\127.0.0.1/" + std::to_string(port) + "\\" + path;
}

} // namespace brenka::test
