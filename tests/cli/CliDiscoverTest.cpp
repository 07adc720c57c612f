// brenka-cli --discover on Firebird's own sample database, employee, built
// from Debian's firebird3.0-examples: the pairs its triggers make, keys
// imported above the generators, listed, raised, and the database's own
// trigger inserting next; and the refusal of such a database without the
// option.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    EXPECT_EQ(found.out, "CUSTOMER\tCUST_NO_GEN\t\t1015\tok\t\tSET_CUST_NO\n"
                         "EMPLOYEE\tEMP_NO_GEN\t\t145\tok\t\tSET_EMP_NO\n");
    EXPECT_EQ(found.err, "");

    db.Execute(kImport);
    const ProcessResult lagging = Cli(db, {"--discover", "--format", "tsv"});
    EXPECT_EQ(lagging.status, 1) << lagging.err;
    EXPECT_EQ(lagging.out, "CUSTOMER\tCUST_NO_GEN\t2000\t1015\tSET_CUST_NO\n"
                           "EMPLOYEE\tEMP_NO_GEN\t500\t145\tSET_EMP_NO\n");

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
    EXPECT_EQ(r.out, "ORDERS\tORDERS_GEN\t30\t0\tSYNCTABLEID\nORDERS\tORDERS_ALT\t30\t0\tORDERS_BI\n");
    EXPECT_EQ(r.err, "brenka-cli: Warning: " + db.Path() +
                         ": table ORDERS, key ID: generator ORDERS_GEN from SYNCTABLEID, generator "
                         "ORDERS_ALT from ORDERS_BI; both are checked.\n");
}

