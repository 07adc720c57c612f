// The services manager of the local server.

#include "db/ClientLibrary.h"
#include "db/Errors.h"
#include "db/ServerProperties.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

namespace brenka {
namespace {

// Each test runs between DatabaseLayerStartup and DatabaseLayerShutdown. googletest calls TearDown
// even after a failed assertion, so the layer is shut down either way.
class ServerPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { DatabaseLayerStartup(); }
    void TearDown() override { DatabaseLayerShutdown(); }

    // Sets every property the layer checks, then attaches through SetActive(true), which throws
    // when the attach fails; callers catch that. The user name always comes from
    // ServerCredentials, and only the password varies. LoginPrompt must be false, because a prompt
    // makes SetActive throw ClientError (see RefusalsOfTheLayerItself).
    static void Attach(ServerProperties& sp, TProtocol protocol, const std::string& server, const std::string& password)
    {
        sp.Params = {"user_name=" + test::ServerCredentials().user, "password=" + password};
        sp.Protocol = protocol;
        sp.ServerName = server;
        sp.LoginPrompt = false;
        sp.ServerType = "IBServer";
        sp.Options = OptionBit(TPropertyOption::Version);
        sp.SetActive(true);
    }
};

// Runs once over TCP to localhost and once over the local protocol, which takes an empty server
// name. Each pass attaches, finds "Firebird" in the version text and detaches with
// SetActive(false).
TEST_F(ServerPropertiesTest, FetchesTheVersionWithGoodCredentials)
{
    for (const auto& [protocol, server] :
         {std::pair{TProtocol::TCP, std::string("localhost")}, std::pair{TProtocol::Local, std::string()}}) {
        ServerProperties sp;
        Attach(sp, protocol, server, test::ServerCredentials().password);
        EXPECT_TRUE(sp.Active());
        EXPECT_NE(sp.FetchVersionInfo().find("Firebird"), std::string::npos);
        sp.SetActive(false);
        EXPECT_FALSE(sp.Active());
    }
}

TEST_F(ServerPropertiesTest, BadCredentialsGiveTheServersSqlCode)
{
    // The local services manager is the server's too: the password is
    // checked, never skipped by an in-process engine.
    for (const auto& [protocol, server] :
         {std::pair{TProtocol::TCP, std::string("localhost")}, std::pair{TProtocol::Local, std::string()}}) {
        // A fresh object for each protocol, so a failure on the first leaves nothing behind for
        // the second.
        ServerProperties sp;
        try {
            Attach(sp, protocol, server, "not-the-password");
            // Reached only if Attach returned without throwing.
            ADD_FAILURE() << "attached";
        } catch (const InterBaseError& e) {
            // Firebird 3 reports a failed login as "Your user name and
            // password are not defined", SQL code -902.
            EXPECT_EQ(e.SQLCode(), -902) << e.what();
        }
        // A refused attach must leave the object inactive, whether or not the exception was caught
        // above.
        EXPECT_FALSE(sp.Active());
    }
}

// Each refusal comes as ClientError, not as the server's InterBaseError, so the layer itself
// refuses: an unknown ServerType, LoginPrompt set to true, and a fetch while inactive. The object
// stays inactive throughout.
TEST_F(ServerPropertiesTest, RefusalsOfTheLayerItself)
{
    ServerProperties sp;
    sp.ServerType = "NoSuchServer";
    EXPECT_THROW(sp.SetActive(true), ClientError);
    sp.ServerType = "IBServer";
    sp.LoginPrompt = true;
    EXPECT_THROW(sp.SetActive(true), ClientError);
    sp.LoginPrompt = false;
    EXPECT_THROW(sp.FetchVersionInfo(), ClientError);
    EXPECT_FALSE(sp.Active());
}

} // namespace
} // namespace brenka
