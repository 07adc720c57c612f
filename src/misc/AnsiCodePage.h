// Brenka - general utilities: the "system's ANSI code page".
//
// The field parser works on single-byte text in the system's ANSI code
// page. Here that code page is the single-byte character set
// of the process locale (nl_langinfo(CODESET) after setlocale(LC_ALL, "")),
// chosen by MiscStartup(); conversions go between that single-byte text and
// the program's Unicode text (UTF-8 std::string).
//
// Choosing the code page (TAnsiCodePage::FromCharset):
//   * The named character set is used when glibc's iconv knows it and it is
//     an ASCII-compatible single-byte set that defines at least one byte above
//     0x7F (ISO-8859-x, KOI8-R, CP125x, ...). iconv is asked once, when the
//     code page is chosen, to decode each of the 256 bytes; the conversions
//     themselves are table look-ups.
//   * Otherwise - UTF-8 and the other multi-byte sets, plain ASCII (the C and
//     POSIX locales), an empty or unknown name - the code page is the
//     built-in Windows-1252 table ("WINDOWS-1252"), the Windows ANSI code page
//     of Western locales. It decodes every byte as Windows does (0x81, 0x8D,
//     0x8F, 0x90 and 0x9D become the C1 controls U+0081 ... U+009D), so each
//     byte string survives the round trip to Unicode and back.
//
// Characters that cannot be represented:
//   * Unicode -> single-byte: a character the code page lacks becomes '?'
//     (Windows' default character), and so does each byte of malformed UTF-8.
//     U+0000 becomes the byte 0.
//   * single-byte -> Unicode: a byte that the chosen character set leaves
//     undefined becomes U+FFFD (never the case for the built-in table).
//
// Before MiscStartup() and after MiscShutdown() the current code page is the
// built-in Windows-1252 one.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenka {

// Text of one byte per character, in the single-byte code page of the
// process's locale (TAnsiCodePage).
using SingleByteText = std::string;

class TAnsiCodePage {
public:
    // The built-in Windows-1252 code page, the fallback.
    static TAnsiCodePage Fallback();
    // The named character set when it is usable as a code page (see above),
    // otherwise the fallback. Never throws for a bad name.
    static TAnsiCodePage FromCharset(std::string_view charset);

    // "WINDOWS-1252" for the fallback, otherwise the charset name as given.
    const std::string& Name() const noexcept { return fName; }
    bool IsFallback() const noexcept { return fIsFallback; }

    // Single-byte text -> UTF-8.
    std::string ToUnicode(std::string_view ansi) const;
    // UTF-8 -> single-byte text.
    SingleByteText FromUnicode(std::string_view utf8) const;

private:
    TAnsiCodePage() = default;
    void BuildReverse();

    static constexpr char32_t kUndefined = 0xFFFFFFFF;

    std::string fName;
    bool fIsFallback = true;
    std::array<char32_t, 256> fToUnicode{};                       // byte -> code point
    std::vector<std::pair<char32_t, unsigned char>> fFromUnicode; // sorted, bytes >= 0x80
};

// The current code page (the fallback until SetAnsiCodePage is called).
const TAnsiCodePage& AnsiCodePage();
// Replaces the current code page by TAnsiCodePage::FromCharset(charset).
// Called by MiscStartup / MiscShutdown on the main thread; not locked.
void SetAnsiCodePage(std::string_view charset);

// Conversions with the current code page.
std::string AnsiToUnicode(std::string_view ansi);
SingleByteText UnicodeToAnsi(std::string_view utf8);

// Small UTF-8 helpers shared by the module.
// Appends the UTF-8 form of cp (U+FFFD for surrogates and values past U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
// The first character of a UTF-8 text (one code point's bytes; a malformed
// leading byte counts as one character). Empty for an empty text.
std::string_view FirstUtf8Char(std::string_view utf8) noexcept;

} // namespace brenka
