// The ANSI code page behind the parser's single-byte text.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "misc/AnsiCodePage.h"

namespace brenka {
namespace {

// iconv_open returns (iconv_t)-1 when it cannot convert from the charset to UTF-8; the descriptor
// is only opened to probe support and is closed at once.
bool IconvKnows(const char* charset)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

TEST(AnsiCodePage, FallbackIsWindows1252)
{
    const TAnsiCodePage cp = TAnsiCodePage::Fallback();
    EXPECT_TRUE(cp.IsFallback());
    EXPECT_EQ(cp.Name(), "WINDOWS-1252");
    EXPECT_EQ(cp.ToUnicode("abc"), "abc");
    // The expected values come straight from the Windows-1252 table; each byte decodes to one code
    // point.
    EXPECT_EQ(cp.ToUnicode("caf\xE9"), "café");
    EXPECT_EQ(cp.ToUnicode("\x80\x8A\x9F\xA0\xFF"), "€Š\u0178\u00A0ÿ");
    EXPECT_EQ(cp.FromUnicode("café €"), "caf\xE9 \x80");
    EXPECT_EQ(cp.FromUnicode("Œuvre"), "\x8Cuvre");
}

TEST(AnsiCodePage, FallbackRoundTripsEveryByte)
{
    const TAnsiCodePage cp = TAnsiCodePage::Fallback();
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // Every one of the 256 bytes survives a decode followed by an encode, including the five that
    // Windows-1252 leaves undefined.
    EXPECT_EQ(cp.FromUnicode(cp.ToUnicode(all)), all);
    // The bytes that Windows-1252 leaves undefined decode to C1 controls.
    EXPECT_EQ(cp.ToUnicode("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
}

TEST(AnsiCodePage, UnrepresentableCharactersBecomeQuestionMarks)
{
    const TAnsiCodePage cp = TAnsiCodePage::Fallback();
    EXPECT_EQ(cp.FromUnicode("年"), "?");
    // One '?' per code point, however many UTF-8 bytes it takes: a four-byte character still gives
    // one '?'.
    EXPECT_EQ(cp.FromUnicode("a\U0001F600b"), "a?b");
    EXPECT_EQ(cp.FromUnicode("Ā"), "?");
    // Malformed UTF-8: each bad byte becomes one '?'.
    EXPECT_EQ(cp.FromUnicode("a\xE9z"), "a?z");       // Latin-1 byte, not UTF-8
    // Invalid sequences are not merged: each byte of an overlong form or a surrogate gives its own
    // '?'.
    EXPECT_EQ(cp.FromUnicode("\xC0\xAF"), "??");      // overlong '/'
    EXPECT_EQ(cp.FromUnicode("\xED\xA0\x80"), "???"); // surrogate
    EXPECT_EQ(cp.FromUnicode("x\xE2\x82"), "x??");    // truncated at the end
    // Built with an explicit length, so the embedded NUL is part of the input and must pass
    // through unchanged.
    EXPECT_EQ(cp.FromUnicode(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(AnsiCodePage, FallbackMatchesIconvWindows1252)
{
    if (!IconvKnows("CP1252"))
        GTEST_SKIP() << "iconv has no CP1252 here";
    const TAnsiCodePage fallback = TAnsiCodePage::Fallback();
    const TAnsiCodePage viaIconv = TAnsiCodePage::FromCharset("CP1252");
    ASSERT_FALSE(viaIconv.IsFallback());
    for (int b = 0; b < 256; ++b) {
        // Only the bytes both decoders define are compared; for the five undefined ones iconv and
        // the fallback differ, as the last check shows.
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue; // undefined in iconv
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(viaIconv.ToUnicode(byte), fallback.ToUnicode(byte)) << "byte " << b;
    }
    // The fallback decodes this byte to a C1 control, while iconv gives U+FFFD.
    EXPECT_EQ(viaIconv.ToUnicode("\x81"), "\uFFFD"); // undefined byte from iconv
}

TEST(AnsiCodePage, LocaleSingleByteCharsetIsUsed)
{
    const TAnsiCodePage latin1 = TAnsiCodePage::FromCharset("ISO-8859-1");
    ASSERT_FALSE(latin1.IsFallback());
    EXPECT_EQ(latin1.Name(), "ISO-8859-1");
    EXPECT_EQ(latin1.ToUnicode("\x80\xE9"), "\u0080é");
    // ISO-8859-1 has no euro sign, so it turns into '?', whereas the fallback maps it to a byte.
    EXPECT_EQ(latin1.FromUnicode("é€"), "\xE9?");

    // The ISO-8859-1 checks above always run; only the charsets that need extra gconv modules are
    // skipped.
    if (!IconvKnows("ISO-8859-15") || !IconvKnows("KOI8-R"))
        GTEST_SKIP() << "gconv modules missing";
    const TAnsiCodePage latin9 = TAnsiCodePage::FromCharset("ISO-8859-15");
    ASSERT_FALSE(latin9.IsFallback());
    EXPECT_EQ(latin9.FromUnicode("€"), "\xA4");
    EXPECT_EQ(latin9.ToUnicode("\xA4"), "€");
    const TAnsiCodePage koi8 = TAnsiCodePage::FromCharset("KOI8-R");
    ASSERT_FALSE(koi8.IsFallback());
    EXPECT_EQ(koi8.FromUnicode("Я"), "\xF1");
    EXPECT_EQ(koi8.ToUnicode("\xF1"), "Я");
    EXPECT_EQ(koi8.FromUnicode("é"), "?");
}

TEST(AnsiCodePage, UnusableCharsetsFallBack)
{
    // Multi-byte, ASCII-only, empty, unknown and non-ASCII-compatible charsets all give the
    // fallback.
    for (const char* name : {"UTF-8", "utf8", "ANSI_X3.4-1968", "ASCII", "", "NO-SUCH-CHARSET", "EUC-JP", "GB18030",
                             "UTF-16", "UCS-4", "IBM037" /* EBCDIC: not ASCII-compatible */}) {
        SCOPED_TRACE(name);
        const TAnsiCodePage cp = TAnsiCodePage::FromCharset(name);
        EXPECT_TRUE(cp.IsFallback());
        EXPECT_EQ(cp.Name(), "WINDOWS-1252");
    }
}

TEST(AnsiCodePage, CurrentCodePageCanBeChangedAndRestored)
{
    // The process-wide code page starts as the fallback, and the test leaves it that way for later
    // tests.
    ASSERT_TRUE(AnsiCodePage().IsFallback());
    SetAnsiCodePage("ISO-8859-1");
    EXPECT_EQ(AnsiCodePage().Name(), "ISO-8859-1");
    EXPECT_EQ(UnicodeToAnsi("€"), "?");
    // An empty name resets to the fallback instead of failing.
    SetAnsiCodePage("");
    EXPECT_TRUE(AnsiCodePage().IsFallback());
    EXPECT_EQ(UnicodeToAnsi("€"), "\x80");
    EXPECT_EQ(AnsiToUnicode("\x80"), "€");
}

TEST(AnsiCodePage, FirstUtf8Char)
{
    EXPECT_EQ(FirstUtf8Char(""), "");
    EXPECT_EQ(FirstUtf8Char("/x"), "/");
    EXPECT_EQ(FirstUtf8Char("年月"), "年");
    // A malformed lead byte yields one byte, so callers always move forward by at least one byte
    // on a non-empty string.
    EXPECT_EQ(FirstUtf8Char("\xE9x"), "\xE9"); // malformed lead byte: one byte
}

} // namespace
} // namespace brenka
