// The limits of ParseStr (1024 fields, 65534 characters) and a
// differential test against a plain reference parser over long, many-field
// and random texts. The test executable misc_sanitize_tests runs this file
// under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "ParseStrTestUtil.h"
#include "misc/ParseStr.h"

namespace brenka {
namespace {

using test::ExpectInvariants;

// Builds "f1;f2;...;fN" with the separator only between fields and none at the end. For example,
// count 3 gives "f1;f2;f3". Field n's text is therefore "f" followed by n, so a test can check any
// field by its number alone.
std::string Numbered(std::size_t count, char sep)
{
    std::string s;
    for (std::size_t n = 1; n <= count; ++n) {
        if (n > 1)
            s += sep;
        s += "f" + std::to_string(n);
    }
    return s;
}

TEST(Limits, Exactly1024Fields)
{
    const std::string text = Numbered(1024, ';');
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 1024);
    EXPECT_EQ(p.GetField(1), "f1");
    EXPECT_EQ(p.GetField(1024), "f1024");
}

// A choice of ours: beyond 1024 fields, the first 1024 are recorded as
// without the limit and the rest is not looked at.
TEST(Limits, MoreThan1024FieldsKeepsTheFirst1024)
{
    // 3000 fields exceed MaxFields. Only the first 1024 are recorded, and field 1025 counts as out
    // of range, so it reads as empty.
    const std::string text = Numbered(3000, ';');
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 1024);
    EXPECT_EQ(p.GetField(1023), "f1023");
    // Field 1024 ends at the ';' that follows it. It does not run on to the end of the text, even
    // though no later field is recorded.
    EXPECT_EQ(p.GetField(1024), "f1024"); // ends at its own separator
    EXPECT_EQ(p.GetField(1025), "");
    std::size_t n = 0;
    for (const std::string& field : p) {
        ++n;
        EXPECT_EQ(field, "f" + std::to_string(n));
    }
    EXPECT_EQ(n, 1024u);
}

TEST(Limits, OnlySeparators)
{
    // 65534 separators would give 65535 empty fields, but only 1024 are kept. Empty field n starts
    // at position n, so slot 1024 is {1024, 0}.
    const std::string text(65534, ';');
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    EXPECT_EQ(p.NumOfFlds(), 1024);
    EXPECT_EQ(p.Slot(1024), (TParseStrSlot{1024, 0}));
}

TEST(Limits, TextOf65534Characters)
{
    const std::string text(65534, 'x');
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 1);
    // Without a separator the one field covers the whole text: start 1, length 65534.
    EXPECT_EQ(p.Slot(1), (TParseStrSlot{1, 65534}));
    EXPECT_EQ(p.GetField(1), text);
}

// A choice of ours: the parse sees only the first 65534 characters.
TEST(Limits, LongerTextIsCutAt65534ForTheParse)
{
    std::string text(70000, 'x');
    // The only separator sits at 0-based index 66000, beyond the 65534 characters the parse sees.
    // The text therefore parses as one field.
    text[66000] = ';';
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    EXPECT_EQ(p.Text().size(), 70000u); // stored whole
    ASSERT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.Slot(1), (TParseStrSlot{1, 65534}));
    EXPECT_EQ(p.GetField(1).size(), 65534u);
}

TEST(Limits, SeparatorAsCharacter65534)
{
    // 65533 characters plus ';' put the separator at the last parsed position, 65534. The second
    // field opens at 65535, which is past the cut, so it is empty, and the tail is never read.
    std::string text(65533, 'x');
    text += ';';
    text += "tail beyond the limit";
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 2);
    EXPECT_EQ(p.Slot(1), (TParseStrSlot{1, 65533}));
    EXPECT_EQ(p.Slot(2), (TParseStrSlot{65535, 0})); // one past the parsed end
    EXPECT_EQ(p.GetField(2), "");
}

TEST(Limits, QuoteAsCharacter65534)
{
    // The quote is character 65534. Its field would start after it at 65535, past the cut, so the
    // unclosed quote gives a zero-length second field.
    std::string text(65532, 'x');
    text += ";'";
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 2);
    EXPECT_EQ(p.Slot(2), (TParseStrSlot{65535, 0}));
}

TEST(Limits, LongQuotedField)
{
    // 65000 separators inside the quotes stay in field 1. The whole text is 65004 characters,
    // under the length limit.
    std::string text = "'" + std::string(65000, ';') + "';z";
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 2);
    EXPECT_EQ(p.GetField(1), std::string(65000, ';'));
    EXPECT_EQ(p.GetField(2), "z");
}

// A plain reference parser following the parser's steps one by one, 1-based, without
// limits; it records a field as {start, length}.
struct RefField {
    // A 1-based position in the text. It is 0 only for the single slot of an empty text.
    std::size_t start;
    std::size_t len;
};