// Hostile triggers, as a careful administrator's database may hold them:
// rows imported with their keys first, then the triggers.
std::vector<std::string> HostileTriggers(unsigned dialect)
{
    const std::string bigKey = dialect == 3 ? "bigint" : "numeric(18,0)";
    const std::string bigRow = dialect == 3 ? "9000000000000000000" : "9007199254740992";
    std::vector<std::string> sql;
    for (const char* generator : {"G_DEAD", "G_OVER1", "G_OVER2", "G_TWO_A", "G_TWO_B", "G_UPD", "G_SEL", "G_INV",
                                  "G_VAR", "G_NUM", "G_VC", "G_CH", "G_DEC", "G_N91", "G_BIG", "G_ODD", "G_ZOK"})
        sql.push_back(std::string("create generator ") + generator);
    for (const char* table : {"T_DEAD", "T_OVER1", "T_OVER2", "T_TWO", "T_UPD", "T_SEL", "T_VAR", "T_NUM", "T_ODD",
                              "T_ZOK"})
        sql.push_back(std::string("create table ") + table + " (ID integer not null primary key)");
    sql.insert(sql.end(),
               {
                   "create table T_INV (ID integer not null primary key, INV_NO integer)",
                   "create table T_DOC (ID integer not null primary key, DOC_NO integer)",
                   "create table T_VC (ID varchar(10) not null primary key)",
                   "create table T_CH (ID char(10) not null primary key)",
                   "create table T_DEC (ID decimal(18,2) not null primary key)",
                   "create table T_N91 (ID numeric(9,1) not null primary key)",
                   "create table T_BIG (ID " + bigKey + " not null primary key)",
                   "create table T_EMPTY (ID integer generated by default as identity (start with -5) primary key)",
               });
    for (const char* table : {"T_DEAD", "T_OVER1", "T_OVER2", "T_TWO", "T_UPD", "T_SEL", "T_VAR", "T_NUM", "T_ODD",
                              "T_DEC", "T_N91"})
        sql.push_back(std::string("insert into ") + table + " (ID) values (100)");
    sql.insert(
        sql.end(),
        {
            "insert into T_ZOK (ID) values (40)",
            "insert into T_INV (ID, INV_NO) values (100, 1)",
            "insert into T_DOC (ID, DOC_NO) values (1, 1)",
            "insert into T_VC (ID) values ('100')",
            "insert into T_CH (ID) values ('100')",
            "insert into T_BIG (ID) values (" + bigRow + ")",
            "set generator G_INV to 1",
            "create trigger DEAD_BI for T_DEAD before insert as begin if (1 = 0) then NEW.ID = GEN_ID(G_DEAD, 1); end",
            "create trigger OVER1_BI for T_OVER1 before insert as begin NEW.ID = GEN_ID(G_OVER1, 1); "
            "NEW.ID = (select max(ID) + 1 from T_OVER1); end",
            "create trigger OVER2_BI for T_OVER2 before insert as begin NEW.ID = GEN_ID(G_OVER2, 1); NEW.ID = null; end",
            "create trigger TWO_A for T_TWO before insert position 0 as begin NEW.ID = GEN_ID(G_TWO_A, 1); end",
            "create trigger TWO_B for T_TWO before insert position 5 as begin NEW.ID = GEN_ID(G_TWO_B, 1); end",
            "create trigger UPD_BIU for T_UPD before insert or update as begin "
            "if (updating) then NEW.ID = GEN_ID(G_UPD, 1); end",
            "create trigger SEL_BI for T_SEL before insert as begin "
            "select GEN_ID(G_SEL, 1) from RDB$DATABASE where 1 = 0 into NEW.ID; end",
            "create trigger INV_BI for T_INV before insert as begin NEW.INV_NO = GEN_ID(G_INV, 1); "
            "if (NEW.ID < 0) then NEW.ID = GEN_ID(G_INV, 1); end",
            "create trigger VAR_BI for T_VAR before insert as declare variable V integer; begin "
            "V = GEN_ID(G_VAR, 1); NEW.ID = V; end",
            "create trigger NUM_BI for T_NUM before insert as begin NEW.ID = GEN_ID(G_NUM, 1); end",
            "create trigger DOC_BI for T_DOC before insert as begin NEW.DOC_NO = GEN_ID(G_NUM, 1); end",
            "create trigger VC_BI for T_VC before insert as begin NEW.ID = GEN_ID(G_VC, 1); end",
            "create trigger CH_BI for T_CH before insert as begin NEW.ID = GEN_ID(G_CH, 1); end",
            "create trigger DEC_BI for T_DEC before insert as begin NEW.ID = GEN_ID(G_DEC, 1); end",
            "create trigger N91_BI for T_N91 before insert as begin NEW.ID = GEN_ID(G_N91, 1); end",
            "create trigger BIG_BI for T_BIG before insert as begin NEW.ID = GEN_ID(G_BIG, 1); end",
            "create trigger ODD_BI for T_ODD before insert as declare variable V integer; begin "
            "NEW.ID = GEN_ID(G_ODD, 1); execute statement 'select 1 from rdb$database' into :V; end",
            "create trigger ZOK_BI for T_ZOK before insert as begin "
            "if (NEW.ID is null) then NEW.ID = GEN_ID(G_ZOK, 1); end",
        });
    return sql;
}

