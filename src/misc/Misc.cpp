#include "misc/Misc.h"

#include "misc/AsciiText.h"

namespace brenka {

namespace {
// Constant-initialised storage; the public names are read-only references.
std::string gShortMonthNamesUpper;
ParseStr gDateFormatFields;
std::int32_t gDateDayPos = 0;
std::int32_t gDateMonthPos = 0;
std::int32_t gDateYearPos = 0;
} // namespace

const std::string& ShortMonthNamesUpper = gShortMonthNamesUpper;
const ParseStr& DateFormatFields = gDateFormatFields;
const std::int32_t& DateDayPos = gDateDayPos;
const std::int32_t& DateMonthPos = gDateMonthPos;
const std::int32_t& DateYearPos = gDateYearPos;

void MiscStartup(const TFormatSettings& settings)
{
    SetAnsiCodePage(settings.AnsiCodePage);

    // Step 1: the month names, upper-cased, January to December.
    gShortMonthNamesUpper.clear();
    for (const std::string& name : settings.ShortMonthNames)
        gShortMonthNamesUpper += AsciiUpperCase(name);

    // Step 2: split the short date format at the date separator when it occurs
    // in the format, otherwise at "/"; quoting off; both converted to the ANSI
    // code page first. An empty separator never occurs.
    const std::string_view sep = FirstUtf8Char(settings.DateSeparator);
    const bool occurs = !sep.empty() && settings.ShortDateFormat.find(sep) != std::string::npos;
    gDateFormatFields.Parse(UnicodeToAnsi(settings.ShortDateFormat), occurs ? UnicodeToAnsi(sep) : SingleByteText("/"),
                            "");

    // Steps 3 and 4: the positions among the first three fields.
    gDateDayPos = 0;
    gDateMonthPos = 0;
    gDateYearPos = 0;
    for (std::int32_t i = 1; i <= 3; ++i) {
        const SingleByteText field = AsciiUpperCase(gDateFormatFields.GetField(static_cast<std::uint16_t>(i)));
        const char first = field.empty() ? '\0' : field.front();
        if (first == 'D') {
            gDateDayPos = i;
        } else if (first == 'M') {
            gDateMonthPos = i;
        } else {
            gDateYearPos = i;
        }
    }
}

void MiscStartup()
{
    MiscStartup(FormatSettingsFromLocale());
}

void MiscShutdown()
{
    gShortMonthNamesUpper.clear();
    gShortMonthNamesUpper.shrink_to_fit();
    gDateFormatFields.Clear();
    gDateDayPos = 0;
    gDateMonthPos = 0;
    gDateYearPos = 0;
    SetAnsiCodePage("");
}

} // namespace brenka
