// The command line, the row formats and the error text of brenka-cli.

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/input/CliOptions.h"
#include "cli/run/Headroom.h"
#include "scan/ErrorText.h"
#include "cli/output/RowPrinter.h"
#include "cli/output/SqlScript.h"
#include "support/FileText.h"

namespace brenka::cli {
namespace {

// Options and database names may come in any order, each valued option takes its value either as
// the next argument or after '=', and "--" ends option parsing so that what follows is always a
// database name.
TEST(CliOptions, AcceptsTheDocumentedForms)
{
    // The fields ParseCliOptions should return for one argument list; `all`, `jobs` and the rest
    // are checked separately below.
    struct Case {
        std::vector<std::string> args;
        bool adjust;
        std::string user;
        bool userGiven;
        OutputFormat format;
        std::vector<std::string> databases;
    };
    // For example, {"/x.fdb", "--format=tsv", "--user=bob"} must give user "bob" with userGiven
    // true, Tsv, and the single database "/x.fdb"; the blank-user case shows that an empty value
    // still counts as given and an empty database name is kept.
    const Case cases[] = {
        {{"db"}, false, "", false, OutputFormat::Table, {"db"}},
        {{"--adjust", "--user", "alice", "--format", "json", "srv:C:\\x.fdb"},
         true,
         "alice",
         true,
         OutputFormat::Json,
         {"srv:C:\\x.fdb"}},
        {{"/x.fdb", "--format=tsv", "--user=bob"}, false, "bob", true, OutputFormat::Tsv, {"/x.fdb"}},
        {{"--format", "table", "--", "--odd-name"}, false, "", false, OutputFormat::Table, {"--odd-name"}},
        {{"--user", "", ""}, false, "", true, OutputFormat::Table, {""}}, // blanks are for validation to report
        {{"a", "--format", "sql", "--all"}, false, "", false, OutputFormat::Sql, {"a"}},
        {{"a", "b", "--adjust", "c"}, true, "", false, OutputFormat::Table, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        const CliOptions o = ParseCliOptions(c.args);
        EXPECT_EQ(o.adjust, c.adjust);
        EXPECT_EQ(o.user, c.user);
        EXPECT_EQ(o.userGiven, c.userGiven);
        EXPECT_EQ(o.format, c.format);
        EXPECT_EQ(o.databases, c.databases);
        // None of the cases above asks for help or version, so both flags must stay false.
        EXPECT_FALSE(o.help || o.version);
    }
    EXPECT_TRUE(ParseCliOptions({"--help"}).help);
    EXPECT_TRUE(ParseCliOptions({"--version"}).version);

    // Without options: 4 jobs, no timeout, 90 percent headroom and only lagging rows listed.
    const CliOptions defaults = ParseCliOptions({"db"});
    EXPECT_EQ(defaults.jobs, 4u);
    EXPECT_FALSE(defaults.timeoutSeconds);
    EXPECT_EQ(defaults.headroomPercent, 90);
    EXPECT_FALSE(defaults.all);
    // Both value forms mixed in one line; the headroom takes a decimal fraction.
    const CliOptions given = ParseCliOptions({"--jobs", "1", "--timeout=30", "--headroom", "75.5", "--all", "db"});
    EXPECT_EQ(given.jobs, 1u);
    EXPECT_EQ(given.timeoutSeconds, 30u);
    EXPECT_EQ(given.headroomPercent, 75.5);
    EXPECT_TRUE(given.all);
}

// Every argument list here must throw UsageError: no database, unknown options or formats, a
// missing value, a value given to a flag, any --password, sql with --adjust or with more than one
// database, jobs of 0 or 65 or not a plain count, a zero, fractional or oversized timeout, and a
// headroom over 100, negative, in exponent form or empty.
TEST(CliOptions, RefusesWhatItCannotRun)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--adjust"},
        {"--frobnicate", "db"},
        {"--format", "xml", "db"},
        {"--format"},
        {"db", "--user"},
        {"--adjust=yes", "db"},
        {"--all=yes", "db"},
        {"--password", "secret", "db"},
        {"--password=secret", "db"},
        {"--format", "sql", "--adjust", "db"},
        {"--format", "sql", "a", "b"},
        {"--jobs", "0", "db"},
        {"--jobs", "65", "db"},
        {"--jobs", "-1", "db"},
        {"--jobs", "two", "db"},
        {"--timeout", "0", "db"},
        {"--timeout", "1.5", "db"},
        {"--timeout", "99999999999", "db"},
        {"--headroom", "101", "db"},
        {"--headroom", "-5", "db"},
        {"--headroom", "9e1", "db"},
        {"--headroom", "", "db"},
    };
    for (const auto& args : cases) {
        try {
            ParseCliOptions(args);
            // Reached only when parsing returned normally; an exception other than UsageError
            // leaves the loop and fails the test on its own.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(args);
        } catch (const UsageError& e) {
            // The message may name the refused option but must not repeat the password value, so a
            // password typed on the command line never reaches the error output.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

// Every option of the usage text is one the parser takes.
TEST(CliOptions, UsageNamesEveryOption)
{
    // The last entry checks that the usage text lists all five formats in one place.
    for (const char* option : {"--adjust", "--all", "--user", "--format", "--jobs", "--timeout", "--headroom", "--help",
                               "--version", "--output", "--databases-from", "table|tsv|json|sql|openmetrics"})
        EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

// The options --help names and those the man page names are the same.
TEST(CliOptions, HelpAndTheManPageAgree)
{
    // An empty text means the page could not be read, and comparing against it would prove
    // nothing.
    std::string page = test::ReadFileText(BRENKA_CLI_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << BRENKA_CLI_MAN_PAGE;
    // The page writes each minus as a backslash and a minus, so "\-\-jobs" becomes "--jobs" before
    // options are looked for.
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.replace(at, 2, "-");
    // Collects each "--" followed by lowercase letters or dashes, stopping at anything else:
    // "--format=tsv" gives "--format", "--databases-from" stays whole, and a bare "--" is skipped.
    const auto options = [](const std::string& text) {
        std::set<std::string> found;
        for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
            std::size_t end = at + 2;
            while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            if (end > at + 2)
                found.insert(text.substr(at, end - at));
            // With the loop's own step of two, the next search starts at `end`, just after the
            // token; for a bare "--" that is right after its two dashes.
            at = end - 2;
        }
        return found;
    };
    // The page also shows how to turn the hourly check on with systemctl.
    std::set<std::string> pageOptions = options(page);
    // "--now" belongs to the systemctl command the page shows, not to this program.
    pageOptions.erase("--now");
    EXPECT_EQ(options(UsageText()), pageOptions);
    // The format names may appear anywhere in the page, not only as options.
    for (const char* format : {"table", "tsv", "json", "sql", "openmetrics"})
        EXPECT_NE(page.find(format), std::string::npos) << format;
}

// Rows of two databases through one printer: a lagging row, a checked row
// that does not lag (listed with --all) and a skipped one.
struct PrinterCase {
    // The printer's settings for one run and the exact text it must write.
    OutputFormat format;
    bool all;
    std::vector<std::string> databases;
    std::string out;
};

// Drives the printer in its call order: Start, RowHead then RowTail for each row, EndDatabase for
// each database, and Finish. Without --all only the first database gets its lagging row; with
// --all every database gets all three. The first database ends complete, every later one
// incomplete with an error holding quotes, to check their escaping.
std::string Print(const PrinterCase& c)
{
    // The room follows from the key range: 2147483647 - 120 = 2147483527.
    ReportRow lagging{.table = "JEDTL",
                      .generator = "JEDTLNO_GENERATOR",
                      .keyColumn = "JEDETAILNO",
                      .maxValue = 120,
                      .genValue = 100,
                      .status = RowStatus::Lagging,
                      .reason = "",
                      .genAfter = {},
                      .room = 2147483527,
                      .stored = {}};
    // Non-ASCII bytes that the text formats keep as they are, a negative value to fill the Gen
    // Value column, and no max value or room key.
    ReportRow ok{.table = "K\xc3\x84SE",
                 .generator = "G",
                 .keyColumn = "",
                 .maxValue = {},
                 .genValue = -2147483647,
                 .status = RowStatus::Ok,
                 .reason = "",
                 .genAfter = {},
                 .room = 2147483647,
                 .stored = {}};
    // A backslash, a tab and non-ASCII characters that the expected output shows as \xNN escapes,
    // with the real backslash doubled so that it cannot be read as an escape.
    ReportRow skipped{.table = "lower\\1\t",
                      .generator = "G1\u202E",
                      .keyColumn = "",
                      .maxValue = {},
                      .genValue = {},
                      .status = RowStatus::Skipped,
                      .reason = "no table of that name",
                      .genAfter = {},
                      .room = {},
                      .stored = {}};
    std::ostringstream out;
    CliOptions settings;
    settings.format = c.format;
    settings.all = c.all;
    settings.databases = c.databases;
    auto printer = MakeRowPrinter(settings, out);
    printer->Start();
    for (std::size_t db = 0; db < c.databases.size(); ++db) {
        if (db == 0 || c.all) {
            printer->RowHead(db, lagging);
            printer->RowTail(db, lagging);
        }
        if (c.all) {
            for (const ReportRow* row : {&ok, &skipped}) {
                printer->RowHead(db, *row);
                printer->RowTail(db, *row);
            }
        }
        // Only the first database is complete; the others carry an error instead.
        DatabaseEnd end;
        end.complete = db == 0;
        if (db != 0)
            end.error = "gone \"away\"";
        printer->EndDatabase(db, end);
    }
    printer->Finish();
    return out.str();
}

TEST(RowPrinter, WritesEachFormat)
{
    // Name columns are 31 characters wide, so a name of n characters is followed by
    // pad31.substr(n): "JEDTL" gets 26 spaces, then a two-space gap. Max Value and Gen Value are
    // right-aligned in 13 characters, as in "          120".
    const std::string pad31 = std::string(31, ' ');
    const std::string table1 = "TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
                               "    Max Value    Gen Value\n"
                               "JEDTL" +
                               pad31.substr(5) + "  JEDTLNO_GENERATOR" + pad31.substr(17) +
                               "          120          100\n";
    // With two databases the TSV and table lines gain a leading database column, and the failed
    // second one shows only in JSON, as complete false with its error escaped. With --all, status
    // and reason columns come before the key in TSV, and the table shows the reason after the
    // status.
    const PrinterCase cases[] = {
        // One database, without --all: as it has always been.
        {OutputFormat::Table, false, {"a.fdb"}, table1},
        {OutputFormat::Tsv, false, {"a.fdb"}, "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\n"},
        {OutputFormat::Json,
         false,
         {"a.fdb"},
         "[\n  {\"database\": \"a.fdb\", \"rows\": [\n"
         "    {\"table\": \"JEDTL\", \"generator\": \"JEDTLNO_GENERATOR\", \"key\": \"JEDETAILNO\", \"max\": 120, "
         "\"value\": 100, "
         "\"status\": \"lagging\", \"room\": 2147483527}\n  ], \"complete\": true, \"error\": null}\n]\n"},
        // Two databases, the second failed.
        {OutputFormat::Tsv, false, {"a.fdb", "bb.fdb"}, "a.fdb\tJEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\n"},
        {OutputFormat::Table,
         false,
         {"a.fdb", "bb.fdb"},
         "Database  TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
             "    Max Value    Gen Value\n"
             "a.fdb     JEDTL" +
             pad31.substr(5) + "  JEDTLNO_GENERATOR" + pad31.substr(17) + "          120          100\n"},
        {OutputFormat::Json,
         false,
         {"a.fdb", "bb.fdb"},
         "[\n  {\"database\": \"a.fdb\", \"rows\": [\n"
         "    {\"table\": \"JEDTL\", \"generator\": \"JEDTLNO_GENERATOR\", \"key\": \"JEDETAILNO\", \"max\": 120, "
         "\"value\": 100, "
         "\"status\": \"lagging\", \"room\": 2147483527}\n  ], \"complete\": true, \"error\": null},\n"
         "  {\"database\": \"bb.fdb\", \"rows\": [], \"complete\": false, \"error\": \"gone \\\"away\\\"\"}\n]\n"},
        // --all: a status on every row; a skipped row's names shown safely,
        // a backslash doubled apart from the escapes.
        {OutputFormat::Tsv,
         true,
         {"a.fdb"},
         "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tlagging\t\tJEDETAILNO\n"
         "K\xc3\x84SE\tG\t\t-2147483647\tok\t\t\n"
         "lower\\\\1\\x09\tG1\\xE2\\x80\\xAE\t\t\tskipped\tno table of that name\t\n"},
        {OutputFormat::Table,
         true,
         {"a.fdb"},
         "TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
             "    Max Value    Gen Value  Status\n"
             "JEDTL" +
             pad31.substr(5) + "  JEDTLNO_GENERATOR" + pad31.substr(17) + "          120          100  lagging\n" +
             "K\xc3\x84SE" + pad31.substr(4) + "  G" + pad31.substr(1) + "               -2147483647  ok\n" +
             "lower\\\\1\\x09" + pad31.substr(12) + "  G1\\xE2\\x80\\xAE" + pad31.substr(14) +
             "                            skipped: no table of that name\n"},
    };
    for (const PrinterCase& c : cases) {
        // The format is shown as its enum number, enough to tell the cases apart.
        SCOPED_TRACE(::testing::PrintToString(c.databases) + (c.all ? " --all " : " ") +
                     std::to_string(static_cast<int>(c.format)));
        EXPECT_EQ(Print(c), c.out);
    }
}

// With no database at all, JSON still writes one valid document, an empty array.
TEST(RowPrinter, JsonHasOneDocumentForNoDatabaseAndEscapesText)
{
    std::ostringstream none;
    CliOptions settings;
    settings.format = OutputFormat::Json;
    auto empty = MakeRowPrinter(settings, none);
    empty->Start();
    empty->Finish();
    EXPECT_EQ(none.str(), "[]\n");

    std::ostringstream out;
    // The database name is shown as a \x01 escape first, and that backslash is then escaped again
    // by JSON.
    settings.databases = {"\x01"};
    auto printer = MakeRowPrinter(settings, out);
    printer->Start();
    ReportRow row;
    row.table = "A\"B\\C";
    row.generator = "\t\x01";
    row.maxValue = 1;
    row.genValue = 2;
    // A row that was set adds its new value as "after"; the empty key and the missing room both
    // come out as null.
    row.status = RowStatus::Set;
    row.genAfter = 3;
    printer->RowHead(0, row);
    printer->RowTail(0, row);
    printer->EndDatabase(0, {true, std::nullopt, std::nullopt});
    printer->Finish();
    EXPECT_EQ(
        out.str(),
        "[\n  {\"database\": \"\\\\x01\", \"rows\": [\n"
        "    {\"table\": \"A\\\"B\\\\C\", \"generator\": \"\\\\x09\\\\x01\", \"key\": null, \"max\": 1, \"value\": 2, "
        "\"status\": \"set\", \"after\": 3, \"room\": null}\n  ], \"complete\": true, \"error\": null}\n]\n");
}

// The raise adds MAXVALUE(0, highest key above the generator minus the generator), so it never
// lowers the generator. With the generator at 100 and the highest key at 120 it adds 20. With no
// key above the generator, COALESCE falls back to the generator itself when the table has rows,
// adding 0, or to 0 when the table is empty.
TEST(SqlScript, RaisesOnlyWhatStillLagsAndRefusesOtherNames)
{
    // The objects are named as the database stores them, each after its
    // normalised name passed the identifier check.
    auto row = [](std::vector<std::string> shown, std::vector<std::string> stored) {
        ReportRow r;
        // The shown names pass the identifier check, while the statement quotes the stored names,
        // so a stored key named CURRENT_TRANSACTION still works as a column.
        r.table = shown[0], r.keyColumn = shown[1], r.generator = shown[2];
        r.stored = {stored[0], stored[1], stored[2]};
        return r;
    };
    EXPECT_EQ(RaiseStatement(row({"CUST", "CUSTNO", "CUST_GEN"}, {"Cust", "CURRENT_TRANSACTION", "CustGen"})),
              "SELECT GEN_ID(\"CustGen\", MAXVALUE(0,\n"
              "    COALESCE((SELECT MAX(\"CURRENT_TRANSACTION\") FROM \"Cust\" WHERE \"CURRENT_TRANSACTION\" > "
              "GEN_ID(\"CustGen\", 0)),\n"
              "             IIF(EXISTS(SELECT 1 FROM \"Cust\"), GEN_ID(\"CustGen\", 0), 0))\n"
              "    - GEN_ID(\"CustGen\", 0))) AS \"CustGen\"\nFROM RDB$DATABASE;\n");
    // A blank, a semicolon, a line break or an empty key name makes RaiseStatement throw instead
    // of writing SQL.
    for (const auto& names : std::vector<std::vector<std::string>>{
             {"cu st", "K", "G"}, {"T", "K;DROP", "G"}, {"T", "K", "G\nX"}, {"T", "", "G"}}) {
        EXPECT_THROW(RaiseStatement(row(names, names)), Exception) << ::testing::PrintToString(names);
    }

    // A comment holds no line break that could end it.
    std::ostringstream out;
    CliOptions settings;
    settings.format = OutputFormat::Sql;
    // Line breaks in the database name, the table name and the error must each stay inside a "--"
    // comment. The skipped row must produce no statement, so each output line is blank, a comment,
    // the dialect line or COMMIT.
    settings.databases = {"x\n DROP TABLE T;"};
    auto printer = MakeRowPrinter(settings, out);
    printer->Start();
    ReportRow skipped;
    skipped.table = "t\nDROP TABLE X;";
    skipped.generator = "G";
    skipped.status = RowStatus::Skipped;
    skipped.reason = "disabled";
    printer->RowHead(0, skipped);
    printer->RowTail(0, skipped);
    printer->EndDatabase(0, {false, std::string("lost\nDROP TABLE Y;"), std::nullopt});
    printer->Finish();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.empty() || line.rfind("--", 0) == 0 || line == "SET SQL DIALECT 3;" || line == "COMMIT;")
            << line;
}

TEST(Headroom, RoomAndWarningAtTheEdges)
{
    // Room is the key type's largest value minus the higher of the generator and the highest key,
    // and never below 0. The case of -40 keeps the full 32767, while a generator of 5000000000
    // leaves 0. When the largest value is 0, the room is unknown.
    constexpr std::int64_t kInt = 2147483647;
    struct Case {
        std::int64_t max, generator;
        std::optional<std::int64_t> highest;
        std::optional<std::int64_t> room;
        bool past90;
    };
    // Past the headroom means the used share, max - room, is strictly over the percent: 2147483647
    // × 0.9 ≈ 1932735282.3, so 1932735282 stays under 90 percent and 1932735284 is over it.
    const Case cases[] = {
        {kInt, 100, 120, kInt - 120, false},
        {kInt, 2040109465, {}, 107374182, true},          // 95 %
        {kInt, 1073741823, {}, 1073741824, false},        // 50 %
        {kInt, 1932735282, {}, kInt - 1932735282, false}, // 90 % exactly is not past it
        {kInt, 1932735284, {}, kInt - 1932735284, true},
        {kInt, 5000000000, 7, 0, true}, // a 64-bit generator past the key type
        {32767, -40, {}, 32767, false},
        {0, 5, 6, {}, false}, // the type's largest value not known
    };
    for (const Case& c : cases) {
        const auto room = RoomLeft(c.max, c.generator, c.highest);
        EXPECT_EQ(room, c.room) << c.generator;
        if (room) {
            EXPECT_EQ(PastHeadroom(c.max, *room, 90), c.past90) << c.generator;
        }
    }
    // 95 percent used is not past a 96 percent headroom.
    EXPECT_FALSE(PastHeadroom(kInt, 107374182, 96));
    // The share used is printed with one decimal: (2147483647 - 107374182) / 2147483647 gives
    // 95.0.
    EXPECT_EQ(HeadroomWarning("db", "T", "G", kInt, 107374182),
              "Warning: db: table T, generator G: 95.0 % of the key's range used, 107374182 left of 2147483647.");
}

// The cases fit a rule in which the last byte, read as unsigned, must be greater than '.':
// letters, digits, '/' and non-ASCII bytes get a full stop, while '.', ',', a blank or a line
// break do not, and an empty message stays empty.
TEST(ErrorText, AppendsAFullStopAfterCharactersAboveIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"unavailable database", "unavailable database."},
        {"column 35", "column 35."},
        {"done.", "done."},
        {"ends in a blank ", "ends in a blank "},
        {"two lines\r\n", "two lines\r\n"},
        {"a slash/", "a slash/."},
        {"a comma,", "a comma,"},
        {"\xc3\xa4", "\xc3\xa4."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorText(std::runtime_error(message)), shown) << message;
}

// The innermost nested message is shown. When it is empty, the message around it is used instead,
// and both get the full stop.
TEST(ErrorText, ShowsTheInnermostMessageUnlessItIsEmpty)
{
    try {
        try {
            throw std::runtime_error("inner");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(ErrorText(e), "inner.");
    }
    try {
        try {
            throw std::runtime_error("");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(ErrorText(e), "outer.");
    }
}

} // namespace
} // namespace brenka::cli
