// brenka-cli on databases as long-lived dialect-1 databases are, on the
// real server: keys stored as doubles, objects stored under mixed-case
// names, product table rows holding bytes that are no UTF-8, and server
// messages that echo what a terminal would obey.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace brenka::test {
namespace {

// The fixed tables, none lagging, as tsv --all lists them.
std::string FixedOkRows()
{
    std::string rows = "JEDTL\tJEDTLNO_GENERATOR\t\t0\tok\t\tJEDETAILNO\n";
    for (const char* table :
         {"SYNCCHANGELOG", "SYNCDBGUID", "SYNCDELETELOG", "SYNCEXPHISTORY", "SYNCIMPHISTORY", "SYNCUNRESOLVEDLOG"})
        rows += std::string(table) + "\t" + table + "NO_GEN\t\t0\tok\t\t" + table + "NO\n";
    return rows;
}

// isql-fb applies a script to the database, as the script's header says.
ProcessResult ApplyScript(const TempDatabase& db, const std::string& script)
{
    char name[] = "/tmp/brenka-script-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("Cannot create a temporary file");
    ::close(fd);
    std::ofstream(name) << script;
    const ProcessResult r =
        RunProcess("/usr/bin/isql-fb", {"-q", "-i", name, "localhost:" + db.Path()}, WithCredentials());
    std::remove(name);
    return r;
}

// A dialect-1 NUMERIC(15,0) key, stored as a double, past 32 bits: the
// script made for it raises its generator exactly.
TEST(CliLegacy, TheScriptRaisesAGeneratorOfAKeyStoredAsADouble)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    db.Execute({"CREATE TABLE BIGNUM (ID NUMERIC(15,0) NOT NULL PRIMARY KEY)", "CREATE GENERATOR BIGNUM_GEN",
                "INSERT INTO BIGNUM VALUES (123456789012)", "SET GENERATOR BIGNUM_GEN TO 100",
                "INSERT INTO SYNCTABLEID VALUES ('BIGNUM', 'BIGNUM_GEN', 'Y')"});
    const ProcessResult made = RunProcess(kCli, {"--format", "sql", db.Path()}, WithCredentials());
    ASSERT_EQ(made.status, 1) << made.err;
    EXPECT_NE(made.out.find("\n-- BIGNUM (ID), generator BIGNUM_GEN: lagging, highest key 123456789012, generator "
                            "at 100.\n"),
              std::string::npos)
        << made.out;

