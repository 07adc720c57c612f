// brenka-cli run as a script runs it, against databases on the real server.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

// Whatever happens, the password shows nowhere in what the program writes.
void ExpectNoPassword(const ProcessResult& r)
{
    const std::string password = ServerCredentials().password;
    EXPECT_EQ(r.out.find(password), std::string::npos) << "password on stdout";
    EXPECT_EQ(r.err.find(password), std::string::npos) << "password on stderr";
}

// The path as a JSON string.
std::string JsonPath(const TempDatabase& db)
{
    return "\"" + db.Path() + "\"";
}

TEST(CliRun, PrintsEachFormatAndExitsLikeDiff)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::string pad31(31, ' ');
    struct Step {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Step steps[] = {
        {{"--format", "tsv"}, 1, kLaggingRows},
        {{"--format", "json"},
         1,
         "[\n  {\"database\": " + JsonPath(db) +
             ", \"rows\": [\n"
             "    {\"table\": \"JEDTL\", \"generator\": \"JEDTLNO_GENERATOR\", \"key\": \"JEDETAILNO\", \"max\": 120, "
             "\"value\": 100, "
             "\"status\": \"lagging\", \"room\": 2147483527},\n"
             "    {\"table\": \"CUST\", \"generator\": \"CUST_GEN\", \"key\": \"CUSTNO\", \"max\": 8, \"value\": 7, "
             "\"status\": \"lagging\", \"room\": 2147483639}\n  ], \"complete\": true, \"error\": null}\n]\n"},
        {{},
         1,
         "TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
             "    Max Value    Gen Value\n"
             "JEDTL" +
             pad31.substr(5) + "  JEDTLNO_GENERATOR" + pad31.substr(17) +
             "          120          100\n"
             "CUST" +
             pad31.substr(4) + "  CUST_GEN" + pad31.substr(8) + "            8            7\n"},
        {{"--adjust", "--format", "tsv"}, 1, kLaggingRows},
        {{"--format", "tsv"}, 0, ""},
        {{"--format", "json"},
         0,
         "[\n  {\"database\": " + JsonPath(db) + ", \"rows\": [], \"complete\": true, \"error\": null}\n]\n"},
        {{}, 0, ""},
    };
    for (const Step& step : steps) {
        std::vector<std::string> args = step.args;
        args.push_back(db.Path());
        const ProcessResult r = RunProcess(kCli, args, WithCredentials());
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(r.status, step.status) << r.err;
        EXPECT_EQ(r.out, step.out);
        EXPECT_EQ(r.err, ""); // no progress without a terminal
        ExpectNoPassword(r);
    }
}