// Walks field by field from cursor cur. For example, "'a;b'x;c" gives: quote at 1, field start 2,
// closing quote at 5, so {2,3}. The scan then skips 'x' to the ';' at 7, sets cur to 8, and the
// last field is {8,1}.
std::vector<RefField> ReferenceParse(const std::string& s, const std::string& sepArg, const std::string& quoteArg)
{
    // An empty text has one field with a zero slot, matching what the parser records for "".
    if (s.empty())
        return {{0, 0}};
    // The 0-based index of the first NUL equals the 1-based count of characters before it.
    // "a;b\0;c" has its NUL at index 3, so last is 3 and only "a;b" is parsed.
    std::size_t last = s.find('\0');
    if (last == std::string::npos)
        last = s.size(); // characters 1..last
    // Only the first character of each argument counts. An empty or NUL argument turns separating
    // or quoting off.
    const bool hasSep = !sepArg.empty() && sepArg[0] != '\0';
    const bool quoting = !quoteArg.empty() && quoteArg[0] != '\0';
    auto at = [&](std::size_t pos) { return s[pos - 1]; };
    std::vector<RefField> out;
    std::size_t cur = 1;
    for (;;) {
        RefField f{cur, 0};
        bool quoted = false;
        // A quote opens a quoted field only as the field's first character. A quote elsewhere
        // stays part of the text.
        if (quoting && cur <= last && at(cur) == quoteArg[0]) {
            ++f.start;
            ++cur;
            std::size_t q = cur;
            while (q <= last && at(q) != quoteArg[0])
                ++q;
            // With no closing quote, the field runs to the last parsed character and no field
            // follows it.
            if (q > last) {
                f.len = last + 1 - cur;
                out.push_back(f);
                return out;
            }
            // The closing quote fixes the field's length. What lies between it and the next
            // separator is skipped, because the unquoted length below is not applied.
            f.len = q - cur;
            cur = q + 1;
            quoted = true;
        }
        std::size_t p = cur;
        while (hasSep && p <= last && at(p) != sepArg[0])
            ++p;
        const bool found = hasSep && p <= last;
        if (!quoted)
            f.len = (found ? p : last + 1) - cur;
        out.push_back(f);
        if (!found)
            return out;
        // If the separator was the last parsed character, cur becomes last+1 and the next pass
        // records {last+1, 0}. For example, "a;" gives {3,0}.
        cur = p + 1;
    }
}

void ExpectSameAsReference(const std::string& text, const std::string& sep, const std::string& quote)
{
    ParseStr p;
    p.Parse(text, sep, quote);
    ExpectInvariants(p, text);
    // The reference sees the text as the parse does: at most 65534 characters.
    const std::vector<RefField> ref = ReferenceParse(text.substr(0, ParseStr::MaxTextLength), sep, quote);
    // The reference has no field limit, so only its first MaxFields fields are compared.
    const std::size_t expectedCount = std::min(ref.size(), ParseStr::MaxFields);
    ASSERT_EQ(p.NumOfFlds(), expectedCount);
    for (std::size_t n = 1; n <= expectedCount; ++n) {
        const RefField& f = ref[n - 1];
        ASSERT_EQ(p.Slot(n).Start, f.start) << "field " << n;
        ASSERT_EQ(p.Slot(n).Len, f.len) << "field " << n;
        // Zero-length fields are expected as empty without calling substr, which keeps the {0,0}
        // slot from computing 0 - 1.
        const std::string expected = f.len == 0 ? std::string() : text.substr(f.start - 1, f.len);
        ASSERT_EQ(p.GetField(static_cast<std::uint16_t>(n)), expected) << "field " << n;
    }
}

TEST(Differential, TheTableTextsAgreeWithTheReference)
{
    for (const char* text :
         {"", "abc", "a;b;", ";a", "a;;b", "'a;b';c", "'a;b'x;c", "'abc", "a'b;c", "';x", "'a''b';c"}) {
        SCOPED_TRACE(text);
        ExpectSameAsReference(text, ";", "'");
        ExpectSameAsReference(text, ";", "");
    }
}

TEST(Differential, RandomTexts)
{
    // A fixed seed makes every run produce the same texts, so a failing round can be repeated.
    std::mt19937 rng(20261215);
    // NUL is the alphabet's last character. When withNul is false, the random index range is
    // shortened by one to leave it out.
    const std::string alphabet = std::string("ab;;,''\"\xE9 ") + std::string(1, '\0');
    // Separators include one equal to a quote, an empty one, a NUL one, and a two-character one
    // whose second character must be ignored.
    const std::vector<std::string> seps = {";", ",", "'", "", std::string(1, '\0'), ";x"};
    const std::vector<std::string> quotes = {"'", "\"", "", std::string(1, '\0'), ";"};
    for (int round = 0; round < 400; ++round) {
        // Mostly short texts; some long ones past both limits.
        std::size_t len;
        const int kind = round % 10;
        if (kind < 7) {
            len = rng() % 40;
        } else if (kind < 9) {
            len = rng() % 5000;
        } else {
            // 65000 to 66999 characters: about half of these reach past the 65534-character cut.
            len = 65000 + rng() % 2000;
        }
        std::string text(len, 'a');
        const bool withNul = rng() % 4 == 0;
        for (char& c : text) {
            c = alphabet[rng() % (alphabet.size() - (withNul ? 0 : 1))];
        }
        const std::string& sep = seps[rng() % seps.size()];
        const std::string& quote = quotes[rng() % quotes.size()];
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectSameAsReference(text, sep, quote);
        // Stops at the first round with a fatal failure, so the trace names that round instead of
        // a flood of later ones.
        if (HasFatalFailure())
            return;
    }
}

TEST(Differential, ManyFieldsNearBothLimits)
{
    // 65534 characters with separators every few characters: thousands of
    // fields, cut at 1024; the same with quoted fields holding separators.
    std::string plain;
    while (plain.size() < 65534)
        plain += "ab;";
    // "ab;" repeated and cut to 65534 characters gives about 21845 fields, far past the 1024 that
    // are kept.
    plain.resize(65534);
    ExpectSameAsReference(plain, ";", "'");
    std::string quoted;
    // The quoted text grows past 70000 characters and is cut at 65534 before both parses. Without
    // quoting, the quotes become ordinary characters.
    while (quoted.size() < 70000)
        quoted += "'a;b'c;;";
    ExpectSameAsReference(quoted, ";", "'");
    ExpectSameAsReference(quoted, ";", "");
}

} // namespace
} // namespace brenka
