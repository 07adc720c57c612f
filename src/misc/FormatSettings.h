// Brenka - general utilities: the format settings that stand for
// the platform's FormatSettings (the user's regional settings).
//
// The program fills them from the process locale at start-up, after
// setlocale(LC_ALL, ""), with FormatSettingsFromLocale(); tests pass their own.
//
// From the locale (glibc nl_langinfo):
//   * ShortMonthNames: ABMON_1 ... ABMON_12, converted from the locale's
//     multi-byte text to UTF-8 with mbrtowc (a malformed byte becomes U+FFFD).
//   * ShortDateFormat and DateSeparator: D_FMT mapped by
//     DateFormatFromStrftime() below, e.g. "%d.%m.%Y" -> "dd.MM.yyyy" and ".".
//   * AnsiCodePage: CODESET, e.g. "ISO-8859-1" or "UTF-8"; MiscStartup makes
//     it the ANSI code page when it is a usable single-byte set, otherwise the
//     built-in Windows-1252 (see misc/AnsiCodePage.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brenka {

struct TFormatSettings {
    // January to December, UTF-8.
    std::array<std::string, 12> ShortMonthNames;
    // A Windows-style short date format, e.g. "dd/MM/yyyy", UTF-8.
    std::string ShortDateFormat;
    // One character, UTF-8; only its first character counts.
    std::string DateSeparator;
    // The locale's character set name (nl_langinfo(CODESET)); empty means the
    // built-in Windows-1252 code page.
    std::string AnsiCodePage;
};

// The format settings of the current process locale (LC_TIME, LC_CTYPE).
TFormatSettings FormatSettingsFromLocale();

struct TShortDateFormat {
    std::string ShortDateFormat;
    std::string DateSeparator;
};

// Maps a strftime date format (the locale's D_FMT, UTF-8) to a Windows-style
// short date format and date separator:
//
//   %d -> dd     %e -> d      %-d, %_d -> d     %0e -> dd
//   %m -> MM     %-m, %_m -> M
//   %y, %g -> yy              %Y, %G -> yyyy
//   %b, %h -> MMM             %B -> MMMM
//   %a -> ddd                 %A -> dddd
//   %D -> MM/dd/yy            %F -> yyyy-MM-dd
//   %% -> %      %n, %t -> one space
//   The E and O modifiers and the field widths are ignored; flags other than
//   '-', '_' and '0' are ignored; any other conversion (%j, %C, %U, ...) is
//   dropped; a lone '%' at the end is kept as a literal.
//   Literal text is kept; ASCII letters and apostrophes in it, which the
//   Windows format would read as format characters or quotes, are enclosed in double quotes,
//   and a double quote in single quotes.
//
// The date separator is the first character other than a space or an ASCII
// letter that stands between the first and the second date conversion; when
// only spaces (and letters) stand there, a space; otherwise (e.g. "%Y%m%d", or
// no second conversion) "/".
TShortDateFormat DateFormatFromStrftime(std::string_view dFmt);

} // namespace brenka
