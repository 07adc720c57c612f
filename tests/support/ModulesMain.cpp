// The entry of the tests that run as the programs do: the database layer's
// and the location utilities' start-up before the first test, their shutdown
// after the last, called in order rather than left to static initialisation.

#include <gtest/gtest.h>

#include "db/ClientLibrary.h"
#include "ibutils/IbUtils.h"

namespace {

class ModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        brenka::DatabaseLayerStartup();
        brenka::IbUtilsStartup();
    }
    void TearDown() override
    {
        brenka::IbUtilsShutdown();
        brenka::DatabaseLayerShutdown();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ModulesEnvironment); // owned by gtest
    return RUN_ALL_TESTS();
}
