// What brenka-cli takes in (arguments and environment as UTF-8 or the
// locale's text, relative paths) and how it writes out (every write checked).

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/input/LocalPath.h"
#include "cli/input/LocaleText.h"
#include "cli/output/OutputFile.h"
#include "misc/SecretText.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace brenka::cli {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempFolder;

TEST(LocaleText, TellsWellFormedUtf8)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"d\u00E9mu \u65E5\u672C \U0001F600 \U0010FFFF", true},
        {"\xE9", false},             // Latin-1 e acute
        {"d\xC3", false},            // cut short
        {"\xC3\x28", false},         // no continuation byte
        {"\x80", false},             // a continuation byte alone
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong "/" again
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

// UTF-8 passes as it is whatever the locale; other bytes are converted from
// the locale's character set, or refused when it does not know them.
TEST(LocaleText, TakesUtf8ElseTheLocalesText)
{
    struct Case {
        const char* charset;
        std::string bytes;
        std::optional<std::string> utf8;
    };
    const Case cases[] = {
        {"ANSI_X3.4-1968", "d\u00E9mu.fdb", "d\u00E9mu.fdb"},
        {"ANSI_X3.4-1968", "d\xE9mu.fdb", std::nullopt},
        {"UTF-8", "d\u00E9mu.fdb", "d\u00E9mu.fdb"},
        {"UTF-8", "d\xE9mu.fdb", std::nullopt},
        {"ISO-8859-1", "d\xE9mu.fdb", "d\u00E9mu.fdb"},
        {"ISO-8859-1", "d\u00E9mu.fdb", "d\u00E9mu.fdb"}, // valid UTF-8 is taken as such
        {"ISO-8859-15", "\xA4", "\u20AC"},
        {"CP1252", "caf\xE9 \x80", "caf\u00E9 \u20AC"},
        {"CP1252", "\x81", std::nullopt}, // no character in that code page
        {"EUC-JP", "\xC6\xFC\xCB\xDC", "\u65E5\u672C"},
        {"no such charset", "d\xE9mu", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + ::testing::PrintToString(c.bytes));
        const LocaleText text(c.charset);
        EXPECT_EQ(text.ToUtf8(c.bytes), c.utf8);
        SecretText out;
        out.Append("kept:");
        EXPECT_EQ(text.AppendUtf8(c.bytes, out), c.utf8.has_value());
        EXPECT_EQ(out.View(), "kept:" + c.utf8.value_or(""));
    }
}

TEST(LocaleText, RefusalNamesTheSourceNeverTheBytes)
{
    EXPECT_EQ(LocaleText("UTF-8").RefusalText("argument 2"), "argument 2 is not valid UTF-8");
    EXPECT_EQ(LocaleText("ANSI_X3.4-1968").RefusalText("ISC_PASSWORD"),
              "ISC_PASSWORD is neither UTF-8 nor text in the locale's character set (ANSI_X3.4-1968)");
}

TEST(SecretText, KeepsItsBytesAcrossGrowthAndMoves)
{
    SecretText secret;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        secret.Append(piece);
        expected += piece;
    }
    EXPECT_EQ(secret.View(), expected);
    SecretText moved = std::move(secret);
    EXPECT_TRUE(secret.Empty());
    EXPECT_EQ(moved.View(), expected);
    moved.Truncate(3);
    EXPECT_EQ(moved.View(), "0,1");
    moved.Clear();
    EXPECT_TRUE(moved.Empty());
}

// A folder made the current one for the test's duration.
class InFolder {
public:
    InFolder() : previous_(fs::current_path()) { fs::current_path(folder_.Path()); }
    ~InFolder() { fs::current_path(previous_); }
    const fs::path& Path() const { return folder_.Path(); }

private:
    fs::path previous_;
    TempFolder folder_{"brenka-cwd-"};
};

TEST(AbsoluteLocation, TakesARelativePathThatNamesAFileHereFromHere)
{
    const InFolder folder;
    fs::create_directory("sub");
    std::ofstream("kelda.fdb").put('x');
    std::ofstream("sub/k.fdb").put('x');
    std::ofstream("a:b.fdb").put('x');
    const std::string here = folder.Path().string();
    const LocaleText text("UTF-8");
    struct Case {
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"kelda.fdb", here + "/kelda.fdb"},
        {"sub/k.fdb", here + "/sub/k.fdb"},
        {"./kelda.fdb", here + "/./kelda.fdb"},
        {"a:b.fdb", here + "/a:b.fdb"}, // one colon: a bare path
        // Left as typed: nothing of that name here (the server may know it
        // as an alias), a server part, an absolute or blank path.
        {"employee", "employee"},
        {"sub/missing.fdb", "sub/missing.fdb"},
        {"localhost:C:kelda.fdb", "localhost:C:kelda.fdb"},
        {"\\\\localhost\\kelda.fdb", "\\\\localhost\\kelda.fdb"},
        {"/kelda.fdb", "/kelda.fdb"},
        {"", ""},
        {" ", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsoluteLocation(c.typed, text), c.expected) << c.typed;
}

TEST(OutputFile, WritesEverythingItIsGiven)
{
    const InFolder folder;
    const int fd = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        OutputFile output(fd);
        for (int i = 0; i < 5000; ++i) {
            const std::string line = "row " + std::to_string(i) + "\n";
            output.Stream() << line;
            expected += line;
            if (i % 1000 == 0)
                output.Stream() << std::flush;
        }
        output.Finish();
        EXPECT_FALSE(output.Failed());
    }
    ::close(fd);
    EXPECT_EQ(ReadFileText("out"), expected);
}

TEST(OutputFile, RaisesTheWriteErrorFromTheStreamOperation)
{
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    {
        OutputFile output(fd);
        output.Stream() << "buffered, not yet written";
        try {
            output.Stream() << std::flush;
            ADD_FAILURE() << "the failed write passed";
        } catch (const OutputError& error) {
            EXPECT_STREQ(error.what(), "Cannot write the output: No space left on device.");
        }
        EXPECT_TRUE(output.Failed());
        output.Finish(); // nothing more is tried
    }
    {
        // More than the buffer holds fails inside the insertion itself.
        OutputFile output(fd);
        EXPECT_THROW(output.Stream() << std::string(10000, 'x'), OutputError);
    }
    ::close(fd);
}

} // namespace
} // namespace brenka::cli
