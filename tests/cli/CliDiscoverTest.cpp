// brenka-cli --discover on Firebird's own sample database, employee, built
// from Debian's firebird3.0-examples: the pairs its triggers make, keys
// imported above the generators, listed, raised, and the database's own
// trigger inserting next; and the refusal of such a database without the
// option.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

using ::testing::HasSubstr;

// The gzipped script that builds the sample database, at the path the Debian examples package
// installs it to; BuildEmployee fails the test when the file is absent.
const char* const kEmployeeScript = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

// The sample database's script run into the test's own database, which
// takes the place of the file the script would create.
void BuildEmployee(const TempDatabase& db)
{
    // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
    // running after a failure here and reports its own failed checks as well.
    ASSERT_TRUE(std::filesystem::exists(kEmployeeScript))
        << kEmployeeScript << " is missing: install firebird3.0-examples (scripts/install-deps.sh tests)";
    // The unpacked script lives in this folder only while the helper runs, which is long enough
    // for isql-fb to read it.
    TempFolder folder("brenka-employee-");
    const std::string script = (folder.Path() / "employee.sql").string();
    // The shell receives the paths as positional parameters: "sh" becomes $0, then the packed
    // script, the localhost form of the test database and the output file become $1 to $3, so no
    // path is pasted into the command text. sed replaces the script's create database line with a
    // connect to the test's own database, so the script's objects and rows land there.
    const ProcessResult unpacked =
        RunProcess("/bin/sh",
                   {"-c", "gzip -dc \"$1\" | sed \"s|^create database 'employee.fdb';|connect '$2';|\" > \"$3\"", "sh",
                    kEmployeeScript, "localhost:" + db.Path(), script},
                   {});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    // With -b, isql-fb stops at the first failing statement and exits nonzero, so a half-built
    // database shows up here as a nonzero status with isql-fb's own output.
    const ProcessResult built = RunProcess("/usr/bin/isql-fb", {"-q", "-b", "-i", script}, WithCredentials());
    ASSERT_EQ(built.status, 0) << built.out << built.err;
}

// The database path is appended last, after every option the caller gives. The vector is taken by
// value, so the caller's list is not changed.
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
    // The constructor argument is the SQL dialect, as the dialect loop in the hostile-trigger test
    // shows.
    TempDatabase db(3);
    BuildEmployee(db);

    // Exactly the two pairs its triggers make, each with its source.
    const ProcessResult found = Cli(db, {"--discover", "--all", "--format", "tsv"});
    // Exit 0 means nothing lags. The same run after the import gives 1, and a refused database
    // gives 2.
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "CUSTOMER\tCUST_NO_GEN\t\t1015\tok\t\tSET_CUST_NO\tCUST_NO\n"
                         "EMPLOYEE\tEMP_NO_GEN\t\t145\tok\t\tSET_EMP_NO\tEMP_NO\n");
    EXPECT_EQ(found.err, "");

    // The imported keys, 2000 and 500, lie above the generators (1015 and 145), and the import
    // does not move the generators, so both pairs now lag.
    db.Execute(kImport);
    const ProcessResult lagging = Cli(db, {"--discover", "--format", "tsv"});
    EXPECT_EQ(lagging.status, 1) << lagging.err;
    // Without --all, each row has six columns: no status and no note, only lagging pairs.
    EXPECT_EQ(lagging.out, "CUSTOMER\tCUST_NO_GEN\t2000\t1015\tSET_CUST_NO\tCUST_NO\n"
                           "EMPLOYEE\tEMP_NO_GEN\t500\t145\tSET_EMP_NO\tEMP_NO\n");

    const ProcessResult adjusted = Cli(db, {"--discover", "--adjust", "--format", "json"});
    // Adjusting still exits 1, so a script can tell that something had lagged, even though the
    // generators now stand at their keys.
    EXPECT_EQ(adjusted.status, 1) << adjusted.err; // lagging generators were found (and raised)
    // "after": 2000 shows the generator raised exactly to the highest key, not beyond it. The next
    // GEN_ID step then yields 2001, which is checked below.
    EXPECT_THAT(adjusted.out, HasSubstr("\"status\": \"set\", \"after\": 2000"));
    EXPECT_THAT(adjusted.out, HasSubstr("\"source\": \"SET_EMP_NO\""));

    // The database's own triggers give the next keys.
    db.Execute({"insert into customer (customer, country) values ('Next', 'USA')",
                "insert into employee (first_name, last_name, phone_ext, hire_date, dept_no, job_code, job_grade, "
                "job_country, salary) select first_name, 'Next', phone_ext, hire_date, dept_no, job_code, job_grade, "
                "job_country, salary from employee where emp_no = 2"});
    // 2001 = 2000 + 1 and 501 = 500 + 1: each raised generator hands out the first free key.
    EXPECT_EQ(db.QueryInt("select cust_no from customer where customer = 'Next'"), 2001);
    EXPECT_EQ(db.QueryInt("select emp_no from employee where last_name = 'Next'"), 501);
}

