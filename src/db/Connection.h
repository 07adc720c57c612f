#pragma once
// One database connection, configured by "Name=Value" parameter lines.

#include <memory>
#include <string>
#include <vector>

namespace brenka {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only the driver "IB" is known; opening with another raises ClientError.
    std::string DriverName;
    // There is no login dialog: LoginPrompt on is refused when opening.
    bool LoginPrompt = false;
    // "Name=Value" lines. Read when opening: Database, Server, User_Name,
    // Password, RoleName, SQLDialect, DriverID (names compare without case;
    // a value runs from the first "=" to the end of its line).
    std::vector<std::string> Params;

    bool Connected() const noexcept;
    // On: attaches ("server:database", or the database alone when Server is
    // empty). Off: detaches; closing a closed connection does nothing.
    void SetConnected(bool on);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The value of the first line of params named name, or "" when none.
std::string ParamValue(const std::vector<std::string>& params, const std::string& name);

} // namespace brenka
