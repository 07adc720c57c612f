// The local-server probe against the real local Firebird server. Each case
// runs the probe in a child process with an environment of its own.

#include "support/RunProcess.h"
#include "support/XvfbDisplay.h"

#include "../faults/TcpRelay.h"

#include "support/TempDatabase.h"

#include <iostream>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace brenka {
namespace {

using test::WindowMaker;
using test::XvfbDisplay;
using Env = std::map<std::string, std::optional<std::string>>;

// No password for this user can ever be checked: the client refuses the
// name before it asks anything.
const std::string kTooLongUser(300, 'u');

class LocalServerProbe : public ::testing::Test {
protected:
    // Runs the helper; Extra comes on top of a base environment with no
    // display, the default lock directory and the given credentials.
    static std::string Run(const std::vector<std::string>& args, const std::string& user, const std::string& password,
                           const Env& extra = {})
    {
        Env env{{"DISPLAY", std::nullopt},         {"FIREBIRD_LOCK", std::nullopt},          {"ISC_USER", std::nullopt},
                {"ISC_PASSWORD", std::nullopt},    {"BRENKA_TEST_UNREGISTER", std::nullopt}, {"BRENKA_TEST_USER", user},
                {"BRENKA_TEST_PASSWORD", password}};
        for (const auto& [name, value] : extra)
            env[name] = value;
        const test::ProcessResult r = test::RunProcess(BRENKA_PROBE_CHILD, args, test::EnvironmentWith(env));
        // What it says on stderr stays visible beside the test's own output.
        std::cerr << r.err;
        std::string out = r.out;
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    static std::string Good(const std::vector<std::string>& args, const Env& extra = {})
    {
        const test::Credentials c = test::ServerCredentials();
        return Run(args, c.user, c.password, extra);
    }

    static bool StartsWith(const std::string& text, const std::string& prefix) { return text.starts_with(prefix); }
};

TEST_F(LocalServerProbe, GoodCredentialsAttachAndAnswerYes)
{
    const std::string attach = Good({"attach"});
    EXPECT_TRUE(StartsWith(attach, "attached ")) << attach;
    EXPECT_NE(attach.find("Firebird"), std::string::npos) << attach;
    EXPECT_EQ(Good({"probe"}), "answer true");
    // A bare path is then reached locally, with no server name.
    EXPECT_EQ(Good({"resolve", "/var/db/x.fdb"}), "resolved Local [] [/var/db/x.fdb] [/var/db/x.fdb]");
}

TEST_F(LocalServerProbe, WrongPasswordIsRefusedByTheServerAndAnswersYes)
{
    // "service_mgr" with no host reaches the local server over the loopback
    // provider, never an in-process engine, so the server checks the
    // password and refuses it with SQL code -902, which counts as a running
    // server.
    const std::string attach = Run({"attach"}, "SYSDBA", "not-the-password");
    std::cout << "attach with a wrong password: " << attach << "\n";
    EXPECT_TRUE(StartsWith(attach, "InterBaseError -902 ")) << attach;
    EXPECT_EQ(Run({"probe"}, "SYSDBA", "not-the-password"), "answer true");
    EXPECT_EQ(Run({"probe"}, "no_such_user", ""), "answer true");
}

TEST_F(LocalServerProbe, OtherSqlCodeAnswersNo)
{
    // The client library refuses a user name of more than 255 bytes in the
    // attach parameters with SQL code -901.
    const std::string attach = Run({"attach"}, kTooLongUser, "x");
    std::cout << "attach with a 300-character user name: " << attach << "\n";
    EXPECT_TRUE(StartsWith(attach, "InterBaseError -901 ")) << attach;
    EXPECT_EQ(Run({"probe"}, kTooLongUser, "x"), "answer false");
    // A bare path then falls back to "localhost" over TCP.
    EXPECT_EQ(Run({"resolve", "/var/db/x.fdb"}, kTooLongUser, "x"),
              "resolved TCP [localhost] [/var/db/x.fdb] [localhost:/var/db/x.fdb]");
}

TEST_F(LocalServerProbe, OtherErrorClassReachesTheCaller)
{
    // Without "IBServer" in the registry, activating the service raises
    // ClientError, which the probe does not absorb.
    const Env unregistered{{"BRENKA_TEST_UNREGISTER", "1"}};
    const std::string probe = Good({"probe"}, unregistered);
    EXPECT_TRUE(StartsWith(probe, "ClientError ")) << probe;
    EXPECT_NE(probe.find("IBServer"), std::string::npos) << probe;
    for (const char* location : {"/var/db/x.fdb", "localhost:C:\\x.fdb", ":/var/db/x.fdb"}) {
        const std::string resolve = Good({"resolve", location}, unregistered);
        EXPECT_TRUE(StartsWith(resolve, "ClientError ")) << location << ": " << resolve;
    }
    // No probe, no service: the error does not arise. host:/path never asks
    // the probe, localhost included.
    EXPECT_EQ(Good({"resolve", "srv:C:\\x.fdb"}, unregistered), "resolved TCP [srv] [C:\\x.fdb] [srv:C:\\x.fdb]");
    EXPECT_EQ(Good({"resolve", "LOCALHOST:/var/db/x.fdb"}, unregistered),
              "resolved TCP [LOCALHOST] [/var/db/x.fdb] [LOCALHOST:/var/db/x.fdb]");
}

TEST_F(LocalServerProbe, ServerWindowAloneAnswersYes)
{
    std::unique_ptr<XvfbDisplay> xvfb;
    std::unique_ptr<WindowMaker> maker;
    try {
        xvfb = std::make_unique<XvfbDisplay>();
        maker = std::make_unique<WindowMaker>(xvfb->Name());
    } catch (const std::exception& e) {
        FAIL() << "This test needs its own Xvfb display: " << e.what();
    }
    // Every way the attach could go would now end in an error or a no: the
    // user name is refused and the server type unknown. Only the window can
    // answer yes.
    const Env hopeless{{"DISPLAY", xvfb->Name()}, {"BRENKA_TEST_UNREGISTER", "1"}};
    const std::string before = Run({"probe"}, kTooLongUser, "x", hopeless);
    EXPECT_TRUE(StartsWith(before, "ClientError ")) << before;

    const xcb_window_t window = maker->Create(maker->Root());
    maker->SetClass(window, "ibserver", "IB_Server");
    maker->SetName(window, "Interbase Server");
    maker->Sync();

    EXPECT_EQ(Run({"probe"}, kTooLongUser, "x", hopeless), "answer true");
    EXPECT_EQ(Run({"resolve", "/var/db/x.fdb"}, kTooLongUser, "x", hopeless),
              "resolved Local [] [/var/db/x.fdb] [/var/db/x.fdb]");
}

TEST_F(LocalServerProbe, SilentServerEndsTheResolutionWithinTheAttachTimeout)
{
    // A hung server: its port takes the connection and nothing answers. The
    // services attach gives up after its connect time-out (15 s), and the
    // error goes out as the database attach's would, instead of a yes or no
    // that would send the run to the same silent port for another 15 s.
    test::SilentServer server;
    const Env silent{{"BRENKA_TEST_PROBE_SERVER", "127.0.0.1/" + std::to_string(server.Port())}};
    const auto start = std::chrono::steady_clock::now();
    const std::string resolve = Good({"resolve", "/var/db/x.fdb"}, silent);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("probe of a silent server: %s after %.1f s\n", resolve.c_str(), seconds);
    EXPECT_EQ(resolve, "InterBaseError -923 connection rejected by remote interface");
    EXPECT_LT(seconds, 15.0 + 2.0);
    EXPECT_GE(server.Accepted(), 1u);
}

TEST_F(LocalServerProbe, WindowCheckOffLeavesTheDisplayAlone)
{
    std::unique_ptr<test::SilentDisplay> display;
    try {
        display = std::make_unique<test::SilentDisplay>();
    } catch (const std::exception& e) {
        FAIL() << "This test needs a local X socket of its own: " << e.what();
    }
    // The services manager answers at once; the display would hold the
    // probe for the window check's bound.
    const Env settings{{"DISPLAY", display->Name()}, {"BRENKA_TEST_NO_WINDOW", "1"}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Good({"probe"}, settings), "answer true");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(display->Accepted(), 0u);
}

} // namespace
} // namespace brenka
