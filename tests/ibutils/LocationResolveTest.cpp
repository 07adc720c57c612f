// Resolution of typed locations, with the local-server probe's answer
// supplied by the test.

#include "ibutils/IbUtils.h"
#include "ibutils/LocationResolver.h"
#include "db/Errors.h"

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
INSTANTIATE_TEST_SUITE_P(WorkedExamples, ResolveTable, ::testing::Values(
    ResolveCase{"ServerForm", R"(srv:C:\data\x.ib)", true, true, false, "srv", R"(C:\data\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"NetworkForm", R"(\\srv\C:\data\x.ib)", true, true, false, "srv", R"(C:\data\x.ib)", R"(srv:C:\data\x.ib)", P::TCP},
    ResolveCase{"BarePathServerRuns", R"(C:\data\x.ib)", true, true, true, "", R"(C:\data\x.ib)", std::nullopt, P::Local},
    ResolveCase{"BarePathNoServer", R"(C:\data\x.ib)", true, false, true, "localhost", R"(C:\data\x.ib)", R"(localhost:C:\data\x.ib)", P::TCP},
    ResolveCase{"LocalhostServerRuns", R"(localhost:C:\x.ib)", true, true, true, "localhost", R"(C:\x.ib)", std::nullopt, P::Local},
    ResolveCase{"LocalhostNoServer", R"(localhost:C:\x.ib)", true, false, true, "localhost", R"(C:\x.ib)", std::nullopt, P::TCP},
    ResolveCase{"OneColonServerRuns", "srv:/opt/x.ib", true, true, true, "", "srv:/opt/x.ib", std::nullopt, P::Local},
    ResolveCase{"OneColonNoServer", "srv:/opt/x.ib", true, false, true, "localhost", "srv:/opt/x.ib", "localhost:srv:/opt/x.ib", P::TCP}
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
INSTANTIATE_TEST_SUITE_P(NonAscii, ResolveTable, ::testing::Values(
    ResolveCase{"ServerFormPath", "srv:C:\\donn\u00E9es\\\u65E5\u672C.fdb", true, true, false, "srv", "C:\\donn\u00E9es\\\u65E5\u672C.fdb", std::nullopt, P::TCP},
    ResolveCase{"NetworkFormServerAndPath", "\\\\\u0441\u0435\u0440\u0432\u0435\u0440\\C:\\\u0431\u0430\u0437\u0430.fdb", true, true, false,
                "\u0441\u0435\u0440\u0432\u0435\u0440", "C:\\\u0431\u0430\u0437\u0430.fdb", "\u0441\u0435\u0440\u0432\u0435\u0440:C:\\\u0431\u0430\u0437\u0430.fdb", P::TCP},
    ResolveCase{"BarePath", "/srv/\u00E9\u00E8/\U0001F600.fdb", true, false, true, "localhost", "/srv/\u00E9\u00E8/\U0001F600.fdb", "localhost:/srv/\u00E9\u00E8/\U0001F600.fdb", P::TCP},
    ResolveCase{"ColonWithin255CharactersSeen", "srv:" + Repeat("\u00E9", 200) + "C:", true, true, false, "srv", Repeat("\u00E9", 200) + "C:", std::nullopt, P::TCP}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A database path may have at most 255 characters in every form of location:
// at the limit it is used whole, one character more is refused before the
// probe is asked and before anything is written.
struct LimitCase {
    const char* name;
    std::string location;
    std::optional<std::string> fileName; // nullopt: refused
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTable, UsesThePathWholeOrRefusesIt)
{
    const LimitCase& c = GetParam();
    for (const bool probeLocalServer : {true, false}) {
        std::string location = c.location;
        std::string server = "old server";
        std::string fileName = "old file";
        TProtocol protocol = P::SPX;
        int asked = 0;
        const LocalServerProbe probe = [&](const std::string&, const std::string&) {
            ++asked;
            return false;
        };
        const auto resolve = [&] {
            ResolveDatabaseLocation("SYSDBA", "pw", location, server, fileName, protocol, probeLocalServer, probe);
        };
        if (c.fileName) {
            resolve();
            EXPECT_EQ(fileName, *c.fileName);
            continue;
        }
        try {
            resolve();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("at most 255"), std::string::npos) << e.what();
        }
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(location, c.location);
        EXPECT_EQ(server, "old server");
        EXPECT_EQ(fileName, "old file");
        EXPECT_EQ(protocol, P::SPX);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(PathLength, LimitTable, ::testing::Values(
    LimitCase{"ServerFormAt255", "srv:C:" + Repeat("a", 253), "C:" + Repeat("a", 253)},
    LimitCase{"ServerFormPast255", "srv:C:" + Repeat("a", 254), std::nullopt},
    LimitCase{"LocalhostServerFormPast255", "localhost:C:" + Repeat("a", 254), std::nullopt},
    LimitCase{"NetworkFormAt255", "\\\\srv\\/tmp:x/" + Repeat("a", 248), "/tmp:x/" + Repeat("a", 248)},
    LimitCase{"NetworkFormPast255", "\\\\srv\\/tmp:x/" + Repeat("a", 248) + "b", std::nullopt},
    LimitCase{"NetworkFormWithoutServerPast255", "\\\\" + Repeat("a", 256), std::nullopt},
    LimitCase{"BarePathAt255", "/" + Repeat("a", 254), "/" + Repeat("a", 254)},
    LimitCase{"BarePathPast255", "/" + Repeat("a", 255), std::nullopt},
    LimitCase{"ColonAs255thCharacterPast255", "srv:" + Repeat("a", 254) + ":x", std::nullopt},
    // The colon lies beyond the characters searched, so this is a bare path,
    // and a longer one than allowed.
    LimitCase{"ColonBeyond255IsALongBarePath", "srv:" + Repeat("a", 255) + "C:\\x", std::nullopt},
    // Characters count, not bytes.
    LimitCase{"TwoByteCharactersAt255", "srv:C:" + Repeat("\u00E9", 253), "C:" + Repeat("\u00E9", 253)},
    LimitCase{"TwoByteCharactersPast255", "srv:C:" + Repeat("\u00E9", 254), std::nullopt},
    LimitCase{"ThreeByteCharactersAt255", "\\\\srv\\C:\\" + Repeat("\u65E5", 252), "C:\\" + Repeat("\u65E5", 252)},
    LimitCase{"ThreeByteCharactersPast255", "\\\\srv\\C:\\" + Repeat("\u65E5", 253), std::nullopt},
    LimitCase{"FourByteCharactersAt255", "/" + Repeat("\U0001F600", 254), "/" + Repeat("\U0001F600", 254)},
    LimitCase{"FourByteCharactersPast255", "/" + Repeat("\U0001F600", 255), std::nullopt}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SplitServerPath, NoServerPartLeavesAllThreeUnwritten)
{
    for (const std::string& typed :
         std::vector<std::string>{"", R"(C:\x.ib)", "srv:/opt/x.ib", "srv:" + Repeat("a", 255) + "C:"}) {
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
                                  R"(\\srv\)" + Repeat("a", 300)})
        EXPECT_TRUE(HasServerPart(typed)) << typed;
}

} // namespace
} // namespace brenka
