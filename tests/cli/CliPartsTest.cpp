// The command line, the row formats and the error text of brenka-cli.

#include <sstream>

#include <gtest/gtest.h>

#include "cli/CliOptions.h"
#include "scan/ErrorText.h"
#include "cli/RowPrinter.h"

namespace brenka::cli {
namespace {

TEST(CliOptions, AcceptsTheDocumentedForms)
{
    struct Case {
        std::vector<std::string> args;
        bool adjust;
        std::string user;
        bool userGiven;
        OutputFormat format;
        std::string database;
    };
    const Case cases[] = {
        {{"db"}, false, "", false, OutputFormat::Table, "db"},
        {{"--adjust", "--user", "alice", "--format", "json", "srv:C:\\x.fdb"},
         true,
         "alice",
         true,
         OutputFormat::Json,
         "srv:C:\\x.fdb"},
        {{"/x.fdb", "--format=tsv", "--user=bob"}, false, "bob", true, OutputFormat::Tsv, "/x.fdb"},
        {{"--format", "table", "--", "--odd-name"}, false, "", false, OutputFormat::Table, "--odd-name"},
        {{"--user", "", ""}, false, "", true, OutputFormat::Table, ""}, // blanks are for validation to report
    };
    for (const Case& c : cases) {
        const CliOptions o = ParseCliOptions(c.args);
        EXPECT_EQ(o.adjust, c.adjust);
        EXPECT_EQ(o.user, c.user);
        EXPECT_EQ(o.userGiven, c.userGiven);
        EXPECT_EQ(o.format, c.format);
        EXPECT_EQ(o.database, c.database);
        EXPECT_FALSE(o.help || o.version);
    }
    EXPECT_TRUE(ParseCliOptions({"--help"}).help);
    EXPECT_TRUE(ParseCliOptions({"--version"}).version);
}

TEST(CliOptions, RefusesWhatItCannotRun)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a", "b"},
        {"--adjust"},
        {"--frobnicate", "db"},
        {"--format", "xml", "db"},
        {"--format"},
        {"db", "--user"},
        {"--adjust=yes", "db"},
        {"--password", "secret", "db"},
        {"--password=secret", "db"},
    };
    for (const auto& args : cases) {
        try {
            ParseCliOptions(args);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(args);
        } catch (const UsageError& e) {
            // Whatever the refusal, its message must not echo a value given with --password, so a
            // secret on the command line never reaches the error text.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

TEST(RowPrinter, WritesEachFormat)
{
    // The second table name is five bytes, yet the expected table pads it with pad31.substr(4), so
    // the table's padding counts it as four wide.
    const ResultRow rows[] = {{"JEDTL", "JEDTLNO_GENERATOR", "120", "100"}, {"K\xc3\x84SE", "G", "0", "-2147483647"}};
    struct Case {
        OutputFormat format;
        std::string none, all;
    };
    // pad31.substr(n) is 31-n spaces, so each name fills 31 columns, two spaces separate columns,
    // and numbers sit right-aligned in 13 columns: "          120" is ten spaces plus three
    // digits, and "  -2147483647" is two spaces plus eleven characters.
    const std::string pad31 = std::string(31, ' ');
    const Case cases[] = {
        {OutputFormat::Table, "",
         "TableName" + pad31.substr(9) + "  Generator Name" + pad31.substr(14) +
             "    Max Value    Gen Value\n"
             "JEDTL" +
             pad31.substr(5) + "  JEDTLNO_GENERATOR" + pad31.substr(17) +
             "          120          100\n"
             "K\xc3\x84SE" +
             pad31.substr(4) + "  G" + pad31.substr(1) + "            0  -2147483647\n"},
        {OutputFormat::Tsv, "", "JEDTL\tJEDTLNO_GENERATOR\t120\t100\nK\xc3\x84SE\tG\t0\t-2147483647\n"},
        {OutputFormat::Json, "[]\n",
         "[\n  {\"table\": \"JEDTL\", \"generator\": \"JEDTLNO_GENERATOR\", \"max\": 120, \"value\": 100},\n"
         "  {\"table\": \"K\xc3\x84SE\", \"generator\": \"G\", \"max\": 0, \"value\": -2147483647}\n]\n"},
    };
    // With no rows, table and tsv write nothing, not even the header, while json still writes an
    // empty array so the document stays valid.
    for (const Case& c : cases) {
        std::ostringstream none, all;
        // A fresh printer on its own stream for the empty run, so its Start and Finish output is
        // checked apart from the run with rows.
        auto empty = MakeRowPrinter(c.format, none);
        empty->Start();
        empty->Finish();
        EXPECT_EQ(none.str(), c.none);

        auto printer = MakeRowPrinter(c.format, all);
        printer->Start();
        for (const ResultRow& row : rows)
            printer->Print(row);
        printer->Finish();
        EXPECT_EQ(all.str(), c.all);
    }
}

TEST(RowPrinter, EscapesJsonText)
{
    std::ostringstream out;
    auto printer = MakeRowPrinter(OutputFormat::Json, out);
    printer->Start();
    printer->Print({"A\"B\\C", "\t\x01", "1", "2"});
    printer->Finish();
    EXPECT_EQ(out.str(),
              "[\n  {\"table\": \"A\\\"B\\\\C\", \"generator\": \"\\u0009\\u0001\", \"max\": 1, \"value\": 2}\n]\n");
}

TEST(ErrorText, AppendsAFullStopAfterCharactersAboveIt)
{
    // Text ending in a character whose code is above the full stop's, such as a letter, digit,
    // slash or high byte, gets a stop; a full stop, comma, blank or line end leaves it as it is,
    // and empty text stays empty.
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
    // Each case's message rides along in the failure output, so a failing case names itself.
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorText(std::runtime_error(message)), shown) << message;
}

TEST(ErrorText, ShowsTheInnermostMessageUnlessItIsEmpty)
{
    try {
        try {
            throw std::runtime_error("inner");
        } catch (...) {
            // The outer exception carries "inner" as its nested exception, and ErrorText must dig
            // down to it.
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(ErrorText(e), "inner.");
    }
    try {
        try {
            throw std::runtime_error("");
        } catch (...) {
            // The innermost message is empty here, so ErrorText must fall back to the outer one
            // rather than show a bare full stop or nothing.
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(ErrorText(e), "outer.");
    }
}

} // namespace
} // namespace brenka::cli