TEST(CliDiscover, EveryFormatTellsTheSource)
{
    TempDatabase db(3);
    BuildEmployee(db);
    // The import makes both pairs lag, so the default listing, which has no --all, holds both
    // rows.
    db.Execute(kImport);
    // Each format whole: both rows, and the marks of a scan that ran to its
    // end; what changes from run to run (the time) is masked.
    const std::string path = db.Path();
    // Every per-row metric shares this label prefix; only the table, key, generator and source
    // labels differ.
    const std::string openmetricsLabels = "{database=\"" + path + "\",table=\"";
    // Builds the two lines of one metric, CUSTOMER first and EMPLOYEE second, in the same order as
    // the other formats.
    const auto metric = [&](const std::string& name, const std::string& customer, const std::string& employee) {
        return "brenka_" + name + openmetricsLabels +
               "CUSTOMER\",key=\"CUST_NO\",generator=\"CUST_NO_GEN\",source=\"SET_CUST_NO\"} " + customer + "\n" +
               "brenka_" + name + openmetricsLabels +
               "EMPLOYEE\",key=\"EMP_NO\",generator=\"EMP_NO_GEN\",source=\"SET_EMP_NO\"} " + employee + "\n";
    };
    // Builds the expected statement for one pair. The step is the highest key above the generator
    // minus the generator's value, and MAXVALUE(0, …) keeps it from going below 0. When no key
    // lies above the generator, COALESCE falls back to the generator's own value (for a table with
    // rows) or to 0 (for an empty table), and either way the step is 0. For CUSTOMER the step is
    // 2000 − 1015 = 985 on the first run and 0 on any run after.
    const auto statement = [](const std::string& table, const std::string& key, const std::string& generator,
                              const std::string& highest, const std::string& value, const std::string& source) {
        // Generator names are double-quoted so that the server takes them exactly as stored.
        const std::string g = "\"" + generator + "\"";
        return "-- " + table + " (" + key + "), generator " + generator + ": lagging, highest key " + highest +
               ", generator at " + value + "; source " + source + ".\n" + "SELECT GEN_ID(" + g +
               ", MAXVALUE(0,\n    COALESCE((SELECT MAX(\"" + key + "\") FROM \"" + table + "\" WHERE \"" + key +
               "\" > GEN_ID(" + g + ", 0)),\n             IIF(EXISTS(SELECT 1 FROM \"" + table + "\"), GEN_ID(" + g +
               ", 0), 0))\n    - GEN_ID(" + g + ", 0))) AS " + g + "\nFROM RDB$DATABASE;\n\n";
    };
    struct Case {
        const char* format;
        std::string expected;
    };
    // Derived numbers in these outputs: lag 985 = 2000 − 1015 and 355 = 500 − 145. Room 2147481647
    // = 2147483647 − 2000 and 32267 = 32767 − 500. The room ratios are 2147481647 / 2147483647 ≈
    // 0.99999907 and 32267 / 32767 ≈ 0.98474.
    const Case cases[] = {
        {"table", "TableName                        Generator Name                     Max Value    Gen Value  Source\n"
                  "CUSTOMER                         CUST_NO_GEN                             2000         1015  "
                  "SET_CUST_NO\n"
                  "EMPLOYEE                         EMP_NO_GEN                               500          145  "
                  "SET_EMP_NO\n"},
        {"json", "[\n  {\"database\": \"" + path +
                     "\", \"rows\": [\n"
                     "    {\"table\": \"CUSTOMER\", \"generator\": \"CUST_NO_GEN\", \"key\": \"CUST_NO\", \"max\": "
                     "2000, \"value\": 1015, "
                     "\"status\": \"lagging\", \"room\": 2147481647, \"source\": \"SET_CUST_NO\"},\n"
                     "    {\"table\": \"EMPLOYEE\", \"generator\": \"EMP_NO_GEN\", \"key\": \"EMP_NO\", \"max\": 500, "
                     "\"value\": 145, "
                     "\"status\": \"lagging\", \"room\": 32267, \"source\": \"SET_EMP_NO\"}\n"
                     "  ], \"complete\": true, \"error\": null}\n]\n"},
        {"openmetrics",
         "# HELP brenka_generator_value The generator's value as the scan read it.\n"
         "# TYPE brenka_generator_value gauge\n" +
             metric("generator_value", "1015", "145") +
             "# HELP brenka_generator_lag How far the generator stands below its table's highest key; 0 when it "
             "does not lag.\n# TYPE brenka_generator_lag gauge\n" +
             metric("generator_lag", "985", "355") +
             "# HELP brenka_key_room_ratio The share of the key type's range left above the generator and the "
             "table's highest key.\n# TYPE brenka_key_room_ratio gauge\n" +
             metric("key_room_ratio", "0.9999990686774249", "0.9847407452620014") +
             "# HELP brenka_table_max_key The table's highest key, where the scan read it (only keys above the "
             "generator are read).\n# TYPE brenka_table_max_key gauge\n" +
             metric("table_max_key", "2000", "500") +
             "# HELP brenka_scan_complete 1 when the database's scan completed, 0 when it failed or timed out.\n"
             "# TYPE brenka_scan_complete gauge\n"
             "brenka_scan_complete{database=\"" +
             path +
             "\"} 1\n"
             "# HELP brenka_scan_duration_seconds How long the database's scan took.\n"
             "# TYPE brenka_scan_duration_seconds gauge\n"
             "brenka_scan_duration_seconds{database=\"" +
             path +
             "\"} TIME\n"
             "# HELP brenka_scan_start_time_seconds When the database's scan began, in seconds since the epoch.\n"
             "# TYPE brenka_scan_start_time_seconds gauge\n"
             "brenka_scan_start_time_seconds{database=\"" +
             path + "\"} TIME\n# EOF\n"},
        {"sql", "-- Lagging generators of " + path +
                    ",\n-- found by brenka-cli VERSION on TIME.\n"
                    "-- Apply with: isql-fb -i THIS_FILE DATABASE (user and password from -user and\n"
                    "-- -password or ISC_USER and ISC_PASSWORD). Each statement raises its generator\n"
                    "-- to the table's highest key when it runs, only if it still lags then; it never\n"
                    "-- lowers one. Running the script again changes nothing.\n\n"
                    "-- Dialect 3 reads and adds the generators' full 64-bit values.\n"
                    "SET SQL DIALECT 3;\n\n" +
                    statement("CUSTOMER", "CUST_NO", "CUST_NO_GEN", "2000", "1015", "SET_CUST_NO") +
                    statement("EMPLOYEE", "EMP_NO", "EMP_NO_GEN", "500", "145", "SET_EMP_NO") + "COMMIT;\n"},
    };
    // Masks the value of every metric whose name ends in _seconds (the duration and the start
    // time). The label block is captured and put back through $1, so only the number becomes TIME.
    const std::regex seconds(R"((_seconds\{[^}]*\}) [0-9.e+]+)");
    // Masks the version and the UTC timestamp in the SQL script's header line, the only other
    // parts that change between runs.
    const std::regex found(R"(found by brenka-cli \S+ on [0-9: -]+ UTC)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // No --all, so only lagging rows appear. Both rows lag, so every format exits 1.
        const ProcessResult r = Cli(db, {"--discover", "--format", c.format});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        // The output is masked first and then compared whole, so any extra or missing line fails
        // the case.
        std::string out = std::regex_replace(r.out, seconds, "$1 TIME");
        out = std::regex_replace(out, found, "found by brenka-cli VERSION on TIME");
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CliDiscover, WithoutTheOptionTheMissingTableIsNamedAndTheWayAroundIt)
{
    TempDatabase db(3);
    BuildEmployee(db);
    // Without --discover the tool reads its pairs from SYNCTABLEID. The sample database has no
    // such table, so the run stops with exit 2, nothing on stdout, and a message that names the
    // option.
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
    // Every name is quoted so that it is stored in mixed case, and the generator's name holds a
    // non-ASCII letter. The single row (key 9) is inserted before the trigger exists.
    db.Execute({"create generator \"Gén_Widget\"",
                "create table \"Widget\" (\"Nr\" integer not null primary key, \"Name\" varchar(10))",
                "insert into \"Widget\" values (9, 'w')",
                "create trigger \"Widget_BI\" for \"Widget\" before insert as begin "
                "if (NEW.\"Nr\" is null) then NEW.\"Nr\" = GEN_ID(\"Gén_Widget\", 1); end"});
    const ProcessResult script = Cli(db, {"--discover", "--format", "sql"});
    EXPECT_EQ(script.status, 1) << script.err;
    // The script quotes each catalog name exactly as stored, so the mixed case and the é survive
    // when isql-fb runs it.
    EXPECT_THAT(script.out, HasSubstr("SELECT GEN_ID(\"Gén_Widget\", MAXVALUE(0,\n"
                                      "    COALESCE((SELECT MAX(\"Nr\") FROM \"Widget\""));
    // The source is the trigger's name, as stored.
    EXPECT_THAT(script.out, HasSubstr("; source Widget_BI."));

    TempFolder folder("brenka-script-");
    const std::string file = (folder.Path() / "raise.sql").string();
    // The temporary stream is flushed and closed at the end of this statement, before isql-fb
    // opens the file.
    std::ofstream(file) << script.out;
    // With -b, exit 0 means every statement in the generated script ran.
    const ProcessResult applied =
        RunProcess("/usr/bin/isql-fb", {"-q", "-b", "-i", file, "localhost:" + db.Path()}, WithCredentials());
    EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
    // The generator started at 0 and the highest key is 9, so the script's step is 9 − 0 and the
    // generator is read back at 9.
    EXPECT_EQ(ExactGenerator(db, "\"Gén_Widget\""), 9);
}

// SYNCTABLEID names one generator for ORDERS, its trigger another: both are
// checked, and a warning names both.
TEST(CliDiscover, TwoSourcesThatDisagreeAreBothCheckedWithAWarning)
{
    TempDatabase db;
    // The insert into SYNCTABLEID below relies on WithListed supplying that table.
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
    // Both generators stand at 0 below key 30. The SYNCTABLEID pair comes first, then the
    // trigger's pair, and each row names its own source.
    EXPECT_EQ(r.out, "ORDERS\tORDERS_GEN\t30\t0\tSYNCTABLEID\tID\nORDERS\tORDERS_ALT\t30\t0\tORDERS_BI\tID\n");
    // The disagreement is only a warning on stderr: the exit status stays 1 because both
    // generators lag.
    EXPECT_EQ(r.err, "brenka-cli: Warning: " + db.Path() +
                         ": table ORDERS, key ID: generator ORDERS_GEN from SYNCTABLEID, generator "
                         "ORDERS_ALT from ORDERS_BI; both are checked.\n");
}

// Hostile triggers, as a careful administrator's database may hold them:
// rows imported with their keys first, then the triggers.
std::vector<std::string> HostileTriggers(unsigned dialect)
{
    // Dialect 1 has no BIGINT, so numeric(18,0) stands in, and its big row is 9007199254740992
    // (2^53) instead of 9×10^18.
    const std::string bigKey = dialect == 3 ? "bigint" : "numeric(18,0)";
    const std::string bigRow = dialect == 3 ? "9000000000000000000" : "9007199254740992";
    std::vector<std::string> sql;
    // One generator per case. G_TWO_A and G_TWO_B both feed T_TWO, and G_NUM feeds both T_NUM.ID
    // and T_DOC.DOC_NO.
    for (const char* generator : {"G_DEAD", "G_OVER1", "G_OVER2", "G_TWO_A", "G_TWO_B", "G_UPD", "G_SEL", "G_INV",
                                  "G_VAR", "G_NUM", "G_VC", "G_CH", "G_DEC", "G_N91", "G_BIG", "G_ODD", "G_ZOK"})
        sql.push_back(std::string("create generator ") + generator);
    for (const char* table :
         {"T_DEAD", "T_OVER1", "T_OVER2", "T_TWO", "T_UPD", "T_SEL", "T_VAR", "T_NUM", "T_ODD", "T_ZOK"})
        sql.push_back(std::string("create table ") + table + " (ID integer not null primary key)");
    // Key types that are not exact integers, plus two identity columns: T_EMPTY, which gets no
    // rows, and T_IDOVR, whose trigger overwrites the key.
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
                   "create table T_IDOVR (ID integer generated by default as identity primary key)",
               });
    // Each of these tables gets key 100 while its generator is still 0.
    for (const char* table :
         {"T_DEAD", "T_OVER1", "T_OVER2", "T_TWO", "T_UPD", "T_SEL", "T_VAR", "T_NUM", "T_ODD", "T_DEC", "T_N91"})
        sql.push_back(std::string("insert into ") + table + " (ID) values (100)");
    // The rows and G_INV's value are set before any trigger exists, so no trigger fires on them.
    // Each trigger then tests one refusal: a dead branch, a key assigned again after the
    // generator, two triggers in order, update only, a select that yields no row, a conditional
    // key, a value passed through a variable, a generator shared with another column, dynamic SQL,
    // and a conditional that only fills a null key.
    sql.insert(
        sql.end(),
        {
            "insert into T_ZOK (ID) values (40)",
            "insert into T_IDOVR (ID) values (100)",
            "insert into T_INV (ID, INV_NO) values (100, 1)",
            "insert into T_DOC (ID, DOC_NO) values (1, 1)",
            "insert into T_VC (ID) values ('100')",
            "insert into T_CH (ID) values ('100')",
            "insert into T_BIG (ID) values (" + bigRow + ")",
            "set generator G_INV to 1",
            "create trigger DEAD_BI for T_DEAD before insert as begin if (1 = 0) then NEW.ID = GEN_ID(G_DEAD, 1); end",
            "create trigger OVER1_BI for T_OVER1 before insert as begin NEW.ID = GEN_ID(G_OVER1, 1); "
            "NEW.ID = (select max(ID) + 1 from T_OVER1); end",
            "create trigger OVER2_BI for T_OVER2 before insert as begin NEW.ID = GEN_ID(G_OVER2, 1); NEW.ID = null; "
            "end",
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
            "create trigger IDOVR_BI for T_IDOVR before insert as begin NEW.ID = 7; end",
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
        // Snapshot of every generator that must not move. G_TWO_B, G_VAR and G_ZOK are left out
        // because they are raised.
        for (const char* generator : {"G_DEAD", "G_OVER1", "G_OVER2", "G_TWO_A", "G_UPD", "G_SEL", "G_INV", "G_NUM",
                                      "G_VC", "G_CH", "G_DEC", "G_N91", "G_BIG", "G_ODD"})
            before[generator] = ExactGenerator(db, generator);
        // Reads the identity column's generator name from the catalog by its number after the
        // four-character "RDB$" prefix, then rebuilds the name for an exact comparison with the
        // tool's output.
        const auto identityOf = [&](const std::string& table) {
            return "RDB$" + std::to_string(db.QueryInt("select cast(substring(rdb$generator_name from 5) as integer) "
                                                       "from rdb$relation_fields where rdb$relation_name = '" +
                                                       table + "' and rdb$generator_name is not null"));
        };
        const std::string identity = identityOf("T_EMPTY");
        const std::string overridden = identityOf("T_IDOVR");
        for (const std::string& generator : {identity, overridden})
            before[generator] = ExactGenerator(db, generator);

        // --all lists every candidate, refused or not, and --adjust raises only the pairs accepted
        // as feeding the key.
        const ProcessResult r = Cli(db, {"--discover", "--adjust", "--all", "--format", "tsv"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        // The refused candidates first, then the checks in table order, an
        // odd table skipped in its place; the generator that also numbers a
        // column lags and stays.
        const std::string decimal = dialect == 3 ? "BIGINT with scale 2" : "DOUBLE PRECISION with scale 2";
        // Candidates refused by trigger analysis come first, sorted by table. Then come the checks
        // in table order, with type refusals and the 64-bit case in their place. T_EMPTY is ok
        // with no highest key because it has no rows. T_NUM lags but stays unadjusted, because
        // G_NUM also numbers T_DOC.DOC_NO. T_TWO is set through TWO_B, the later trigger.
        EXPECT_EQ(r.out, "T_DEAD\tG_DEAD\t\t\tskipped\tassigned only under a condition\tDEAD_BI\t\n"
                         "T_DOC\tG_NUM\t\t\tskipped\tgenerator assigned to another column\tDOC_BI\t\n"
                         "T_IDOVR\t" +
                             overridden +
                             "\t\t\tskipped\ttrigger IDOVR_BI may assign the key\tidentity\t\n"
                             "T_INV\tG_INV\t\t\tskipped\tassigned only under a condition\tINV_BI\t\n"
                             "T_ODD\tG_ODD\t\t\tskipped\tcode not understood\tODD_BI\t\n"
                             "T_OVER1\tG_OVER1\t\t\tskipped\tkey assigned again afterwards\tOVER1_BI\t\n"
                             "T_OVER2\tG_OVER2\t\t\tskipped\tkey assigned again afterwards\tOVER2_BI\t\n"
                             "T_SEL\tG_SEL\t\t\tskipped\tassigned only under a condition\tSEL_BI\t\n"
                             "T_TWO\tG_TWO_A\t\t\tskipped\tlater trigger TWO_B may assign the key\tTWO_A\t\n"
                             "T_UPD\tG_UPD\t\t\tskipped\tnot assigned to the key on insert\tUPD_BIU\t\n"
                             "T_BIG\tG_BIG\t\t\tskipped\tthe generator lags by more than a 64-bit step\tBIG_BI\t\n"
                             "T_CH\tG_CH\t\t\tskipped\tkey is CHAR, not an exact integer\tCH_BI\t\n"
                             "T_DEC\tG_DEC\t\t\tskipped\tkey is " +
                             decimal +
                             ", not an exact integer\tDEC_BI\t\n"
                             "T_EMPTY\t" +
                             identity +
                             "\t\t-5\tok\t\tidentity\tID\n"
                             "T_N91\tG_N91\t\t\tskipped\tkey is INTEGER with scale 1, not an exact integer\tN91_BI\t\n"
                             "T_NUM\tG_NUM\t100\t0\tlagging\tgenerator also numbers T_DOC.DOC_NO\tNUM_BI\tID\n"
                             "T_TWO\tG_TWO_B\t100\t0\tset\t\tTWO_B\tID\n"
                             "T_VAR\tG_VAR\t100\t0\tset\t\tVAR_BI\tID\n"
                             "T_VC\tG_VC\t\t\tskipped\tkey is VARCHAR, not an exact integer\tVC_BI\t\n"
                             "T_ZOK\tG_ZOK\t40\t0\tset\t\tZOK_BI\tID\n");

        // The false pairs, the generator that numbers more than a key, the
        // odd tables and the empty one: as they were.
        for (const auto& [generator, value] : before)
            EXPECT_EQ(ExactGenerator(db, generator), value) << generator;
        // The true pairs: the next insert through the database's own
        // triggers gets a free key.
        db.Execute({"insert into T_VAR (ID) values (null)", "insert into T_TWO (ID) values (null)",
                    "insert into T_ZOK (ID) values (null)"});
        // 101 = 100 + 1: the raised generator gives the next free key. T_ZOK below gives 41 = 40 +
        // 1.
        EXPECT_EQ(db.QueryInt("select max(ID) from T_VAR"), 101);
        EXPECT_EQ(db.QueryInt("select max(ID) from T_TWO"), 101);
        EXPECT_EQ(db.QueryInt("select max(ID) from T_ZOK"), 41);
    }
}

} // namespace
} // namespace brenka::test