TEST(CliDiscover, HostileTriggersRaiseOnlyWhatSurelyFeedsTheKeyAndNoTableStopsTheRun)
{
    for (const unsigned dialect : {1u, 3u}) {
        SCOPED_TRACE("dialect " + std::to_string(dialect));
        TempDatabase db(dialect);
        db.Execute(HostileTriggers(dialect));
        // More than a 64-bit step below its key.
        ExactGenerator(db, "G_BIG", -9223372036854775000);
        std::map<std::string, std::int64_t> before;
        for (const char* generator : {"G_DEAD", "G_OVER1", "G_OVER2", "G_TWO_A", "G_UPD", "G_SEL", "G_INV", "G_NUM",
                                      "G_VC", "G_CH", "G_DEC", "G_N91", "G_BIG", "G_ODD"})
            before[generator] = ExactGenerator(db, generator);
        const std::string identity = "RDB$" + std::to_string(db.QueryInt(
                                                  "select cast(substring(rdb$generator_name from 5) as integer) "
                                                  "from rdb$relation_fields where rdb$relation_name = 'T_EMPTY' "
                                                  "and rdb$generator_name is not null"));
        before[identity] = ExactGenerator(db, identity);

        const ProcessResult r = Cli(db, {"--discover", "--adjust", "--all", "--format", "tsv"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        // The refused candidates first, then the checks in table order, an
        // odd table skipped in its place; the generator that also numbers a
        // column lags and stays.
        const std::string decimal = dialect == 3 ? "BIGINT with scale 2" : "DOUBLE PRECISION with scale 2";
        EXPECT_EQ(r.out, "T_DEAD\tG_DEAD\t\t\tskipped\tassigned only under a condition\tDEAD_BI\n"
                         "T_DOC\tG_NUM\t\t\tskipped\tgenerator assigned to another column\tDOC_BI\n"
                         "T_INV\tG_INV\t\t\tskipped\tassigned only under a condition\tINV_BI\n"
                         "T_ODD\tG_ODD\t\t\tskipped\tcode not understood\tODD_BI\n"
                         "T_OVER1\tG_OVER1\t\t\tskipped\tkey assigned again afterwards\tOVER1_BI\n"
                         "T_OVER2\tG_OVER2\t\t\tskipped\tkey assigned again afterwards\tOVER2_BI\n"
                         "T_SEL\tG_SEL\t\t\tskipped\tassigned only under a condition\tSEL_BI\n"
                         "T_TWO\tG_TWO_A\t\t\tskipped\tlater trigger TWO_B may assign the key\tTWO_A\n"
                         "T_UPD\tG_UPD\t\t\tskipped\tnot assigned to the key on insert\tUPD_BIU\n"
                         "T_BIG\tG_BIG\t\t\tskipped\tthe generator lags by more than a 64-bit step\tBIG_BI\n"
                         "T_CH\tG_CH\t\t\tskipped\tkey is CHAR, not an exact integer\tCH_BI\n"
                         "T_DEC\tG_DEC\t\t\tskipped\tkey is " +
                             decimal +
                             ", not an exact integer\tDEC_BI\n"
                             "T_EMPTY\t" +
                             identity +
                             "\t\t-5\tok\t\tidentity\n"
                             "T_N91\tG_N91\t\t\tskipped\tkey is INTEGER with scale 1, not an exact integer\tN91_BI\n"
                             "T_NUM\tG_NUM\t100\t0\tlagging\tgenerator also numbers T_DOC.DOC_NO\tNUM_BI\n"
                             "T_TWO\tG_TWO_B\t100\t0\tset\t\tTWO_B\n"
                             "T_VAR\tG_VAR\t100\t0\tset\t\tVAR_BI\n"
                             "T_VC\tG_VC\t\t\tskipped\tkey is VARCHAR, not an exact integer\tVC_BI\n"
                             "T_ZOK\tG_ZOK\t40\t0\tset\t\tZOK_BI\n");

        // The false pairs, the generator that numbers more than a key, the
        // odd tables and the empty one: as they were.
        for (const auto& [generator, value] : before)
            EXPECT_EQ(ExactGenerator(db, generator), value) << generator;
        // The true pairs: the next insert through the database's own
        // triggers gets a free key.
        db.Execute({"insert into T_VAR (ID) values (null)", "insert into T_TWO (ID) values (null)",
                    "insert into T_ZOK (ID) values (null)"});
        EXPECT_EQ(db.QueryInt("select max(ID) from T_VAR"), 101);
        EXPECT_EQ(db.QueryInt("select max(ID) from T_TWO"), 101);
        EXPECT_EQ(db.QueryInt("select max(ID) from T_ZOK"), 41);
    }
}

} // namespace
} // namespace brenka::test
