// Fuzzes the splitting and resolution of a typed database location. The
// local-server probe is answered from the input, so every row of the
// resolution table is reached without a server. Each result is compared
// with a plain model of the rules, and the limits are checked on their own:
// a file path of more than 255 characters is refused, never cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "db/Errors.h"
#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "misc/Utf8Text.h"

namespace {

using brenka::TProtocol;

constexpr std::size_t kMaxPathChars = 255;
const std::string kUnwritten = "\x01unwritten";

bool StartsCharacter(std::string_view text, std::size_t i)
{
    return brenka::IsUtf8Boundary(text, i);
}

std::size_t CharacterCount(std::string_view text)
{
    return brenka::Utf8Length(text);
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
    bool refused = false; // a path of more than kMaxPathChars characters
    std::string location, server, fileName;
};

Split ModelSplit(const std::string& location)
{
    if (location.starts_with("\\\\")) {
        const std::string rest = location.substr(2);
        const std::size_t slash = rest.find('\\');
        Split s{true, false, "", slash == std::string::npos ? "" : rest.substr(0, slash), ""};
        s.fileName = slash == std::string::npos ? rest : rest.substr(slash + 1);
        s.refused = CharacterCount(s.fileName) > kMaxPathChars;
        s.location = s.server + ":" + s.fileName;
        return s;
    }
    const std::size_t colon = location.find(':');
    if (colon == std::string::npos)
        return {false, false, location, "", ""};
    // The colon of the path is looked for among its first characters only.
    const std::string path = location.substr(colon + 1);
    if (FirstCharacters(path, kMaxPathChars).find(':') == std::string::npos)
        return {false, false, location, "", ""};
    return {true, CharacterCount(path) > kMaxPathChars, location, location.substr(0, colon), path};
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
    bool hasServer = false;
    try {
        hasServer = brenka::SplitServerPath(location, server, fileName);
        FUZZ_CHECK(!model.refused);
    } catch (const brenka::Exception&) {
        FUZZ_CHECK(model.refused);
    }
    FUZZ_CHECK(brenka::HasServerPart(typed) == model.hasServer);
    if (!hasServer) {
        // False, and a refusal, leave all three unwritten.
        FUZZ_CHECK(location == typed && server == kUnwritten && fileName == kUnwritten);
        return;
    }
    FUZZ_CHECK(hasServer == model.hasServer);
    FUZZ_CHECK(location == model.location && server == model.server && fileName == model.fileName);
    FUZZ_CHECK(CharacterCount(fileName) <= kMaxPathChars);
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
    const bool refused = split.hasServer ? split.refused : CharacterCount(typed) > kMaxPathChars;
    try {
        brenka::ResolveDatabaseLocation(user, password, location, server, fileName, protocol, probeSwitch, probe);
        FUZZ_CHECK(!refused);
    } catch (const brenka::Exception&) {
        // Refused before the probe and before anything is written.
        FUZZ_CHECK(refused && probeCalls == 0);
        FUZZ_CHECK(location == typed && server == kUnwritten && fileName == kUnwritten);
        FUZZ_CHECK(protocol == TProtocol::SPX);
        return;
    }

    FUZZ_CHECK(probeCalls <= 1);
    FUZZ_CHECK(protocol == TProtocol::TCP || protocol == TProtocol::Local);
    if (split.hasServer) {
        const bool asks = IsLocalHost(split.server);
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