    const ProcessResult applied = ApplyScript(db, made.out);
    EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_EQ(applied.err.find("Statement failed"), std::string::npos) << applied.err;
    const ProcessResult after = RunProcess(kCli, {"--all", "--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, FixedOkRows() + "BIGNUM\tBIGNUM_GEN\t\t123456789012\tok\t\tID\n");
    // Applied again, it changes nothing.
    EXPECT_EQ(ApplyScript(db, made.out).status, 0);
    EXPECT_EQ(RunProcess(kCli, {"--all", "--format", "tsv", db.Path()}, WithCredentials()).out, after.out);
}

// A table made as "Widget", with a WIDGET beside it, shows as "Widget" in
// every format: the name of what was checked.
TEST(CliLegacy, RowsNameWhatWasCheckedInEveryFormat)
{
    TempDatabase db(3);
    db.Execute(KeldaSchema());
    db.Execute({R"(CREATE TABLE "Widget" ("Id" INTEGER NOT NULL PRIMARY KEY))",
                "CREATE TABLE WIDGET (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR WIDGET_GEN",
                R"(INSERT INTO "Widget" VALUES (5))", "INSERT INTO WIDGET VALUES (900)",
                "INSERT INTO SYNCTABLEID VALUES ('Widget', 'widget_gen', 'Y')"});
    db.SwitchDialect(1);

    const std::string pad31(31, ' ');
    struct Case {
        std::string format, out;
    };
    const Case cases[] = {
        {"tsv", "\"Widget\"\tWIDGET_GEN\t5\t0\t\"Id\"\n"},
        {"table", "TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
                      "    Max Value    Gen Value\n\"Widget\"" + pad31.substr(8) + "  WIDGET_GEN" + pad31.substr(10) +
                      "            5            0\n"},
        {"json", "[\n  {\"database\": \"" + db.Path() +
                     "\", \"rows\": [\n"
                     "    {\"table\": \"\\\"Widget\\\"\", \"generator\": \"WIDGET_GEN\", \"key\": \"\\\"Id\\\"\", "
                     "\"max\": 5, \"value\": 0, "
                     "\"status\": \"lagging\", \"room\": 2147483642}\n  ], \"complete\": true, \"error\": null}\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const ProcessResult r = RunProcess(kCli, {"--format", c.format, db.Path()}, WithCredentials());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    const ProcessResult script = RunProcess(kCli, {"--format", "sql", db.Path()}, WithCredentials());
    EXPECT_NE(script.out.find("\n-- \"Widget\" (\"Id\"), generator WIDGET_GEN: lagging, highest key 5, generator "
                              "at 0.\nSELECT GEN_ID(\"WIDGET_GEN\", MAXVALUE(0,\n    COALESCE((SELECT "
                              "MAX(\"Id\") FROM \"Widget\" WHERE"),
              std::string::npos)
        << script.out;
}

// Product table rows with bytes that no UTF-8 text holds, as a Windows
// client writes them into charset-NONE columns, and a name holding a
// right-to-left override: the rows before the one that stops the run are
// listed, every name escaped, and the run stops at that row's table.
TEST(CliLegacy, BytesThatAreNoUtf8AreShownEscapedAndStopOnlyAtTheirTable)
{
    TempDatabase db;
    db.Execute(KeldaSchema());
    db.Execute({"CREATE TABLE AAA (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR AAA_GEN",
                "INSERT INTO AAA VALUES (3)", "INSERT INTO SYNCTABLEID VALUES ('AAA', 'AAA_GEN', 'Y')",
                "CREATE TABLE MMM (K INTEGER NOT NULL PRIMARY KEY)",
                "INSERT INTO SYNCTABLEID VALUES ('MMM', x'47454EC4', 'Y')",
                "INSERT INTO SYNCTABLEID VALUES (x'4B554E44454EC4', 'K_GEN', 'Y')",
                "INSERT INTO SYNCTABLEID VALUES ('EVIL\u202EX', 'E\\_GEN', 'Y')"});
    const std::string stop = "Cannot check table \"MMM\": its generator name \"GEN\\xC4\" is not a plain identifier.";

    const ProcessResult tsv = RunProcess(kCli, {"--all", "--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(tsv.status, 2);
    EXPECT_EQ(tsv.out, "EVIL\\xE2\\x80\\xAEX\tE\\\\_GEN\t\t\tskipped\tno table of that name\t\n"
                       "KUNDEN\\xC4\tK_GEN\t\t\tskipped\tno table of that name\t\n" +
                           FixedOkRows() + "AAA\tAAA_GEN\t3\t0\tlagging\t\tK\n");
    EXPECT_EQ(tsv.err, "brenka-cli: " + db.Path() + ": " + stop + "\n");

    const ProcessResult json = RunProcess(kCli, {"--all", "--format", "json", db.Path()}, WithCredentials());
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.out.find("{\"table\": \"KUNDEN\\\\xC4\", \"generator\": \"K_GEN\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"table\": \"EVIL\\\\xE2\\\\x80\\\\xAEX\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"complete\": false, \"error\": \"Cannot check table \\\"MMM\\\": its generator name "
                            "\\\"GEN\\\\xC4\\\" is not a plain identifier.\"}"),
              std::string::npos)
        << json.out;
    for (const ProcessResult* r : {&tsv, &json}) {
        EXPECT_EQ(r->out.find('\xC4'), std::string::npos) << "a raw byte in the output";
        EXPECT_EQ(r->out.find("\u202E"), std::string::npos) << "a raw override in the output";
    }
}

// Names that hold a character nobody sees (Unicode's format characters: a
// zero-width space, a word joiner, a byte-order mark, a soft hyphen) name no
// table; shown raw, such a name would look like the table it is not.
TEST(CliLegacy, InvisibleCharactersInNamesAreShownEscaped)
{
    struct Case {
        std::string stored, shown;
    };
    // In the order the catalog lists them.
    const Case cases[] = {
        {"CUST\u200B", "CUST\\xE2\\x80\\x8B"}, {"CUST\u206F", "CUST\\xE2\\x81\\xAF"},
        {"CU\u00ADST", "CU\\xC2\\xADST"},      {"CU\u200DST", "CU\\xE2\\x80\\x8DST"},
        {"CU\u2060ST", "CU\\xE2\\x81\\xA0ST"}, {"\uFEFFCUST", "\\xEF\\xBB\\xBFCUST"},
    };
    TempDatabase db;
    db.Execute(KeldaSchema());
    std::string rows;
    for (const Case& c : cases) {
        db.Execute({"INSERT INTO SYNCTABLEID VALUES ('" + c.stored + "', 'CUST_GEN', 'Y')"});
        rows += c.shown + "\tCUST_GEN\t\t\tskipped\tno table of that name\t\n";
    }
    const ProcessResult r = RunProcess(kCli, {"--all", "--format", "tsv", db.Path()}, WithCredentials());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, rows + FixedOkRows());
    EXPECT_EQ(r.err, "");
}

// The server's message echoes the path it could not open: a path holding a
// terminal's title and clear-screen sequences, and a right-to-left override,
// reaches no output raw, in any format.
TEST(CliLegacy, TheServersMessagesAreShownEscaped)
{
    const std::string path = "/tmp/brenka-nowhere-\x1B]0;owned\x07\x1B[2J\u202E.fdb";
    const std::string shown = "/tmp/brenka-nowhere-\\x1B]0;owned\\x07\\x1B[2J\\xE2\\x80\\xAE.fdb";
    for (const char* format : {"table", "tsv", "json", "sql"}) {
        SCOPED_TRACE(format);
        const ProcessResult r = RunProcess(kCli, {"--format", format, path}, WithCredentials());
        EXPECT_EQ(r.status, 2);
        for (const std::string* text : {&r.out, &r.err}) {
            EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
            EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
            EXPECT_EQ(text->find("\u202E"), std::string::npos) << *text;
        }
        EXPECT_NE(r.err.find("I/O error during \"open\" operation for file \"" + shown + "\"\n"), std::string::npos)
            << r.err;
    }
}

} // namespace
} // namespace brenka::test
