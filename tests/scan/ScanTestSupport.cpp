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

std::vector<std::string> KeldaSchema(const std::string& withoutTable, const std::string& withoutGenerator)
{
    struct Fixed {
        const char *table, *field, *generator;
    };
    static const Fixed kFixed[] = {
        {"JEDTL", "JEDETAILNO", "JEDTLNO_GENERATOR"},
        {"SYNCCHANGELOG", "SYNCCHANGELOGNO", "SYNCCHANGELOGNO_GEN"},
        {"SYNCDBGUID", "SYNCDBGUIDNO", "SYNCDBGUIDNO_GEN"},
        {"SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"},
        {"SYNCEXPHISTORY", "SYNCEXPHISTORYNO", "SYNCEXPHISTORYNO_GEN"},
        {"SYNCIMPHISTORY", "SYNCIMPHISTORYNO", "SYNCIMPHISTORYNO_GEN"},
        {"SYNCUNRESOLVEDLOG", "SYNCUNRESOLVEDLOGNO", "SYNCUNRESOLVEDLOGNO_GEN"},
    };
    std::vector<std::string> ddl = {"CREATE ROLE KELDA_USER",
                                    "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, "
                                    "GENERATORNAME VARCHAR(31), ENABLED CHAR(1))"};
    for (const Fixed& f : kFixed) {
        if (withoutTable != f.table)
            ddl.push_back(std::string("CREATE TABLE ") + f.table + " (" + f.field + " INTEGER NOT NULL PRIMARY KEY)");
        if (withoutGenerator != f.generator)
            ddl.push_back(std::string("CREATE GENERATOR ") + f.generator);
    }
    return ddl;
}

} // namespace brenka::test
