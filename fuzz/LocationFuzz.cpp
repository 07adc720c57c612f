// Fuzzes the splitting and resolution of a typed database location. The
// local-server probe is answered from the input, so every row of the
// resolution table is reached without a server.
//
// The oracle is what the location opens, not how the code gets there: the
// forms an administrator types (as isql-fb takes them, plus the window's two
// Windows forms) are written below as patterns, and for each input the
// server and database name that the scan's attach string reaches, read the
// way the client library reads an attach string, must be the ones the form
// names. The file path is taken whole, at any length, and nothing is
// refused.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"

namespace {

using brenka::TProtocol;

const std::string kUnwritten = "\x01unwritten";

// What a location opens: the server it is sent to ("localhost" for this
// machine's) and the name that server is asked to open; a URL goes to the
// client library whole.
struct Target {
    std::string server;
    std::string name;
    bool operator==(const Target&) const = default;
};

enum class Form { Bare, Network, Url, DriveServer, Host };

struct Expected {
    Form form = Form::Bare;
    Target target;
};

// A host name (two characters or more, so that a drive letter is none), an
// IPv4 address or a bracketed IPv6 address, then an optional /port or
// /service. std::regex on purpose: nothing of the code's own scanning.
const std::regex& ServerPattern()
{
    static const std::regex pattern(
        R"(([A-Za-z0-9_][A-Za-z0-9._-]+|\[[0-9A-Fa-f.:]*:[0-9A-Fa-f.:]*\])(/[A-Za-z0-9._-]+)?)");
    return pattern;
}

bool IsServer(const std::string& text)
{
    return std::regex_match(text, ServerPattern());
}

// Characters, not bytes: a UTF-8 continuation byte starts none, except a
// stray one at the very start, which has no character before it to join.
std::size_t CharactersBefore(std::string_view text, std::size_t bytes)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
        count += i == 0 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

bool IsUrl(const std::string& typed)
{
    static const std::regex scheme(R"(inet[46]?://)", std::regex::icase);
    return std::regex_search(typed.substr(0, 8), scheme, std::regex_constants::match_continuous);
}

// The forms, as the user's documentation lists them.
Expected ExpectedOf(const std::string& typed)
{
    // \\server\path: the server up to the next backslash.
    if (typed.starts_with("\\\\")) {
        const std::string rest = typed.substr(2);
        const std::size_t slash = rest.find('\\');
        if (slash == std::string::npos)
            return {Form::Network, {"", rest}};
        return {Form::Network, {rest.substr(0, slash), rest.substr(slash + 1)}};
    }
    if (IsUrl(typed))
        return {Form::Url, {"", typed}};
    // [v6]:NAME and [v6]/port:NAME: the address's own colons are its own.
    if (typed.starts_with('[')) {
        const std::size_t colon =
            typed.find(':', typed.find(']') == std::string::npos ? typed.size() : typed.find(']'));
        if (colon != std::string::npos && colon + 1 < typed.size() && IsServer(typed.substr(0, colon)))
            return {Form::Host, {typed.substr(0, colon), typed.substr(colon + 1)}};
    }
    const std::size_t colon = typed.find(':');
    if (colon == std::string::npos)
        return {Form::Bare, {"localhost", typed}};
    const std::string server = typed.substr(0, colon);
    const std::string name = typed.substr(colon + 1);
    // server:C:\path: any server text, when the path's own colon lies among
    // its first 255 characters.
    const std::size_t pathColon = name.find(':');
    if (pathColon != std::string::npos && CharactersBefore(name, pathColon) < 255)
        return {Form::DriveServer, {server, name}};
    // host:NAME, NAME an alias or a path of any kind, not empty.
    if (!name.empty() && IsServer(server))
        return {Form::Host, {server, name}};
    return {Form::Bare, {"localhost", typed}};
}

// The attach string as the client library reads it: the server before the
// first colon (behind the brackets of an IPv6 address), the name after.
Target AsTheClientLibraryReadsIt(const std::string& attach)
{
    std::size_t from = 0;
    if (attach.starts_with('[') && attach.find(']') != std::string::npos)
        from = attach.find(']');
    const std::size_t colon = attach.find(':', from);
    if (colon == std::string::npos)
        return {"", attach};
    return {attach.substr(0, colon), attach.substr(colon + 1)};
}

bool IsLocalHost(const std::string& server)
{
    static const std::regex localhost("localhost", std::regex::icase);
    // Only a to z count: a letter beyond ASCII that upper-cases to one of
    // them does not, and std::regex compares bytes here.
    return std::regex_match(server, localhost);
}

void CheckSplit(const std::string& typed, const Expected& expected)
{
    std::string location = typed, server = kUnwritten, fileName = kUnwritten;
    const bool hasServer = brenka::SplitServerPath(location, server, fileName);
    FUZZ_CHECK(hasServer == (expected.form != Form::Bare));
    FUZZ_CHECK(brenka::HasServerPart(typed) == hasServer);
    if (!hasServer) {
        // False leaves all three unwritten.
        FUZZ_CHECK(location == typed && server == kUnwritten && fileName == kUnwritten);
        return;
    }
    FUZZ_CHECK((Target{server, fileName} == expected.target));
    // Only the network form is rewritten, to server:path.
    FUZZ_CHECK(location == (expected.form == Form::Network ? server + ":" + fileName : typed));
}

void CheckResolve(const std::string& typed, const Expected& expected, const std::string& user,
                  const std::string& password, bool probeSwitch, bool probeAnswer)
{
    int probeCalls = 0;
    const brenka::LocalServerProbe probe = [&](const std::string& u, const std::string& p) {
        ++probeCalls;
        FUZZ_CHECK(u == user && p == password);
        return probeAnswer;
    };
    std::string location = typed, server = kUnwritten, fileName = kUnwritten;
    TProtocol protocol = TProtocol::SPX;
    brenka::ResolveDatabaseLocation(user, password, location, server, fileName, protocol, probeSwitch, probe);

    // Who is asked: a bare path when the switch is on; the Windows forms
    // when they name localhost; a host form or a URL never.
    const bool windowsForm = expected.form == Form::Network || expected.form == Form::DriveServer;
    const bool asks = expected.form == Form::Bare ? probeSwitch : windowsForm && IsLocalHost(expected.target.server);
    FUZZ_CHECK(probeCalls == (asks ? 1 : 0));
    const bool local = asks ? probeAnswer : expected.form == Form::Bare;
    FUZZ_CHECK(protocol == (local ? TProtocol::Local : TProtocol::TCP));

    // What the scan attaches: the server given, or this machine's; a URL
    // alone.
    if (expected.form == Form::Url) {
        FUZZ_CHECK(server.empty() && fileName == typed && location == typed);
        return;
    }
    const std::string attach = (server.empty() ? std::string("localhost") : server) + ":" + fileName;
    switch (expected.form) {
    case Form::Bare:
        // This machine's server, asked for the text whole.
        FUZZ_CHECK(attach == "localhost:" + typed);
        FUZZ_CHECK(location == (local ? typed : "localhost:" + typed));
        break;
    case Form::Host:
        // The client library gets the text as typed, as isql-fb would,
        // and reaches the server and the name the form names.
        FUZZ_CHECK(attach == typed);
        FUZZ_CHECK(AsTheClientLibraryReadsIt(attach) == expected.target);
        break;
    case Form::DriveServer:
        // As typed; an empty server names this machine's.
        FUZZ_CHECK(attach == (expected.target.server.empty() ? "localhost" + typed : typed));
        if (!typed.starts_with('[') && !expected.target.server.empty())
            FUZZ_CHECK(AsTheClientLibraryReadsIt(attach) == expected.target);
        break;
    case Form::Network:
        FUZZ_CHECK((Target{server, fileName} == expected.target));
        break;
    case Form::Url:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    brenka::fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    const std::string user = input.Piece();
    const std::string password = input.Piece();
    const std::string location = input.Rest();

    const Expected expected = ExpectedOf(location);
    CheckSplit(location, expected);
    CheckResolve(location, expected, user, password, (flags & 1u) != 0, (flags & 2u) != 0);
    return 0;
}
