#include "misc/AnsiCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace brenka {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Windows-1252 bytes 0x80 to 0x9F; the five bytes that Windows-1252 leaves
// undefined decode, as on Windows, to the C1 control of the same number.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Decodes one code point of strict UTF-8 at s[i] and advances i past it.
// Malformed input (stray continuation byte, overlong form, surrogate, value
// past U+10FFFF, truncated sequence) gives kInvalid and advances i by one.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) noexcept
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    if (s.size() - i <= n) { // fewer than n continuation bytes left
        ++i;
        return kInvalid;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += n + 1;
    return cp;
}

// Asks iconv to decode every byte of a charset. Returns false when the
// charset is unknown or not an ASCII-compatible single-byte set that
// defines at least one byte above 0x7F.
bool DecodeTableFromIconv(const std::string& charset, std::array<char32_t, 256>& table)
{
    if (charset.empty())
        return false;
    iconv_t cd = iconv_open("UTF-32LE", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool ok = true;
    bool anyHigh = false;
    for (std::size_t b = 0; b < 256 && ok; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // initial state
        char in = static_cast<char>(b);
        char outBuf[64];
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = outBuf;
        std::size_t outLeft = sizeof outBuf;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == EILSEQ) {
                table[b] = kInvalid;
                if (b < 0x80)
                    ok = false;
                continue;
            }
            ok = false; // EINVAL: the start of a multi-byte sequence; E2BIG: odd set
            break;
        }
        // Flush whatever a stateful/combining converter still holds.
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            ok = false;
            break;
        }
        const std::size_t produced = sizeof outBuf - outLeft;
        if (produced != 4) {
            // Nothing, or more than one character, for one byte: undefined here.
            table[b] = kInvalid;
            if (b < 0x80)
                ok = false;
            continue;
        }
        const auto* u = reinterpret_cast<const unsigned char*>(outBuf);
        const char32_t cp = static_cast<char32_t>(u[0]) | (static_cast<char32_t>(u[1]) << 8) |
                            (static_cast<char32_t>(u[2]) << 16) | (static_cast<char32_t>(u[3]) << 24);
        table[b] = cp;
        if (b < 0x80 && cp != static_cast<char32_t>(b))
            ok = false; // not ASCII-compatible
        if (b >= 0x80)
            anyHigh = true;
    }
    iconv_close(cd);
    return ok && anyHigh;
}

TAnsiCodePage& Current()
{
    static TAnsiCodePage current = TAnsiCodePage::Fallback();
    return current;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string_view FirstUtf8Char(std::string_view utf8) noexcept
{
    if (utf8.empty())
        return {};
    std::size_t i = 0;
    DecodeUtf8(utf8, i);
    return utf8.substr(0, i);
}

TAnsiCodePage TAnsiCodePage::Fallback()
{
    TAnsiCodePage cp;
    cp.fName = "WINDOWS-1252";
    cp.fIsFallback = true;
    for (std::size_t b = 0; b < 256; ++b) {
        cp.fToUnicode[b] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char32_t>(b);
    }
    cp.BuildReverse();
    return cp;
}

TAnsiCodePage TAnsiCodePage::FromCharset(std::string_view charset)
{
    TAnsiCodePage cp;
    const std::string name(charset);
    if (!DecodeTableFromIconv(name, cp.fToUnicode))
        return Fallback();
    cp.fName = name;
    cp.fIsFallback = false;
    cp.BuildReverse();
    return cp;
}

void TAnsiCodePage::BuildReverse()
{
    fFromUnicode.clear();
    for (std::size_t b = 0x80; b < 256; ++b) {
        const char32_t cp = fToUnicode[b];
        if (cp != kUndefined && cp >= 0x80)
            fFromUnicode.emplace_back(cp, static_cast<unsigned char>(b));
    }
    // Sorted by code point; for a code point that two bytes decode to, the
    // lower byte comes first and wins.
    std::stable_sort(fFromUnicode.begin(), fFromUnicode.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::string TAnsiCodePage::ToUnicode(std::string_view ansi) const
{
    std::string out;
    out.reserve(ansi.size());
    for (const char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c); // every accepted code page is ASCII-compatible
            continue;
        }
        const char32_t cp = fToUnicode[b];
        AppendUtf8(out, cp == kUndefined ? kReplacement : cp);
    }
    return out;
}

SingleByteText TAnsiCodePage::FromUnicode(std::string_view utf8) const
{
    SingleByteText out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (cp == kInvalid) {
            out.push_back('?');
            continue;
        }
        const auto it = std::lower_bound(fFromUnicode.begin(), fFromUnicode.end(), cp,
                                         [](const auto& e, char32_t v) { return e.first < v; });
        out.push_back(it != fFromUnicode.end() && it->first == cp ? static_cast<char>(it->second) : '?');
    }
    return out;
}

const TAnsiCodePage& AnsiCodePage()
{
    return Current();
}

void SetAnsiCodePage(std::string_view charset)
{
    Current() = TAnsiCodePage::FromCharset(charset);
}

std::string AnsiToUnicode(std::string_view ansi)
{
    return Current().ToUnicode(ansi);
}

SingleByteText UnicodeToAnsi(std::string_view utf8)
{
    return Current().FromUnicode(utf8);
}

} // namespace brenka
