// The ASCII letter-case and UTF-8 boundary helpers every layer shares.

#include <gtest/gtest.h>

#include <string>

#include "misc/AsciiText.h"
#include "misc/Utf8Text.h"

namespace brenka {
namespace {

// Only a to z have a case: bytes of other letters (Latin-1 é and ÿ, UTF-8
// sequences) stay, where std::toupper would follow the locale.
TEST(AsciiText, OnlyAToZHaveACase)
{
    EXPECT_EQ(AsciiUpperCase("abc xyz ABC 09 {}`@"), "ABC XYZ ABC 09 {}`@");
    EXPECT_EQ(AsciiUpperCase("éàüß"), "éàüß");
    EXPECT_EQ(AsciiUpperCase("caf\xE9\xFF"), "CAF\xE9\xFF");
    struct Case {
        const char *a, *b;
        bool equal;
    };
    for (const Case& c : {Case{"localhost", "LOCALHOST", true}, Case{"LocalHost", "localhosT", true},
                          Case{"localhost", "localhost ", false}, Case{"caf\xE9", "CAF\xC9", false}, Case{"", "", true},
                          Case{"a", "b", false}})
        EXPECT_EQ(AsciiEqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Utf8Text, CutsAndCountsWholeCharacters)
{
    struct Case {
        std::string text;
        std::size_t length;
        std::size_t prefixOf2; // bytes kept by Utf8Prefix(text, 2)
    };
    for (const Case& c : {
             Case{"", 0, 0}, Case{"abc", 3, 2}, Case{"年月日", 3, 6},
             Case{"a\xF0\x9F\x98\x80z", 3, 5}, // a 4-byte character
             Case{"\x80\x80x", 2, 3},          // a stray continuation byte stays with the one before
             Case{"e\xCC\x81x", 3, 3},         // a combining mark counts as a character of its own
         }) {
        EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
        EXPECT_EQ(Utf8Prefix(c.text, 2), c.text.substr(0, c.prefixOf2)) << c.text;
    }
    EXPECT_EQ(Utf8Prefix("年月", 0), "");
    EXPECT_TRUE(IsUtf8Boundary("年", 0));
    EXPECT_FALSE(IsUtf8Boundary("年", 1));
    EXPECT_TRUE(IsUtf8Boundary("年", 3));
}

} // namespace
} // namespace brenka
