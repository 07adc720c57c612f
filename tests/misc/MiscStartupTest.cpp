// The module's start-up analysis and shutdown.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "misc/Misc.h"

namespace brenka {
namespace {

// English month names, so each test varies only the date format, separator and whatever it sets
// afterwards.
TFormatSettings Settings(const std::string& shortDateFormat, const std::string& dateSeparator)
{
    TFormatSettings fs;
    fs.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    fs.ShortDateFormat = shortDateFormat;
    fs.DateSeparator = dateSeparator;
    return fs;
}

class MiscStartupTest : public ::testing::Test {
protected:
    // Resets the module's globals after every test, so no test sees another's start-up values.
    void TearDown() override { MiscShutdown(); }
};

// Expected 1-based field numbers for day, month and year, or 0 when no field sets that value.
struct DateOrderCase {
    const char* format;
    const char* separator;
    int day;
    int month;
    int year;
};

// The common date formats, then more rows.
const DateOrderCase kDateOrder[] = {
    {"dd/MM/yyyy", "/", 1, 2, 3},
    {"M/d/yyyy", "/", 2, 1, 3},
    {"yyyy-MM-dd", "-", 3, 2, 1},
    {"dd/MM/yyyy", ".", 1, 2, 3}, // '.' does not occur: split at '/'
    {"dd.MM.yyyy", "-", 1, 0, 3}, // one field: fields 2 and 3 set the year
    {"d. M. yyyy", ".", 1, 0, 3}, // fields d, " M", " yyyy"
    // More.
    {"DD/mm/YY", "/", 1, 2, 3}, // upper-casing a to z
    {"MM/dd/yy", "/", 2, 1, 3},
    {"yyyy/MM/dd/extra", "/", 3, 2, 1}, // a fourth field is not looked at
    {"d/d/d", "/", 3, 0, 0},            // a later field overwrites
    {"", "/", 0, 0, 3},                 // one empty field, then missing ones
    {"ddMMyyyy", "/", 1, 0, 3},
    {"dd/MM/yyyy", "", 1, 2, 3},     // an empty separator never occurs
    {"dd.MM.yyyy", ".x", 1, 2, 3},   // only the first character counts
    {"dd·MM·yyyy", "·", 1, 2, 3},    // U+00B7, byte 0xB7 in Windows-1252
    {"yyyy年MM年dd", "年", 3, 2, 1}, // not representable: both become '?'
    {"'dd'/MM", "/", 0, 2, 3},       // quoting is off: "'dd'" is no day
};

TEST_F(MiscStartupTest, DateOrderTable)
{
    for (const DateOrderCase& c : kDateOrder) {
        SCOPED_TRACE(std::string(c.format) + " with separator " + c.separator);
        // MiscStartup is called again for each row without a shutdown in between; the "d/d/d" row
        // expecting month 0 shows that values from earlier rows are not kept.
        MiscStartup(Settings(c.format, c.separator));
        EXPECT_EQ(DateDayPos, c.day);
        EXPECT_EQ(DateMonthPos, c.month);
        EXPECT_EQ(DateYearPos, c.year);
    }
}

TEST_F(MiscStartupTest, DateFormatFieldsHoldsTheSplitFormat)
{
    MiscStartup(Settings("d. M. yyyy", "."));
    // Fields are numbered from 1, and the leading spaces stay in each field.
    ASSERT_EQ(DateFormatFields.NumOfFlds(), 3);
    EXPECT_EQ(DateFormatFields.GetField(1), "d");
    EXPECT_EQ(DateFormatFields.GetField(2), " M");
    EXPECT_EQ(DateFormatFields.GetField(3), " yyyy");

    // '-' does not occur and the format has no '/', so the whole text is a single field.
    MiscStartup(Settings("dd.MM.yyyy", "-"));
    ASSERT_EQ(DateFormatFields.NumOfFlds(), 1);
    EXPECT_EQ(DateFormatFields.GetField(1), "dd.MM.yyyy");
}

TEST_F(MiscStartupTest, FormatIsConvertedToTheAnsiCodePage)
{
    // Both the format and the separator go through the current code page (here the fallback), so
    // '·' becomes one byte.
    MiscStartup(Settings("dd·MM·yyyy", "·"));
    EXPECT_EQ(DateFormatFields.Text(), "dd\xB7MM\xB7yyyy");
    // '年' cannot be represented, so both the format and the separator become '?', and the split at
    // '?' still gives three fields.
    MiscStartup(Settings("yyyy年MM年dd", "年"));
    EXPECT_EQ(DateFormatFields.Text(), "yyyy?MM?dd");
    ASSERT_EQ(DateFormatFields.NumOfFlds(), 3);
}

TEST_F(MiscStartupTest, MonthNamesJoinedAndUpperCased)
{
    MiscStartup(Settings("dd/MM/yyyy", "/"));
    EXPECT_EQ(ShortMonthNamesUpper, "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC");
    // Twelve three-letter names joined with nothing between them give 36 characters.
    EXPECT_EQ(ShortMonthNamesUpper.size(), 36u);
}

// Only a to z are upper-cased, so é, û and ä stay lower-case in the joined names.
TEST_F(MiscStartupTest, AccentedLettersStayUnchanged)
{
    TFormatSettings fs = Settings("dd/MM/yyyy", "/");
    fs.ShortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                          "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    MiscStartup(fs);
    EXPECT_EQ(ShortMonthNamesUpper, "JANV.FéVR.MARSAVR.MAIJUINJUIL.AOûTSEPT.OCT.NOV.DéC.");
    fs.ShortMonthNames = {"jän", "feb", "mär", "apr", "mai", "jun", "jul", "aug", "sep", "okt", "nov", "dez"};
    MiscStartup(fs);
    EXPECT_EQ(ShortMonthNamesUpper, "JäNFEBMäRAPRMAIJUNJULAUGSEPOKTNOVDEZ");
}

TEST_F(MiscStartupTest, EmptyMonthNames)
{
    TFormatSettings fs = Settings("dd/MM/yyyy", "/");
    fs.ShortMonthNames = {};
    MiscStartup(fs);
    EXPECT_EQ(ShortMonthNamesUpper, "");
}

TEST_F(MiscStartupTest, SelectsTheAnsiCodePage)
{
    TFormatSettings fs = Settings("dd/MM/yyyy", "/");
    fs.AnsiCodePage = "ISO-8859-1";
    // The code page named in the settings becomes the process-wide one, and MiscShutdown puts back
    // the fallback.
    MiscStartup(fs);
    EXPECT_EQ(AnsiCodePage().Name(), "ISO-8859-1");
    MiscShutdown();
    EXPECT_TRUE(AnsiCodePage().IsFallback());
    // UTF-8 is not a usable single-byte code page, so start-up ends with the fallback.
    fs.AnsiCodePage = "UTF-8";
    MiscStartup(fs);
    EXPECT_TRUE(AnsiCodePage().IsFallback());
}

TEST_F(MiscStartupTest, ShutdownReleasesTheGlobals)
{
    MiscStartup(Settings("dd/MM/yyyy", "/"));
    ASSERT_FALSE(ShortMonthNamesUpper.empty());
    MiscShutdown();
    EXPECT_EQ(ShortMonthNamesUpper, "");
    EXPECT_EQ(DateFormatFields.Text(), "");
    EXPECT_EQ(DateFormatFields.NumOfFlds(), 0);
    EXPECT_EQ(DateDayPos, 0);
    EXPECT_EQ(DateMonthPos, 0);
    EXPECT_EQ(DateYearPos, 0);
}

TEST_F(MiscStartupTest, FromTheProcessLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    MiscStartup();
    // The locale is put back right after start-up; the expectations that follow show that the C
    // locale's values were kept.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(ShortMonthNamesUpper, "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC");
    EXPECT_EQ(DateMonthPos, 1); // "MM/dd/yy"
    EXPECT_EQ(DateDayPos, 2);
    EXPECT_EQ(DateYearPos, 3);
}

} // namespace
} // namespace brenka
