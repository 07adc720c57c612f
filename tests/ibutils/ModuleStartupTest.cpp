// Start-up and shutdown of the location utilities module.

#include "ibutils/IbUtils.h"
#include "ibutils/IbUtilsModule.h"

#include "db/ClientLibrary.h"
#include "db/Errors.h"

#include <gtest/gtest.h>

namespace brenka {
namespace {

TEST(IbUtilsModule, StartupHoldsTheRegisteredLibraryUntilShutdown)
{
    DatabaseLayerStartup();
    IbUtilsStartup();
    EXPECT_EQ(ibutils::ServerTypeName, "IBServer");
    ASSERT_NE(ibutils::ClientLibrary, nullptr);
    EXPECT_EQ(ibutils::ClientLibrary, GetClientLibrary("IBServer"));

    // The module keeps its own reference: the library outlives its removal
    // from the registry until the module lets go.
    const std::weak_ptr<ClientLibrary> held = ibutils::ClientLibrary;
    DatabaseLayerShutdown();
    EXPECT_FALSE(held.expired());
    IbUtilsShutdown();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(ibutils::ServerTypeName, "");
    EXPECT_EQ(ibutils::ClientLibrary, nullptr);
}

TEST(IbUtilsModule, StartupBeforeTheDatabaseLayerFails)
{
    UnregisterClientLibrary("IBServer");
    EXPECT_THROW(IbUtilsStartup(), ClientError);
    EXPECT_EQ(ibutils::ClientLibrary, nullptr);
}

} // namespace
} // namespace brenka
