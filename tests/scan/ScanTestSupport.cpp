#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include "db/ClientLibrary.h"
#include "ibutils/IbUtils.h"

namespace brenka::test {

namespace {

// The modules' start-up and shutdown around all tests, as the programs do.
class ModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        DatabaseLayerStartup();
        IbUtilsStartup();
    }
    void TearDown() override
    {
        IbUtilsShutdown();
        DatabaseLayerShutdown();
    }
};

const auto* const kModules = ::testing::AddGlobalTestEnvironment(new ModulesEnvironment);

} // namespace

} // namespace brenka::test
