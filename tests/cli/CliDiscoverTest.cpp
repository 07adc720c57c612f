// brenka-cli --discover on Firebird's own sample database, employee, built
// from Debian's firebird3.0-examples: the pairs its triggers make, keys
// imported above the generators, listed, raised, and the database's own
// trigger inserting next; and the refusal of such a database without the
// option.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

using ::testing::HasSubstr;

const char* const kEmployeeScript = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

// The sample database's script run into the test's own database, which
// takes the place of the file the script would create.
void BuildEmployee(const TempDatabase& db)
{
    ASSERT_TRUE(std::filesystem::exists(kEmployeeScript))
        << kEmployeeScript << " is missing: install firebird3.0-examples (scripts/install-deps.sh tests)";
    TempFolder folder("brenka-employee-");
    const std::string script = (folder.Path() / "employee.sql").string();
    const ProcessResult unpacked =
        RunProcess("/bin/sh",
                   {"-c", "gzip -dc \"$1\" | sed \"s|^create database 'employee.fdb';|connect '$2';|\" > \"$3\"", "sh",
                    kEmployeeScript, "localhost:" + db.Path(), script},
                   {});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const ProcessResult built = RunProcess("/usr/bin/isql-fb", {"-q", "-b", "-i", script}, WithCredentials());
    ASSERT_EQ(built.status, 0) << built.out << built.err;
}

ProcessResult Cli(const TempDatabase& db, std::vector<std::string> args)
{
    args.push_back(db.Path());
    return RunProcess(kCli, args, WithCredentials());
}

// Rows with keys above the generators, as an import writes them.
const std::vector<std::string> kImport = {
    "insert into customer (cust_no, customer, country) values (2000, 'Imported', 'USA')",
    "insert into employee (emp_no, first_name, last_name, phone_ext, hire_date, dept_no, job_code, job_grade, "
    "job_country, salary) select 500, first_name, 'Imported', phone_ext, hire_date, dept_no, job_code, job_grade, "
    "job_country, salary from employee where emp_no = 2",
};

