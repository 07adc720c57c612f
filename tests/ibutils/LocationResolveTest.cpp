// Resolution of typed locations, with the local-server probe's answer
// supplied by the test.

#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brenka {
namespace {

using P = TProtocol;

std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

struct ResolveCase {
    const char* name;
    std::string location;
    bool probeLocalServer;
    bool probeAnswer;
    bool probeAsked;
    std::string server;
    std::string fileName;
    std::optional<std::string> locationAfter; // nullopt: unchanged
    TProtocol protocol;
};

void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResolveTable : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTable, GivesServerFileNameLocationAndProtocol)
{
    const ResolveCase& c = GetParam();
    // Leading and trailing blanks: the probe must get the credentials as passed.
    const std::string user = " SYSDBA ";
    const std::string password = " p w ";
    std::string location = c.location;
    std::string server = "old server";
    std::string fileName = "old file";
    TProtocol protocol = c.protocol == P::TCP ? P::NamedPipe : P::SPX;

    int asked = 0;
    const LocalServerProbe probe = [&](const std::string& u, const std::string& p) {
        ++asked;
        EXPECT_EQ(u, user);
        EXPECT_EQ(p, password);
        return c.probeAnswer;
    };
    ResolveDatabaseLocation(user, password, location, server, fileName, protocol, c.probeLocalServer, probe);

    EXPECT_EQ(asked, c.probeAsked ? 1 : 0);
    EXPECT_EQ(server, c.server);
    EXPECT_EQ(fileName, c.fileName);
    EXPECT_EQ(location, c.locationAfter.value_or(c.location));
    EXPECT_EQ(protocol, c.protocol);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(LocationForms, ResolveTable, ::testing::Values(
    ResolveCase{"ServerForm", R"(srv:C:\data\x.ib)", true, true, false, "srv", R"(C:\data\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"NetworkForm", R"(\\srv\C:\data\x.ib)", true, true, false, "srv", R"(C:\data\x.ib)", R"(srv:C:\data\x.ib)", P::TCP},
    ResolveCase{"BarePathServerRuns", R"(C:\data\x.ib)", true, true, true, "", R"(C:\data\x.ib)", std::nullopt, P::Local},
    ResolveCase{"BarePathNoServer", R"(C:\data\x.ib)", true, false, true, "localhost", R"(C:\data\x.ib)", R"(localhost:C:\data\x.ib)", P::TCP},
    ResolveCase{"LocalhostServerRuns", R"(localhost:C:\x.ib)", true, true, true, "localhost", R"(C:\x.ib)", std::nullopt, P::Local},
    ResolveCase{"LocalhostNoServer", R"(localhost:C:\x.ib)", true, false, true, "localhost", R"(C:\x.ib)", std::nullopt, P::TCP},
    // A server name, a colon and an absolute path: the server form of a
    // Linux server, reached over TCP whatever the probe would say.
    ResolveCase{"HostPathServerRuns", "srv:/opt/x.ib", true, true, false, "srv", "/opt/x.ib", std::nullopt, P::TCP},
    ResolveCase{"HostPathNoServer", "srv:/opt/x.ib", true, false, false, "srv", "/opt/x.ib", std::nullopt, P::TCP}
), [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EdgeCases, ResolveTable, ::testing::Values(
    ResolveCase{"LocalhostAnyCaseKeepsCase", R"(LocalHost:C:\x.ib)", true, true, true, "LocalHost", R"(C:\x.ib)", std::nullopt, P::Local},
    ResolveCase{"LeadingBlankIsNotLocalhost", R"( localhost:C:\x.ib)", true, true, false, " localhost", R"(C:\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"HostWithPortIsNotLocalhost", R"(localhost/3050:C:\x.ib)", true, true, false, "localhost/3050", R"(C:\x.ib)", std::nullopt, P::TCP},
    // Only a to z are upper-cased: the long s (whose Unicode capital is S) stays.
    ResolveCase{"NonAsciiLetterNotUpperCased", "localho\u017Ft:C:\\x.ib", true, true, false, "localho\u017Ft", R"(C:\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"EmptyServer", R"(:C:\x.ib)", true, true, false, "", R"(C:\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"NetworkServerAlone", R"(\\srv)", true, true, false, "", "srv", ":srv", P::TCP},
    ResolveCase{"NetworkPrefixAlone", R"(\\)", true, true, false, "", "", ":", P::TCP},
    ResolveCase{"NetworkThirdBackslash", R"(\\\srv\x)", true, true, false, "", R"(srv\x)", R"(:srv\x)", P::TCP},
    ResolveCase{"SingleBackslashIsBarePath", R"(\data\x.ib)", true, true, true, "", R"(\data\x.ib)", std::nullopt, P::Local},
    ResolveCase{"NetworkWithoutDriveLetter", R"(\\srv\share\x.ib)", true, true, false, "srv", R"(share\x.ib)", R"(srv:share\x.ib)", P::TCP},
    ResolveCase{"ColonAs255thCharacterSeen", "srv:" + Repeat("a", 254) + ":", true, true, false, "srv", Repeat("a", 254) + ":", std::nullopt, P::TCP},
    ResolveCase{"ProbeOffBarePathIsLocal", R"(C:\x.ib)", false, false, false, "", R"(C:\x.ib)", std::nullopt, P::Local},
    ResolveCase{"ProbeOffLocalhostStillProbedYes", R"(localhost:C:\x.ib)", false, true, true, "localhost", R"(C:\x.ib)", std::nullopt, P::Local},
    ResolveCase{"ProbeOffLocalhostStillProbedNo", R"(localhost:C:\x.ib)", false, false, true, "localhost", R"(C:\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"EmptyLocationNoServer", "", true, false, true, "localhost", "", "localhost:", P::TCP},
    ResolveCase{"EmptyLocationServerRuns", "", true, true, true, "", "", std::nullopt, P::Local}
), [](const auto& info) { return std::string(info.param.name); });

// UTF-8 text passes through unchanged.
// The server forms of a Linux server and the client library's URLs: never
// probed, not even for localhost, which names the server over TCP here.
INSTANTIATE_TEST_SUITE_P(HostPathAndUrl, ResolveTable, ::testing::Values(
    ResolveCase{"Localhost", "localhost:/db/x.fdb", true, true, false, "localhost", "/db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"LocalhostUpperCase", "LOCALHOST:/db/x.fdb", false, true, false, "LOCALHOST", "/db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"Ipv4", "127.0.0.1:/db/x.fdb", true, true, false, "127.0.0.1", "/db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"HostWithPort", "db-host.example.org/3050:/db/x.fdb", true, true, false, "db-host.example.org/3050", "/db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"HostWithService", "db_host/gds_db:/db/x.fdb", true, true, false, "db_host/gds_db", "/db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"Ipv6", "[::1]:/db/x.fdb", true, true, false, "[::1]", "/db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"Ipv6WithPort", "[fe80::1:2]/3051:/db/a:b.fdb", true, true, false, "[fe80::1:2]/3051", "/db/a:b.fdb", std::nullopt, P::TCP},
    ResolveCase{"Ipv4MappedIpv6", "[::ffff:127.0.0.1]:/x", true, true, false, "[::ffff:127.0.0.1]", "/x", std::nullopt, P::TCP},
    ResolveCase{"PathWithColonBeyondTheSlash", "srv:/a:b", true, true, false, "srv", "/a:b", std::nullopt, P::TCP},
    ResolveCase{"Url", "inet://localhost//db/x.fdb", true, true, false, "", "inet://localhost//db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"UrlAnyCase", "INET4://127.0.0.1:3050//x", true, true, false, "", "INET4://127.0.0.1:3050//x", std::nullopt, P::TCP},
    ResolveCase{"Url6", "inet6://[::1]/x.fdb", true, true, false, "", "inet6://[::1]/x.fdb", std::nullopt, P::TCP},
    // Not a server name before the colon: bare paths, probed as before.
    ResolveCase{"DriveLetterWithSlashes", "C:/data/x.ib", true, false, true, "localhost", "C:/data/x.ib", "localhost:C:/data/x.ib", P::TCP},
    ResolveCase{"EmptyServerName", ":/x.ib", true, true, true, "", ":/x.ib", std::nullopt, P::Local},
    ResolveCase{"BlankInServerName", "my host:/x.ib", true, true, true, "", "my host:/x.ib", std::nullopt, P::Local},
    ResolveCase{"EmptyPort", "srv/:/x.ib", true, true, true, "", "srv/:/x.ib", std::nullopt, P::Local},
    // No closing bracket: not an address, so the colons count as before.
    ResolveCase{"UnclosedBracket", "[::1:/x.ib", true, true, false, "[", ":1:/x.ib", std::nullopt, P::TCP},
    ResolveCase{"NotAnAddressInBrackets", "[host]:/x.ib", true, true, true, "", "[host]:/x.ib", std::nullopt, P::Local},
    ResolveCase{"HostNamedInet", "inet:x.ib", true, true, false, "inet", "x.ib", std::nullopt, P::TCP}
), [](const auto& info) { return std::string(info.param.name); });

// host:NAME with NAME an alias of the server's databases.conf or a path of
// any kind, as the client library reads it: the server opens what NAME
// names, and nothing asks the probe. A drive letter, an empty name and a
// server text that is no host name leave the location a bare path.
INSTANTIATE_TEST_SUITE_P(HostAndName, ResolveTable, ::testing::Values(
    ResolveCase{"LocalhostAlias", "localhost:kelda", true, false, false, "localhost", "kelda", std::nullopt, P::TCP},
    ResolveCase{"LocalhostAliasServerRuns", "LOCALHOST:kelda", true, true, false, "LOCALHOST", "kelda", std::nullopt, P::TCP},
    ResolveCase{"Ipv4PortAlias", "127.0.0.1/3050:kelda", true, false, false, "127.0.0.1/3050", "kelda", std::nullopt, P::TCP},
    ResolveCase{"ServiceAlias", "localhost/gds_db:kelda", true, false, false, "localhost/gds_db", "kelda", std::nullopt, P::TCP},
    ResolveCase{"Ipv6Alias", "[::1]:kelda", true, false, false, "[::1]", "kelda", std::nullopt, P::TCP},
    ResolveCase{"Ipv6PortAlias", "[::1]/3051:kelda", true, false, false, "[::1]/3051", "kelda", std::nullopt, P::TCP},
    ResolveCase{"RelativePath", "srv:data/x.ib", true, true, false, "srv", "data/x.ib", std::nullopt, P::TCP},
    ResolveCase{"BlankBeforeThePath", "localhost: /db/x.fdb", true, true, false, "localhost", " /db/x.fdb", std::nullopt, P::TCP},
    ResolveCase{"AliasBeyondAscii", "db1:kelda_\u00E9t\u00E9", true, true, false, "db1", "kelda_\u00E9t\u00E9", std::nullopt, P::TCP},
    ResolveCase{"DriveLetterAndName", "C:kelda", true, false, true, "localhost", "C:kelda", "localhost:C:kelda", P::TCP},
    ResolveCase{"NothingAfterTheColon", "srv:", true, true, true, "", "srv:", std::nullopt, P::Local},
    ResolveCase{"BlankInHostName", "my host:kelda", true, true, true, "", "my host:kelda", std::nullopt, P::Local},
    ResolveCase{"PathBeforeTheColon", "/db/a:b.fdb", true, false, true, "localhost", "/db/a:b.fdb", "localhost:/db/a:b.fdb", P::TCP},
    ResolveCase{"DotBeforeTheColon", "./x:y.fdb", true, true, true, "", "./x:y.fdb", std::nullopt, P::Local}
), [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(NonAscii, ResolveTable, ::testing::Values(
    ResolveCase{"ServerFormPath", "srv:C:\\donn\u00E9es\\\u65E5\u672C.fdb", true, true, false, "srv", "C:\\donn\u00E9es\\\u65E5\u672C.fdb", std::nullopt, P::TCP},
    ResolveCase{"NetworkFormServerAndPath", "\\\\\u0441\u0435\u0440\u0432\u0435\u0440\\C:\\\u0431\u0430\u0437\u0430.fdb", true, true, false,
                "\u0441\u0435\u0440\u0432\u0435\u0440", "C:\\\u0431\u0430\u0437\u0430.fdb", "\u0441\u0435\u0440\u0432\u0435\u0440:C:\\\u0431\u0430\u0437\u0430.fdb", P::TCP},
    ResolveCase{"BarePath", "/srv/\u00E9\u00E8/\U0001F600.fdb", true, false, true, "localhost", "/srv/\u00E9\u00E8/\U0001F600.fdb", "localhost:/srv/\u00E9\u00E8/\U0001F600.fdb", P::TCP},
    ResolveCase{"ColonWithin255CharactersSeen", "srv:" + Repeat("\u00E9", 200) + "C:", true, true, false, "srv", Repeat("\u00E9", 200) + "C:", std::nullopt, P::TCP}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A database path is used whole at any length, in every form of location:
// nothing is cut and nothing refused, so that the server opens the database
// typed, or says why not.
struct LongPathCase {
    const char* name;
    std::string location;
    std::string server; // with the probe answering no
    std::string fileName;
};

void PrintTo(const LongPathCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongPathTable : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPathTable, UsesThePathWhole)
{
    const LongPathCase& c = GetParam();
    for (const bool probeLocalServer : {true, false}) {
        std::string location = c.location;
        std::string server, fileName;
        TProtocol protocol = P::SPX;
        ResolveDatabaseLocation("SYSDBA", "pw", location, server, fileName, protocol, probeLocalServer,
                                [](const std::string&, const std::string&) { return false; });
        EXPECT_EQ(fileName, c.fileName);
        if (probeLocalServer) {
            EXPECT_EQ(server, c.server);
        }
        if (c.location.starts_with("\\\\")) {
            EXPECT_EQ(location, c.server + ":" + c.fileName);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(PathLength, LongPathTable, ::testing::Values(
    LongPathCase{"ServerForm300", "srv:C:" + Repeat("a", 298), "srv", "C:" + Repeat("a", 298)},
    LongPathCase{"ServerForm800", "srv:C:" + Repeat("a", 798), "srv", "C:" + Repeat("a", 798)},
    LongPathCase{"NetworkForm300", "\\\\srv\\/tmp/" + Repeat("a", 295), "srv", "/tmp/" + Repeat("a", 295)},
    LongPathCase{"NetworkForm800", "\\\\srv\\/tmp/" + Repeat("a", 795), "srv", "/tmp/" + Repeat("a", 795)},
    LongPathCase{"NetworkFormWithoutServer800", "\\\\" + Repeat("a", 800), "", Repeat("a", 800)},
    LongPathCase{"BarePath300", "/" + Repeat("a", 299), "localhost", "/" + Repeat("a", 299)},
    LongPathCase{"BarePath800", "/" + Repeat("a", 799), "localhost", "/" + Repeat("a", 799)},
    // The colon searched for lies within the first 255 characters of the
    // path, the path runs far beyond.
    LongPathCase{"ColonAs255thCharacterLongPath", "srv:" + Repeat("a", 254) + ":" + Repeat("b", 500), "srv", Repeat("a", 254) + ":" + Repeat("b", 500)},
    // The colon lies beyond the characters searched, and a server text with
    // a blank is no host name, so this is a bare path, taken whole.
    LongPathCase{"ColonBeyond255IsALongBarePath", "my srv:" + Repeat("a", 255) + "C:\\x", "localhost", "my srv:" + Repeat("a", 255) + "C:\\x"},
    // With a host name before the colon, the rest is the server's to read.
    LongPathCase{"HostAndLongName", "srv:" + Repeat("a", 255) + "C:\\x", "srv", Repeat("a", 255) + "C:\\x"},
    // Characters beyond ASCII: two, three and four bytes each.
    LongPathCase{"TwoByteCharacters800", "srv:C:" + Repeat("\u00E9", 798), "srv", "C:" + Repeat("\u00E9", 798)},
    LongPathCase{"ThreeByteCharacters300", "\\\\srv\\C:\\" + Repeat("\u65E5", 297), "srv", "C:\\" + Repeat("\u65E5", 297)},
    LongPathCase{"FourByteCharacters300", "/" + Repeat("\U0001F600", 299), "localhost", "/" + Repeat("\U0001F600", 299)}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SplitServerPath, NoServerPartLeavesAllThreeUnwritten)
{
    for (const std::string& typed :
         std::vector<std::string>{"", R"(C:\x.ib)", "C:/opt/x.ib", "my srv:" + Repeat("a", 255) + "C:", "srv:"}) {
        std::string location = typed;
        std::string server = "old server";
        std::string fileName = "old file";
        EXPECT_FALSE(HasServerPart(typed)) << typed;
        EXPECT_FALSE(SplitServerPath(location, server, fileName)) << typed;
        EXPECT_EQ(location, typed);
        EXPECT_EQ(server, "old server");
        EXPECT_EQ(fileName, "old file");
    }
}

TEST(HasServerPart, TellsTheFormWithoutLimitingThePath)
{
    for (const std::string& typed :
         std::vector<std::string>{R"(srv:C:\x.ib)", R"(\\srv\x.ib)", R"(\\)", ":C:", "srv:C:" + Repeat("a", 300),
                                  R"(\\srv\)" + Repeat("a", 300), "srv:/x", "[::1]/3050:/x", "inet://srv/x",
                                  "localhost:kelda", "srv/gds_db:kelda"})
        EXPECT_TRUE(HasServerPart(typed)) << typed;
}

} // namespace
} // namespace brenka
