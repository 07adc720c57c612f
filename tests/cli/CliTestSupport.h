#pragma once
// What the runs of brenka-cli share: the program, the environment of a
// script that knows the credentials, and a database with lagging generators.

#include <string>
#include <vector>

#include "support/ProductSchema.h"
#include "support/TempDatabase.h"
#include "support/RunProcess.h"

namespace brenka::test {

inline const std::string kCli = BRENKA_CLI_PATH;

inline Environment WithCredentials()
{
    const Credentials c = ServerCredentials();
    return {{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}};
}

// The seven fixed tables, JEDTL lagging (120 against 100), and CUST from
// SYNCTABLEID lagging (8 against 7).
inline std::vector<std::string> LaggingSchema(const std::string& withoutTable = "")
{
    std::vector<std::string> sql = KeldaSchema(withoutTable);
    sql.insert(sql.end(), {"CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR CUST_GEN",
                           "INSERT INTO CUST VALUES (8)", "SET GENERATOR CUST_GEN TO 7",
                           "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'Y')", "INSERT INTO JEDTL VALUES (120)",
                           "SET GENERATOR JEDTLNO_GENERATOR TO 100"});
    return sql;
}

// The rows a tab-separated run lists for LaggingSchema before adjusting.
inline const std::string kLaggingRows =
    "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\nCUST\tCUST_GEN\t8\t7\tCUSTNO\n";

} // namespace brenka::test