TEST(CliDiscover, TheEmployeeDatabaseFromItsTriggersToTheNextInsert)
{
    TempDatabase db(3);
    BuildEmployee(db);

    // Exactly the two pairs its triggers make, each with its source.
    const ProcessResult found = Cli(db, {"--discover", "--all", "--format", "tsv"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "CUSTOMER\tCUST_NO_GEN\t\t1015\tok\t\tSET_CUST_NO\tCUST_NO\n"
                         "EMPLOYEE\tEMP_NO_GEN\t\t145\tok\t\tSET_EMP_NO\tEMP_NO\n");
    EXPECT_EQ(found.err, "");

    db.Execute(kImport);
    const ProcessResult lagging = Cli(db, {"--discover", "--format", "tsv"});
    EXPECT_EQ(lagging.status, 1) << lagging.err;
    EXPECT_EQ(lagging.out, "CUSTOMER\tCUST_NO_GEN\t2000\t1015\tSET_CUST_NO\tCUST_NO\n"
                           "EMPLOYEE\tEMP_NO_GEN\t500\t145\tSET_EMP_NO\tEMP_NO\n");

    const ProcessResult adjusted = Cli(db, {"--discover", "--adjust", "--format", "json"});
    EXPECT_EQ(adjusted.status, 1) << adjusted.err; // lagging generators were found (and raised)
    EXPECT_THAT(adjusted.out, HasSubstr("\"status\": \"set\", \"after\": 2000"));
    EXPECT_THAT(adjusted.out, HasSubstr("\"source\": \"SET_EMP_NO\""));

    // The database's own triggers give the next keys.
    db.Execute({"insert into customer (customer, country) values ('Next', 'USA')",
                "insert into employee (first_name, last_name, phone_ext, hire_date, dept_no, job_code, job_grade, "
                "job_country, salary) select first_name, 'Next', phone_ext, hire_date, dept_no, job_code, job_grade, "
                "job_country, salary from employee where emp_no = 2"});
    EXPECT_EQ(db.QueryInt("select cust_no from customer where customer = 'Next'"), 2001);
    EXPECT_EQ(db.QueryInt("select emp_no from employee where last_name = 'Next'"), 501);
}

TEST(CliDiscover, EveryFormatTellsTheSource)
{
    TempDatabase db(3);
    BuildEmployee(db);
    db.Execute(kImport);
    struct Case {
        const char* format;
        std::string expected;
    };
    const Case cases[] = {
        {"table", "CUSTOMER                         CUST_NO_GEN                             2000         1015  "
                  "SET_CUST_NO\n"},
        {"json", "\"room\": 2147481647, \"source\": \"SET_CUST_NO\"}"},
        {"openmetrics", "table=\"CUSTOMER\",key=\"CUST_NO\",generator=\"CUST_NO_GEN\",source=\"SET_CUST_NO\"}"},
        {"sql", "-- CUSTOMER (CUST_NO), generator CUST_NO_GEN: lagging, highest key 2000, generator at 1015; "
                "source SET_CUST_NO.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const ProcessResult r = Cli(db, {"--discover", "--format", c.format});
        EXPECT_THAT(r.out, HasSubstr(c.expected)) << r.err;
    }
}

TEST(CliDiscover, WithoutTheOptionTheMissingTableIsNamedAndTheWayAroundIt)
{
    TempDatabase db(3);
    BuildEmployee(db);
    const ProcessResult r = Cli(db, {"--format", "tsv"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "brenka-cli: " + db.Path() +
                         ": The database has no table SYNCTABLEID. brenka-cli --discover finds the "
                         "generators that feed its keys from the catalog.\n");
}

// A table, key and generator stored in mixed case and beyond ASCII: the
// script names them as stored, and isql-fb applying it raises the generator.
TEST(CliDiscover, TheScriptNamesTheCatalogsOwnNamesAsStored)
{
    TempDatabase db(3);
    db.Execute({"create generator \"Gén_Widget\"",
                "create table \"Widget\" (\"Nr\" integer not null primary key, \"Name\" varchar(10))",
                "insert into \"Widget\" values (9, 'w')",
                "create trigger \"Widget_BI\" for \"Widget\" before insert as begin "
                "if (NEW.\"Nr\" is null) then NEW.\"Nr\" = GEN_ID(\"Gén_Widget\", 1); end"});
    const ProcessResult script = Cli(db, {"--discover", "--format", "sql"});
    EXPECT_EQ(script.status, 1) << script.err;
    EXPECT_THAT(script.out, HasSubstr("SELECT GEN_ID(\"Gén_Widget\", MAXVALUE(0,\n"
                                      "    COALESCE((SELECT MAX(\"Nr\") FROM \"Widget\""));
    EXPECT_THAT(script.out, HasSubstr("; source Widget_BI."));

    TempFolder folder("brenka-script-");
    const std::string file = (folder.Path() / "raise.sql").string();
    std::ofstream(file) << script.out;
    const ProcessResult applied =
        RunProcess("/usr/bin/isql-fb", {"-q", "-b", "-i", file, "localhost:" + db.Path()}, WithCredentials());
    EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_EQ(ExactGenerator(db, "\"Gén_Widget\""), 9);
}

// SYNCTABLEID names one generator for ORDERS, its trigger another: both are
// checked, and a warning names both.
TEST(CliDiscover, TwoSourcesThatDisagreeAreBothCheckedWithAWarning)
{
    TempDatabase db;
    db.Execute(WithListed({
        "CREATE GENERATOR ORDERS_GEN",
        "CREATE GENERATOR ORDERS_ALT",
        "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY)",
        "INSERT INTO SYNCTABLEID (TABLENAME, GENERATORNAME, ENABLED) VALUES ('ORDERS', 'ORDERS_GEN', 'Y')",
        "INSERT INTO ORDERS (ID) VALUES (30)",
        "CREATE TRIGGER ORDERS_BI FOR ORDERS BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(ORDERS_ALT, 1); END",
    }));
    const ProcessResult r = Cli(db, {"--discover", "--format", "tsv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "ORDERS\tORDERS_GEN\t30\t0\tSYNCTABLEID\tID\nORDERS\tORDERS_ALT\t30\t0\tORDERS_BI\tID\n");
    EXPECT_EQ(r.err, "brenka-cli: Warning: " + db.Path() +
                         ": table ORDERS, key ID: generator ORDERS_GEN from SYNCTABLEID, generator "
                         "ORDERS_ALT from ORDERS_BI; both are checked.\n");
}

} // namespace
} // namespace brenka::test
