#pragma once
// The server's services manager: attach and ask for the version information.

#include <memory>
#include <string>
#include <vector>

namespace brenka {

enum class TProtocol { TCP = 0, SPX = 1, NamedPipe = 2, Local = 3 };

// Members of the property options set; the set value is the sum of
// 1 << member number.
enum class TPropertyOption { Database = 0, License = 1, LicenseMask = 2, ConfigParameters = 3, Version = 4 };
using PropertyOptions = unsigned;
inline constexpr PropertyOptions OptionBit(TPropertyOption o)
{
    return 1u << static_cast<unsigned>(o);
}

class ServerProperties {
public:
    ServerProperties();
    // Detaches when attached.
    ~ServerProperties();
    ServerProperties(const ServerProperties&) = delete;
    ServerProperties& operator=(const ServerProperties&) = delete;

    // "user_name=..." and "password=..." lines for the attach.
    std::vector<std::string> Params;
    TProtocol Protocol = TProtocol::Local;
    std::string ServerName;
    // There is no login dialog: LoginPrompt on is refused when attaching.
    bool LoginPrompt = false;
    // Must name a registered client library ("IBServer").
    std::string ServerType = "IBServer";
    PropertyOptions Options = 0;

    bool Active() const noexcept;
    // On: attaches to the services manager named by Protocol and ServerName.
    void SetActive(bool on);
    // Queries the server's version; raises InterBaseError when it fails.
    // Returns the server's version text.
    std::string FetchVersionInfo();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace brenka
