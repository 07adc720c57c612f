// Fuzzes the splitting and resolution of a typed database location. The
// local-server probe is answered from the input, so every row of the
// resolution table is reached without a server. Each result is compared
// with a plain model of the rules: the file path is taken whole, at any
// length, and nothing is refused.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "misc/Utf8Text.h"

namespace {

using brenka::TProtocol;

// How far into the path the server form's own colon is looked for.
constexpr std::size_t kColonSearchChars = 255;
const std::string kUnwritten = "\x01unwritten";

bool StartsCharacter(std::string_view text, std::size_t i)
{
    return brenka::IsUtf8Boundary(text, i);
}

std::string FirstCharacters(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsCharacter(text, i) && seen++ == count)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

struct Split {
    bool hasServer = false;
    std::string location, server, fileName;
    // The Windows forms (two backslashes, a drive letter's colon) may name
    // the local server; host:/path and the URLs never ask the probe.
    bool windowsForm = false;
};

// host:/path as a Linux administrator types it: a host name of two or more
// characters, an IPv4 address or a bracketed IPv6 address, with an optional
// /port or /service, then a colon and an absolute path.
bool OneOf(char c, std::string_view set)
{
    return set.find(c) != std::string_view::npos;
}

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

bool IsWord(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return IsAsciiAlnum(c) || OneOf(c, "._-"); });
}

bool IsHost(std::string_view host)
{
    if (host.size() >= 3 && host.front() == '[' && host.back() == ']') {
        const std::string_view inside = host.substr(1, host.size() - 2);
        return inside.find(':') != std::string_view::npos && std::ranges::all_of(inside, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) || OneOf(c, ":.");
               });
    }
    return host.size() >= 2 && !OneOf(host.front(), ".-") && IsWord(host);
}

// The server text: a host, or a host, a slash and a port or service name.
bool IsServer(std::string_view server)
{
    const std::size_t slash = server.find('/');
    if (slash == std::string_view::npos)
        return IsHost(server);
    return IsHost(server.substr(0, slash)) && IsWord(server.substr(slash + 1));
}

bool MatchHostPath(const std::string& location, std::size_t colon, Split& split)
{
    if (colon == std::string::npos || location.compare(colon + 1, 1, "/") != 0 ||
        !IsServer(std::string_view(location).substr(0, colon)))
        return false;
    split = {true, location, location.substr(0, colon), location.substr(colon + 1)};
    return true;
}

bool IsUrl(const std::string& location)
{
    std::string head = location.substr(0, 8);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.starts_with("inet://") || head.starts_with("inet4://") || head.starts_with("inet6://");
}

Split ModelSplit(const std::string& location)
{
    if (location.starts_with("\\\\")) {
        const std::string rest = location.substr(2);
        const std::size_t slash = rest.find('\\');
        Split s{true, "", slash == std::string::npos ? "" : rest.substr(0, slash), "", true};
        s.fileName = slash == std::string::npos ? rest : rest.substr(slash + 1);
        s.location = s.server + ":" + s.fileName;
        return s;
    }
    // A URL is the client library's to read: handed on whole.
    if (IsUrl(location))
        return {true, location, "", location};
    Split s;
    // An IPv6 address's own colons come before the drive-letter rule.
    if (location.starts_with('[') && location.find(']') != std::string::npos &&
        MatchHostPath(location, location.find(':', location.find(']')), s))
        return s;
    const std::size_t colon = location.find(':');
    if (colon == std::string::npos)
        return {false, location, "", ""};
    // The colon of the path is looked for among its first characters only.
    const std::string path = location.substr(colon + 1);
    if (FirstCharacters(path, kColonSearchChars).find(':') != std::string::npos)
        return {true, location, location.substr(0, colon), path, true};
    if (MatchHostPath(location, colon, s))
        return s;
    return {false, location, "", ""};
}

bool IsLocalHost(const std::string& server)
{
    std::string upper = server;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper == "LOCALHOST";
}

void CheckSplit(const std::string& typed)
{
    std::string location = typed, server = kUnwritten, fileName = kUnwritten;
    const Split model = ModelSplit(typed);
    const bool hasServer = brenka::SplitServerPath(location, server, fileName);
    FUZZ_CHECK(brenka::HasServerPart(typed) == model.hasServer);
    if (!hasServer) {
        // False leaves all three unwritten.
        FUZZ_CHECK(location == typed && server == kUnwritten && fileName == kUnwritten);
        return;
    }
    FUZZ_CHECK(hasServer == model.hasServer);
    FUZZ_CHECK(location == model.location && server == model.server && fileName == model.fileName);
    // Both parts are taken from the text as typed.
    FUZZ_CHECK(typed.find(server) != std::string::npos);
    FUZZ_CHECK(typed.find(fileName) != std::string::npos);
}

void CheckResolve(const std::string& typed, const std::string& user, const std::string& password, bool probeSwitch,
                  bool probeAnswer)
{
    int probeCalls = 0;
    const brenka::LocalServerProbe probe = [&](const std::string& u, const std::string& p) {
        ++probeCalls;
        FUZZ_CHECK(u == user && p == password);
        return probeAnswer;
    };
    std::string location = typed, server = kUnwritten, fileName = kUnwritten;
    TProtocol protocol = TProtocol::SPX;
    const Split split = ModelSplit(typed);
    brenka::ResolveDatabaseLocation(user, password, location, server, fileName, protocol, probeSwitch, probe);

    FUZZ_CHECK(probeCalls <= 1);
    FUZZ_CHECK(protocol == TProtocol::TCP || protocol == TProtocol::Local);
    if (split.hasServer) {
        const bool asks = split.windowsForm && IsLocalHost(split.server);
        FUZZ_CHECK(probeCalls == (asks ? 1 : 0));
        FUZZ_CHECK(protocol == (asks && probeAnswer ? TProtocol::Local : TProtocol::TCP));
        FUZZ_CHECK(server == split.server && fileName == split.fileName && location == split.location);
        return;
    }
    FUZZ_CHECK(probeCalls == (probeSwitch ? 1 : 0));
    FUZZ_CHECK(fileName == typed);
    if (!probeSwitch || probeAnswer) {
        FUZZ_CHECK(protocol == TProtocol::Local && server.empty() && location == typed);
    } else {
        FUZZ_CHECK(protocol == TProtocol::TCP && server == "localhost" && location == "localhost:" + typed);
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

    CheckSplit(location);
    CheckResolve(location, user, password, (flags & 1u) != 0, (flags & 2u) != 0);
    return 0;
}
