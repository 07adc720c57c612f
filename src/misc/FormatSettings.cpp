/*
 * Reads the month abbreviations, the date format and the code set from the locale with
 * nl_langinfo, turns locale text into UTF-8 with mbrtowc, and maps the strftime date format to a
 * Windows-style one. DateFormatMapper walks the format once. Run separates literal characters from
 * conversions, and Literal buffers text in fPending. Date flushes that buffer before it appends
 * its own pattern. Result flushes what is left and reports the separator, which was fixed when the
 * second date conversion arrived.
 */
#include "misc/FormatSettings.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>

#include "misc/AnsiCodePage.h"

namespace brenka {

namespace {

// The locale's multi-byte text (LC_CTYPE) as UTF-8.
std::string LocaleTextToUtf8(const char* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    const std::size_t size = std::strlen(text);
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < size) {
        wchar_t wc = 0;
        const std::size_t r = std::mbrtowc(&wc, text + i, size - i, &state);
        // A result of -1 is an invalid sequence and -2 is a sequence cut off at the end. The state
        // is reset because mbrtowc leaves it unspecified after an error.
        if (r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2)) {
            AppendUtf8(out, 0xFFFD); // malformed or truncated: skip one byte
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        if (r == 0)
            break; // cannot happen before size, but stop at a NUL
        // Under glibc, wchar_t holds the code point. AppendUtf8 turns surrogates and values past
        // U+10FFFF into U+FFFD.
        AppendUtf8(out, static_cast<char32_t>(wc));
        i += r;
    }
    return out;
}

class DateFormatMapper {
public:
    void Run(std::string_view fmt)
    {
        std::size_t i = 0;
        while (i < fmt.size()) {
            if (fmt[i] != '%') {
                // Literal gets a whole UTF-8 character, so a multi-byte separator becomes one
                // candidate and is never cut into bytes.
                const std::string_view ch = FirstUtf8Char(fmt.substr(i));
                Literal(ch);
                i += ch.size();
                continue;
            }
            const std::size_t percent = i++;
            char flag = 0;
            // Only the first flag counts. The NUL test is needed because strchr would match '\0'
            // against the terminator of its own set.
            while (i < fmt.size() && fmt[i] != '\0' && std::strchr("_-0^#", fmt[i]) != nullptr) {
                if (flag == 0)
                    flag = fmt[i];
                ++i;
            }
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                ++i; // width
            if (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O'))
                ++i; // modifier
            // For example, "%d.%-" ends after the flag, so '%' and '-' are appended as two
            // literals.
            if (i >= fmt.size()) {
                // A lone '%' (with flags) at the end: literal.
                for (std::size_t k = percent; k < fmt.size(); ++k)
                    Literal(fmt.substr(k, 1));
                return;
            }
            Conversion(fmt[i++], flag);
        }
    }

    TShortDateFormat Result()
    {
        // Trailing literal text is flushed before the format is read out.
        Flush();
        TShortDateFormat r;
        r.ShortDateFormat = fOut;
        if (!fSeparator.empty()) {
            r.DateSeparator = fSeparator;
        } else if (fSawSpace) {
            r.DateSeparator = " ";
        } else {
            r.DateSeparator = "/";
        }
        return r;
    }

private:
    void Conversion(char c, char flag)
    {
        const bool noPad = flag == '-' || flag == '_';
        switch (c) {
        case 'd':
            Date(noPad ? "d" : "dd");
            break;
        case 'e':
            Date(flag == '0' ? "dd" : "d");
            break;
        case 'm':
            Date(noPad ? "M" : "MM");
            break;
        case 'y':
        case 'g':
            Date("yy");
            break;
        case 'Y':
        case 'G':
            Date("yyyy");
            break;
        case 'b':
        case 'h':
            Date("MMM");
            break;
        case 'B':
            Date("MMMM");
            break;
        case 'a':
            Date("ddd");
            break;
        case 'A':
            Date("dddd");
            break;
        case 'D':
            // The expansion re-enters Run with the same state, so its conversions and its '/'
            // count toward the separator: "%D" alone gives MM/dd/yy and "/".
            Run("%m/%d/%y");
            break;
        case 'F':
            Run("%Y-%m-%d");
            break;
        case '%':
            Literal("%");
            break;
        case 'n':
        case 't':
            Literal(" ");
            break;
        default:
            break; // no counterpart: dropped
        }
    }

    void Date(std::string_view conversion)
    {
        // For "%d.%m.%Y": after %d, fConversions is 1 and '.' becomes the candidate; %m then fixes
        // '.' as the separator, and %Y changes nothing.
        if (fConversions == 1) { // the second conversion: what stood between counts
            fSeparator = fCandidate;
            fSawSpace = fCandidateSpace;
        }
        Flush();
        fOut += conversion;
        ++fConversions;
    }

    void Literal(std::string_view ch)
    {
        fPending += ch;
        // Only the first qualifying character after the first conversion is kept. A space just
        // sets the flag, and the search goes on.
        if (fConversions == 1 && fCandidate.empty()) {
            if (ch == " ") {
                fCandidateSpace = true;
            } else if (!(ch.size() == 1 && IsAsciiLetter(ch[0]))) {
                fCandidate = ch; // letters are quoted literal text, never the separator
            }
        }
    }

    static bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool NeedsQuotes(char c) { return IsAsciiLetter(c) || c == '\''; }

    // Runs of letters and apostrophes are wrapped in double quotes, so a pending "de " becomes de
    // in quotes followed by the space. A double quote is written inside single quotes.
    void Flush()
    {
        std::size_t i = 0;
        while (i < fPending.size()) {
            const char c = fPending[i];
            if (NeedsQuotes(c)) {
                fOut += '"';
                while (i < fPending.size() && NeedsQuotes(fPending[i]))
                    fOut += fPending[i++];
                fOut += '"';
            } else if (c == '"') {
                fOut += "'\"'";
                ++i;
            } else {
                fOut += c;
                ++i;
            }
        }
        fPending.clear();
    }

    std::string fOut;
    std::string fPending;
    std::string fCandidate; // seen after the first conversion so far
    bool fCandidateSpace = false;
    std::string fSeparator; // fixed at the second conversion
    bool fSawSpace = false;
    int fConversions = 0;
};

} // namespace

TShortDateFormat DateFormatFromStrftime(std::string_view dFmt)
{
    DateFormatMapper mapper;
    mapper.Run(dFmt);
    return mapper.Result();
}

TFormatSettings FormatSettingsFromLocale()
{
    static constexpr nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                           ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    TFormatSettings fs;
    for (std::size_t m = 0; m < 12; ++m)
        fs.ShortMonthNames[m] = LocaleTextToUtf8(nl_langinfo(kAbMon[m]));
    const TShortDateFormat d = DateFormatFromStrftime(LocaleTextToUtf8(nl_langinfo(D_FMT)));
    fs.ShortDateFormat = d.ShortDateFormat;
    fs.DateSeparator = d.DateSeparator;
    const char* codeset = nl_langinfo(CODESET);
    // This guards against a null pointer from nl_langinfo. An empty name makes SetAnsiCodePage
    // fall back to the built-in Windows-1252 table.
    fs.AnsiCodePage = codeset != nullptr ? codeset : "";
    return fs;
}

} // namespace brenka
