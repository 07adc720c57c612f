// The format settings read from the process locale, and the mapping of the
// locale's D_FMT to a Windows-style short date format.
#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <string>

#include "misc/FormatSettings.h"

namespace brenka {
namespace {

// One mapping case: the locale's D_FMT text, and the expected short date format and date
// separator.
struct DFmtCase {
    const char* dFmt;
    const char* shortDateFormat;
    const char* dateSeparator;
};

TEST(DateFormatFromStrftime, MapsCommonLocaleFormats)
{
    // The rows show the rules: %-d and %e give unpadded d, a 0 flag forces two digits, a _ flag
    // drops the padding; letters are wrapped in double quotes and a double quote in single quotes;
    // %n and %t become spaces and %% becomes %; an unfinished conversion at the end is kept as
    // written. The separator is the text just after the first conversion, and "/" when nothing
    // lies between the first two conversions or there is no second one.
    const DFmtCase cases[] = {
        {"%m/%d/%y", "MM/dd/yy", "/"},   // C, POSIX
        {"%m/%d/%Y", "MM/dd/yyyy", "/"}, // en_US
        {"%d/%m/%Y", "dd/MM/yyyy", "/"}, // en_GB
        {"%d.%m.%Y", "dd.MM.yyyy", "."}, // de_DE
        {"%Y-%m-%d", "yyyy-MM-dd", "-"}, // sv_SE, en_DK
        {"%-d.%-m.%Y", "d.M.yyyy", "."}, // cs_CZ
        {"%e.%m.%Y", "d.MM.yyyy", "."},
        {"%0e/%_m/%y", "dd/M/yy", "/"},
        {"%Y. %m. %d.", "yyyy. MM. dd.", "."}, // hu_HU
        {"%d %b %Y", "dd MMM yyyy", " "},
        {"%A %d %B %Y", "dddd dd MMMM yyyy", " "},
        {"%D", "MM/dd/yy", "/"},
        {"%F", "yyyy-MM-dd", "-"},
        {"%Y年%m月%d日", "yyyy年MM月dd日", "年"}, // ja_JP
        {"%Y%m%d", "yyyyMMdd", "/"},              // no separator at all
        {"%Ey/%Om/%Od", "yy/MM/dd", "/"},         // modifiers ignored
        {"%d-%j-%Y", "dd--yyyy", "-"},            // %j has no counterpart
        {"%d de %B de %Y", "dd \"de\" MMMM \"de\" yyyy", " "},
        {"%dT%m", "dd\"T\"MM", "/"},
        {"%d'%m", "dd\"'\"MM", "'"},
        {"%d\"%m", "dd'\"'MM", "\""},
        {"%d%%%m", "dd%MM", "%"},
        {"%d%n%m%t%y", "dd MM yy", " "},
        {"%Y", "yyyy", "/"},
        {"%Y.", "yyyy.", "/"}, // no second conversion
        {"", "", "/"},
        {"%d/%m/%", "dd/MM/%", "/"},
        {"%d/%m/%-", "dd/MM/%-", "/"},
    };
    for (const DFmtCase& c : cases) {
        SCOPED_TRACE(c.dFmt);
        const TShortDateFormat r = DateFormatFromStrftime(c.dFmt);
        EXPECT_EQ(r.ShortDateFormat, c.shortDateFormat);
        EXPECT_EQ(r.DateSeparator, c.dateSeparator);
    }
}

class LocaleGuard {
public:
    // The result of setlocale is copied into a string because a later setlocale call may overwrite
    // the buffer it points to.
    LocaleGuard() : fSaved(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, fSaved.c_str()); }

private:
    std::string fSaved;
};

TEST(FormatSettingsFromLocale, CLocale)
{
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const TFormatSettings fs = FormatSettingsFromLocale();
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_EQ(fs.ShortMonthNames[m], months[m]);
    EXPECT_EQ(fs.ShortDateFormat, "MM/dd/yy");
    EXPECT_EQ(fs.DateSeparator, "/");
    // The C locale's code page name differs between platforms, so only its presence is checked.
    EXPECT_FALSE(fs.AnsiCodePage.empty());
}

TEST(FormatSettingsFromLocale, UnicodeLocale)
{
    LocaleGuard guard;
    // Some systems have no C.UTF-8 locale, so the test is skipped rather than failed.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    const TFormatSettings fs = FormatSettingsFromLocale();
    EXPECT_EQ(fs.AnsiCodePage, "UTF-8");
    EXPECT_EQ(fs.ShortMonthNames[0], "Jan");
    EXPECT_EQ(fs.ShortMonthNames[11], "Dec");
    EXPECT_FALSE(fs.ShortDateFormat.empty());
    EXPECT_FALSE(fs.DateSeparator.empty());
}

} // namespace
} // namespace brenka