// Once a process has connected, the client library's exit handler sleeps
// 50 ms before it closes connections that are all closed by then. A run
// ends without it, its output whole. Seen through strace, where it can
// trace.
TEST(CliRun, EndsWithoutTheClientLibrarysPauseAndWithItsWholeOutput)
{
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << strace;
    TempDatabase db;
    db.Execute(LaggingSchema());
    const TempFolder folder;
    const std::string trace = (folder.Path() / "trace").string();
    for (const std::string& location : {db.Path(), "\\\\127.0.0.1\\" + db.Path()}) {
        SCOPED_TRACE(location);
        const ProcessResult r = RunProcess(
            strace,
            {"-f", "-qq", "-e", "trace=clock_nanosleep,nanosleep", "-o", trace, kCli, "--format", "tsv", location},
            WithCredentials());
        if (r.status != 1 && r.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << r.err;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, kLaggingRows);
        std::ifstream file(trace);
        const std::string calls((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(calls.find("tv_sec=0, tv_nsec=50000000"), std::string::npos) << calls;
    }
}

// A run that fails at the fourth fixed table keeps what it found before.
TEST(CliRun, AFailedRunShowsTheRowsBeforeItAndTheError)
{
    TempDatabase db;
    db.Execute(LaggingSchema("SYNCDELETELOG"));
    struct Case {
        std::string format, out;
    };
    const Case cases[] = {
        {"json",
         "[\n  {\"database\": " + JsonPath(db) +
             ", \"rows\": [\n"
             "    {\"table\": \"JEDTL\", \"generator\": \"JEDTLNO_GENERATOR\", \"key\": \"JEDETAILNO\", \"max\": 120, "
             "\"value\": 100, "
             "\"status\": \"lagging\", \"room\": 2147483527}\n  ], \"complete\": false, \"error\": \""},
        {"tsv", "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunProcess(kCli, {"--format", c.format, db.Path()}, WithCredentials());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        if (c.format == "tsv") {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_NE(r.err.find("SYNCDELETELOG"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - 2), ".\n") << r.err; // the full-stop rule
        ExpectNoPassword(r);
    }
}

// A raise refused before it is sent (a lag past a 64-bit step) leaves its
// row lagging, with the room its key type still holds, as any other row
// has; the run ends with the refusal.
TEST(CliRun, ARefusedRaiseKeepsItsRowAndRoom)
{
    // Dialect 3, to set a generator past 32 bits.
    TempDatabase db(3);
    db.Execute(WithListed({"CREATE TABLE BUSY (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR BUSY_GEN",
                           "INSERT INTO BUSY VALUES (50)", "INSERT INTO SYNCTABLEID VALUES ('BUSY', 'BUSY_GEN', 'Y')",
                           "SET GENERATOR BUSY_GEN TO -9223372036854775800"}));
    const ProcessResult r = RunProcess(kCli, {"--adjust", "--format", "json", db.Path()}, WithCredentials());
    EXPECT_EQ(r.status, 2);
    const std::string row =
        "{\"table\": \"BUSY\", \"generator\": \"BUSY_GEN\", \"key\": \"K\", \"max\": 50, \"value\": "
        "-9223372036854775800, \"status\": \"lagging\", \"room\": 2147483597}";
    EXPECT_NE(r.out.find(row), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("lags by more than a 64-bit step"), std::string::npos) << r.err;
    EXPECT_EQ(ExactGenerator(db, "BUSY_GEN"), -9223372036854775800);
}

TEST(CliRun, ValidatesTheSettingsAsTheWindowDoes)
{
    const Credentials c = ServerCredentials();
    struct Case {
        Environment env;
        std::vector<std::string> args;
        std::string err;
    };
    // Each line of the message named by the program and the database.
    const Case cases[] = {
        {{{"ISC_USER", c.user}, {"ISC_PASSWORD", ""}},
         {"/nowhere.fdb"},
         "brenka-cli: /nowhere.fdb: The following connection settings are invalid:\n"
         "brenka-cli: /nowhere.fdb: Password cannot be blank.\n"},
        {{{"ISC_PASSWORD", ""}},
         {"--user", " ", " "},
         "brenka-cli:  : The following connection settings are invalid:\n"
         "brenka-cli:  : DB Path cannot be blank.\n"
         "brenka-cli:  : Username cannot be blank.\n"
         "brenka-cli:  : Password cannot be blank.\n"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"--format", "json"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        const ProcessResult r = RunProcess(kCli, args, k.env);
        EXPECT_EQ(r.status, 2);
        // The error in the document too, so that a script reading only it
        // does not take the failed run for one where nothing lags.
        EXPECT_NE(r.out.find("\"rows\": [], \"complete\": false, \"error\": \"The following connection settings"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err, k.err);
    }
}

// In cron: no ISC_PASSWORD and no terminal to ask on. Nothing is tried.
TEST(CliRun, SaysSoWhenThereIsNoPasswordToBeHad)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{"/nowhere.fdb"}, {"--format", "json", " "}}) {
        const ProcessResult r = RunProcess(kCli, args, {{"ISC_USER", ServerCredentials().user}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "brenka-cli: No password: give --password-file, set ISC_PASSWORD or run on a terminal.\n");
    }
}

// --user, then ISC_USER, then SYSDBA; a refused login is a failed run.
TEST(CliRun, TakesTheUserNameFromTheOptionThenTheEnvironment)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    const Credentials c = ServerCredentials();
    std::string upperUser = c.user;
    for (char& ch : upperUser)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(upperUser, "SYSDBA") << "the default user name is SYSDBA";
    struct Case {
        Environment env;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{{"ISC_USER", "NOBODY_HERE"}, {"ISC_PASSWORD", c.password}}, {"--user", " sysdba "}, 0},
        {{{"ISC_PASSWORD", c.password}}, {}, 0},
        {{{"ISC_USER", "NOBODY_HERE"}, {"ISC_PASSWORD", c.password}}, {}, 2},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = k.args;
        args.push_back(db.Path());
        const ProcessResult r = RunProcess(kCli, args, k.env);
        EXPECT_EQ(r.status, k.status) << r.err;
        ExpectNoPassword(r);
    }
}

TEST(CliRun, RefusesAWrongCommandLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--format", "sql", "a", "b"},
        {"--format", "sql", "--adjust", "db"},
        {"--format", "xml", "db"},
        {"--user"},
        {"--bogus", "db"},
        {"--password", "hunter2", "db"},
    };
    for (const auto& args : cases) {
        const ProcessResult r = RunProcess(kCli, args, WithCredentials());
        EXPECT_EQ(r.status, 64) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        // One line that says what is wrong, one that says where help is.
        EXPECT_EQ(r.err.rfind("brenka-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nTry 'brenka-cli --help'.\n")) << r.err;
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos);
    }
    EXPECT_EQ(RunProcess(kCli, {}, WithCredentials()).err, "brenka-cli: missing DATABASE\nTry 'brenka-cli --help'.\n");
    const ProcessResult help = RunProcess(kCli, {"--help"}, {});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: brenka-cli [--adjust] [--all] [--user NAME] [--role NAME]\n"
                             "                  [--password-file FILE]\n"
                             "                  [--format table|tsv|json|sql|openmetrics] [--output FILE]\n",
                             0),
              0u);
    const ProcessResult version = RunProcess(kCli, {"--version"}, {});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("brenka-cli ", 0), 0u);
    // The program's line, then the copyright and the licence, as GNU tools.
    const std::string afterVersion = version.out.substr(version.out.find('\n') + 1);
    EXPECT_EQ(afterVersion, "Copyright (C) 2026 Brenka developers.\n"
                            "License: not yet chosen. The developers of Brenka have not yet chosen a\n"
                            "licence for it; ask them before copying, changing or passing it on.\n");
}

// On a terminal: progress while checking, and the password asked for
// without echo.
TEST(CliRun, ShowsProgressAndAsksForThePasswordOnATerminal)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const Credentials c = ServerCredentials();

    const ProcessResult shown = RunOnTerminal(kCli, {"--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(shown.status, 1) << shown.out;
    // Counted in checks, one per key column, which are not always tables.
    EXPECT_NE(shown.out.find("checked 1 of 8\x1b[K"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("checked 8 of 8\x1b[K"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("tables"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("CUST\tCUST_GEN\t8\t7"), std::string::npos) << shown.out;

    const ProcessResult asked = RunOnTerminal(kCli, {"--format", "tsv", db.Path()}, {{"ISC_USER", c.user}},
                                              "Password for " + c.user + ": ", c.password);
    EXPECT_EQ(asked.status, 1) << asked.out;
    EXPECT_NE(asked.out.find("CUST\tCUST_GEN\t8\t7"), std::string::npos) << asked.out;
    EXPECT_EQ(asked.out.find(c.password), std::string::npos) << "the typed password was echoed";
}

} // namespace
} // namespace brenka::test
