// ParseStr.Parse and GetField.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "misc/ParseStr.h"
#include "ParseStrTestUtil.h"

namespace brenka {
namespace {

using test::ExpectInvariants;
using test::Fields;

struct ExpectedField {
    std::string text;
    // Compared with TParseStrSlot::Start. It is 0 only for the zero slot that an empty text gets.
    int start; // 1-based start in the text; 0 for a zero slot
    int len;
};

struct ParseCase {
    const char* name;
    std::string text;
    std::string sep;
    std::string quote;
    // The expected NumOfFlds. The test also requires it to equal the length of fields, so a
    // mistyped row fails rather than being checked only in part.
    int count;
    std::vector<ExpectedField> fields;
};

// The field parser's worked cases (separator ';', quote '\''), then the rows
// that pin down quotes, blanks and empty fields.
const std::vector<ParseCase> kCases = {
    {"EmptyText", "", ";", "'", 1, {{"", 0, 0}}},
    {"OneField", "abc", ";", "'", 1, {{"abc", 1, 3}}},
    {"TrailingSeparator", "a;b;", ";", "'", 3, {{"a", 1, 1}, {"b", 3, 1}, {"", 5, 0}}},
    {"LeadingSeparator", ";a", ";", "'", 2, {{"", 1, 0}, {"a", 2, 1}}},
    {"EmptyMiddle", "a;;b", ";", "'", 3, {{"a", 1, 1}, {"", 3, 0}, {"b", 4, 1}}},
    {"QuotedSeparator", "'a;b';c", ";", "'", 2, {{"a;b", 2, 3}, {"c", 7, 1}}},
    {"AfterClosingQuoteSkipped", "'a;b'x;c", ";", "'", 2, {{"a;b", 2, 3}, {"c", 8, 1}}},
    {"UnclosedQuote", "'abc", ";", "'", 1, {{"abc", 2, 3}}},
    {"QuoteInsideField", "a'b;c", ";", "'", 2, {{"a'b", 1, 3}, {"c", 5, 1}}},
    {"EmptyQuoted", "'';x", ";", "'", 2, {{"", 2, 0}, {"x", 4, 1}}},
    {"NoEscapeByDoubling", "'a''b';c", ";", "'", 2, {{"a", 2, 1}, {"c", 8, 1}}},
    {"QuotingOff", "'a;b'", ";", "", 2, {{"'a", 1, 2}, {"b'", 4, 2}}},
    // More rows.
    {"OnlySeparator", ";", ";", "'", 2, {{"", 1, 0}, {"", 2, 0}}},
    {"LoneQuoteAtEnd", "a;'", ";", "'", 2, {{"a", 1, 1}, {"", 4, 0}}},
    {"QuotedLastField", "a;'b;c'", ";", "'", 2, {{"a", 1, 1}, {"b;c", 4, 3}}},
    {"QuotedThenTrailingSeparator", "'a';", ";", "'", 2, {{"a", 2, 1}, {"", 5, 0}}},
    {"QuoteOnlyAtFieldStart", "a;b'c';'d;e'", ";", "'", 3, {{"a", 1, 1}, {"b'c'", 3, 4}, {"d;e", 9, 3}}},
    {"CommaAndDoubleQuote", "\"x,y\",z,", ",", "\"", 3, {{"x,y", 2, 3}, {"z", 7, 1}, {"", 9, 0}}},
    {"FirstCharacterOfEachArgument", "a;b,c|d", ";,", "|'", 2, {{"a", 1, 1}, {"b,c|d", 3, 5}}},
    {"SeparatorEqualsQuote", "'a'b", "'", "'", 1, {{"a", 2, 1}}},
    {"SingleByteText", "caf\xE9;\x80", ";", "'", 2, {{"caf\xE9", 1, 4}, {"\x80", 6, 1}}},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each kCases row runs as its own test through this parameterised fixture.
class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, CountFieldsStartsAndLengths)
{
    const ParseCase& c = GetParam();
    ParseStr p;
    p.Parse(c.text, c.sep, c.quote);
    ExpectInvariants(p, c.text);
    ASSERT_EQ(p.NumOfFlds(), c.count);
    // Checked before the loop so that a row listing too few or too many fields fails here. The
    // loop bound comes from the row.
    ASSERT_EQ(c.fields.size(), static_cast<std::size_t>(c.count));
    for (std::size_t n = 1; n <= c.fields.size(); ++n) {
        const ExpectedField& f = c.fields[n - 1];
        // GetField takes a 16-bit field number, hence the cast from the loop's size_t.
        EXPECT_EQ(p.GetField(static_cast<std::uint16_t>(n)), f.text) << "field " << n;
        EXPECT_EQ(p.Slot(n).Start, f.start) << "start of field " << n;
        EXPECT_EQ(p.Slot(n).Len, f.len) << "length of field " << n;
    }
}

// Each instance is named after its case's name, so the names must stay unique and made of letters
// and digits for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Part41, ParseTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(ParseStr, IsAFixedSizeValueType)
{
    // The record copies and assigns like a plain value. Its size stays below MaxFields four-byte
    // slots plus 64 bytes, so its slot table is held inline.
    static_assert(std::is_copy_constructible_v<ParseStr> && std::is_copy_assignable_v<ParseStr>);
    static_assert(sizeof(TParseStrSlot) == 4);
    static_assert(sizeof(ParseStr) < ParseStr::MaxFields * sizeof(TParseStrSlot) + 64);
    ParseStr a;
    a.Parse("a;b", ";", "");
    ParseStr b = a; // copy
    // Reparsing a leaves the copy b with its own text and fields.
    a.Parse("x;y;z", ";", "");
    EXPECT_EQ(b.NumOfFlds(), 2);
    EXPECT_EQ(b.GetField(1), "a");
    EXPECT_EQ(b.GetField(2), "b");
    EXPECT_EQ(b.Text(), "a;b");
    EXPECT_EQ(a.NumOfFlds(), 3);
    b = a; // assignment
    EXPECT_EQ(Fields(b), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(ParseStr, ReparseReplacesEverything)
{
    ParseStr p;
    p.Parse("a;b;c;d;e", ";", "'");
    // Five fields shrink to one. ExpectInvariants then checks that slots 2 to 5 are zero again,
    // and the unclosed quote yields "q".
    p.Parse("'q", ";", "'");
    ExpectInvariants(p, "'q");
    EXPECT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "q");
    EXPECT_EQ(p.GetField(2), "");
    // Parsing "" after other texts leaves exactly one field, just as on a fresh record.
    p.Parse("", ";", "'");
    ExpectInvariants(p, "");
    EXPECT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "");
}

TEST(ParseStr, NeverParsedRecordIsEmpty)
{
    ParseStr p;
    // A fresh record has zero fields and no text, unlike a parse of "", which gives one field.
    EXPECT_EQ(p.NumOfFlds(), 0);
    EXPECT_EQ(p.Text(), "");
    EXPECT_EQ(p.GetField(1), "");
    p.Parse("a;b", ";", "");
    // Clear returns a parsed record to the never-parsed state, with zero fields and zero slots.
    p.Clear();
    EXPECT_EQ(p.NumOfFlds(), 0);
    EXPECT_EQ(p.Text(), "");
    EXPECT_EQ(p.Slot(1), TParseStrSlot{});
}

TEST(GetField, OutOfRangeGivesEmptyText)
{
    ParseStr p;
    p.Parse("a;b", ";", "'");
    // Field 0, numbers above the count (1024 included, though within MaxFields), numbers past
    // MaxFields, and the largest 16-bit number all give empty text.
    EXPECT_EQ(p.GetField(0), "");
    EXPECT_EQ(p.GetField(3), ""); // above fNumOfFlds
    EXPECT_EQ(p.GetField(1024), "");
    EXPECT_EQ(p.GetField(1025), "");
    EXPECT_EQ(p.GetField(65535), "");
    EXPECT_EQ(p.GetField(1), "a");
    EXPECT_EQ(p.GetField(2), "b");
}

TEST(GetField, EmptyFieldGivesEmptyText)
{
    ParseStr p;
    p.Parse(";x;", ";", "'");
    EXPECT_EQ(p.GetField(1), "");
    EXPECT_EQ(p.GetField(2), "x");
    EXPECT_EQ(p.GetField(3), "");
}

// A NUL ends the text for the parse: the field in which it stands ends there
// and no field follows. The whole text is still stored.
TEST(NulRule, NulEndsTheText)
{
    // The length is given explicitly; the const char* constructor alone would stop at the NUL.
    const std::string text("a;b\0;c", 6);
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    EXPECT_EQ(p.Text().size(), 6u);
    ASSERT_EQ(p.NumOfFlds(), 2);
    EXPECT_EQ(p.GetField(1), "a");
    EXPECT_EQ(p.GetField(2), "b");
    // Field 2 has length 1 because it ends at the NUL, not at the ';' after it.
    EXPECT_EQ(p.Slot(2).Len, 1);
    EXPECT_EQ(p.GetField(3), "");
}

TEST(NulRule, NulInsideAQuotedField)
{
    const std::string text("'ab\0c';d", 8);
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    // The NUL at index 3 cuts the parse before the closing quote. The quote is left unclosed,
    // field 1 is "ab", and ";d" is never reached.
    ASSERT_EQ(p.NumOfFlds(), 1); // the closing quote lies past the end
    EXPECT_EQ(p.GetField(1), "ab");
}

TEST(NulRule, NulAfterClosingQuote)
{
    // The quote closes, 'x' is skipped, and the NUL ends the text before any separator, so only
    // one field is recorded.
    const std::string text("'ab'x\0;d", 8);
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "ab");
}

TEST(NulRule, NulAsFirstCharacter)
{
    const std::string text("\0a;b", 4);
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 1);
    // A leading NUL leaves no characters to parse, yet a non-empty text still gets one field, at
    // {1, 0}.
    EXPECT_EQ(p.Slot(1), (TParseStrSlot{1, 0}));
    EXPECT_EQ(p.GetField(1), "");
}

