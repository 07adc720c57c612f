// Rows name their key column: ORDERLINE, whose key has two columns, is
// checked once per column, and its two rows differ by their key in every
// format, while a table checked once keeps its plain name in the table
// format.

#include <string>

#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace brenka::test {
namespace {

// Every table here holds keys while its generator was never set, so it stands at 0 and each row
// lags. The expected exit status of 1 matches the lagging database in the monitoring tests, where
// a clean database gives 0 and a failed one gives 2.
TEST(CliKeyColumn, TwoKeyColumnsOfOneTableAreTwoRowsNamedByTheirKey)
{
    TempDatabase db;
    // ORDERLINE's primary key spans ORDERNO and LINENO, so it yields one row per key column. CUST
    // has a single-column key and yields one row.
    db.Execute(WithListed({
        "CREATE TABLE ORDERLINE (ORDERNO INTEGER NOT NULL, LINENO INTEGER NOT NULL, PRIMARY KEY (ORDERNO, LINENO))",
        "CREATE GENERATOR ORDERLINE_GEN",
        "INSERT INTO ORDERLINE VALUES (40, 3)",
        "INSERT INTO SYNCTABLEID VALUES ('ORDERLINE', 'ORDERLINE_GEN', 'Y')",
        "CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY)",
        "CREATE GENERATOR CUST_GEN",
        "INSERT INTO CUST VALUES (8)",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'Y')",
    }));

    const ProcessResult tsv = RunProcess(kCli, {"--format", "tsv", db.Path()}, WithCredentials());
    // The tsv columns are table, generator, highest key, generator value and key column. Each
    // ORDERLINE row takes the highest value of its own column, so LINENO gives 3 and ORDERNO gives
    // 40, not one maximum of the pair.
    EXPECT_EQ(tsv.status, 1) << tsv.err;
    // In the catalog's order.
    EXPECT_EQ(tsv.out, "CUST\tCUST_GEN\t8\t0\tCUSTNO\n"
                       "ORDERLINE\tORDERLINE_GEN\t3\t0\tLINENO\n"
                       "ORDERLINE\tORDERLINE_GEN\t40\t0\tORDERNO\n");

    const ProcessResult json = RunProcess(kCli, {"--format", "json", db.Path()}, WithCredentials());
    EXPECT_EQ(json.status, 1) << json.err;
    // Each row is found by substring, so neither the row order nor the fields after "value" are
    // pinned.
    for (const char* row : {"{\"table\": \"ORDERLINE\", \"generator\": \"ORDERLINE_GEN\", \"key\": \"ORDERNO\", "
                            "\"max\": 40, \"value\": 0,",
                            "{\"table\": \"ORDERLINE\", \"generator\": \"ORDERLINE_GEN\", \"key\": \"LINENO\", "
                            "\"max\": 3, \"value\": 0,",
                            "{\"table\": \"CUST\", \"generator\": \"CUST_GEN\", \"key\": \"CUSTNO\", \"max\": 8,"})
        EXPECT_NE(json.out.find(row), std::string::npos) << row << "\n" << json.out;

    // pad31.substr(n) yields 31 - n spaces, padding a name of n characters to 31 columns. For
    // example, "CUST" (4) gets 27 spaces. The numbers are right-aligned to 13 columns, such as 12
    // spaces before "8".
    const std::string pad31(31, ' ');
    const ProcessResult table = RunProcess(kCli, {db.Path()}, WithCredentials());
    EXPECT_EQ(table.status, 1) << table.err;
    // Only ORDERLINE, checked once per key column, is shown as table.column. "ORDERLINE.LINENO"
    // has 16 characters plus 15 spaces of padding.
    EXPECT_EQ(table.out, "TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
                             "    Max Value    Gen Value\n" + "CUST" + pad31.substr(4) + "  CUST_GEN" +
                             pad31.substr(8) + "            8            0\n" + "ORDERLINE.LINENO" + pad31.substr(16) +
                             "  ORDERLINE_GEN" + pad31.substr(13) + "            3            0\n" +
                             "ORDERLINE.ORDERNO" + pad31.substr(17) + "  ORDERLINE_GEN" + pad31.substr(13) +
                             "           40            0\n");
}

} // namespace
} // namespace brenka::test
