#pragma once
// An alias of the local server's databases.conf for one test: the line is
// added when the object is made and the file is written back as it was
// when it goes away. The server reads the file again when it changes. The
// file is shared by every test, so a test that uses one runs alone.

#include <string>

namespace brenka::test {

class ServerAlias {
public:
    // The alias `prefix` and the process id, naming `path`.
    ServerAlias(const std::string& prefix, const std::string& path);
    ~ServerAlias();
    ServerAlias(const ServerAlias&) = delete;
    ServerAlias& operator=(const ServerAlias&) = delete;

    const std::string& Name() const { return name_; }

    // Whether this process may change the server's aliases at all.
    static bool Writable();

private:
    std::string name_;
    std::string before_;
};

} // namespace brenka::test