TEST(NulRule, NulRightAfterSeparator)
{
    const std::string text("a;\0b", 4);
    ParseStr p;
    p.Parse(text, ";", "'");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 2);
    // The separator at 2 opens field 2 at 3. The NUL there ends the text, so the field is {3, 0}.
    EXPECT_EQ(p.Slot(2), (TParseStrSlot{3, 0}));
}

// A choice of ours: an empty or NUL separator means no separator.
TEST(OpenCases, EmptySeparatorGivesOneField)
{
    ParseStr p;
    // With no separator, the whole text is one field. With quoting on, the quoted "a;b" is the
    // field and the 'c' after the quote is skipped.
    p.Parse("a;b,c", "", "");
    ExpectInvariants(p, "a;b,c");
    ASSERT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "a;b,c");
    p.Parse("'a;b'c", "", "'");
    ASSERT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "a;b");
}

TEST(OpenCases, NulSeparatorGivesOneField)
{
    const std::string text("a\0b", 3);
    ParseStr p;
    // A NUL separator counts as no separator. Here the text also ends at its own NUL, so the one
    // field is "a".
    p.Parse(text, std::string(1, '\0'), "");
    ExpectInvariants(p, text);
    ASSERT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "a");
    p.Parse("a;b", std::string(1, '\0'), "");
    ASSERT_EQ(p.NumOfFlds(), 1);
    EXPECT_EQ(p.GetField(1), "a;b");
}

TEST(OpenCases, NulQuoteTurnsQuotingOff)
{
    ParseStr p;
    p.Parse("'a;b'", ";", std::string(1, '\0'));
    ExpectInvariants(p, "'a;b'");
    EXPECT_EQ(Fields(p), (std::vector<std::string>{"'a", "b'"}));
    // With quoting off, the ';' is the last character, so the second field opens one past the end
    // at {3, 0}.
    p.Parse("a;", ";", std::string(1, '\0')); // the cursor one past the end
    EXPECT_EQ(p.NumOfFlds(), 2);
    EXPECT_EQ(p.Slot(2), (TParseStrSlot{3, 0}));
}

} // namespace
} // namespace brenka
