// TParseStrEnumerator and the for-each loop over a ParseStr.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "misc/AnsiCodePage.h"
#include "misc/ParseStr.h"

namespace brenka {
namespace {

// Collects every field that the range-for over a ParseStr yields, so each test compares the whole
// sequence in one EXPECT_EQ. It walks begin/end rather than GetField, so it sees what the
// enumerator hands out, including the conversion checked in the single-byte test.
std::vector<std::string> ForEach(const ParseStr& p)
{
    std::vector<std::string> out;
    for (const std::string& field : p)
        out.push_back(field);
    return out;
}

TEST(ParseStrEnumerator, ForEachYieldsTheFieldsInOrder)
{
    ParseStr p;
    p.Parse("a;b", ";", "'");
    EXPECT_EQ(ForEach(p), (std::vector<std::string>{"a", "b"}));
    p.Parse("'x;y';;z;", ";", "'");
    // The same record is parsed a second time. The quoted field keeps its ';', the ";;" gives an
    // empty field, and the trailing separator adds a last empty field, so four fields come out.
    EXPECT_EQ(ForEach(p), (std::vector<std::string>{"x;y", "", "z", ""}));
}

TEST(ParseStrEnumerator, EmptyTextYieldsOneEmptyText)
{
    ParseStr p;
    p.Parse("", ";", "'");
    // Parsing "" gives one empty field, not zero fields. The record that is never parsed differs
    // from this.
    EXPECT_EQ(ForEach(p), (std::vector<std::string>{""}));
}

TEST(ParseStrEnumerator, NeverParsedRecordYieldsNothing)
{
    const ParseStr p;
    // A record that is never parsed has zero fields, so the loop body never runs.
    EXPECT_TRUE(ForEach(p).empty());
}

TEST(ParseStrEnumerator, MoveNextAndCurrent)
{
    ParseStr p;
    p.Parse("a;b", ";", "");
    std::unique_ptr<TParseStrEnumerator> e = p.GetEnumerator();
    // Before the first step, Index is 0 and Current is empty. Only MoveNext advances to field 1.
    EXPECT_EQ(e->Index(), 0);
    EXPECT_EQ(e->Current(), ""); // before the first step
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Index(), 1);
    EXPECT_EQ(e->Current(), "a");
    EXPECT_EQ(e->GetCurrent(), "a");
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current(), "b");
    // Past the last field, MoveNext returns false and leaves both Index and Current on the last
    // field. A second failing call changes nothing either.
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(e->Index(), 2); // unchanged
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(e->Index(), 2);
    EXPECT_EQ(e->Current(), "b");
}

TEST(ParseStrEnumerator, CreateDirectly)
{
    ParseStr p;
    p.Parse("1,2,3", ",", "");
    // The enumerator can be built straight from a record instead of through GetEnumerator. The
    // while loop over MoveNext then reads the same fields.
    TParseStrEnumerator e(p);
    std::vector<std::string> out;
    while (e.MoveNext())
        out.push_back(e.Current());
    EXPECT_EQ(out, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ParseStrEnumerator, HoldsItsOwnCopy)
{
    ParseStr p;
    p.Parse("a;b;c", ";", "");
    std::unique_ptr<TParseStrEnumerator> e = p.GetEnumerator();
    // The enumerator was taken before this parse and still yields a, b and c. It works on its own
    // copy of the record, and the reparse of p is not seen through it.
    p.Parse("x", ";", ""); // parse the original again
    std::vector<std::string> out;
    while (e->MoveNext())
        out.push_back(e->Current());
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
    e.reset();
    EXPECT_EQ(ForEach(p), (std::vector<std::string>{"x"}));
}

TEST(ParseStrEnumerator, ReparseInsideTheLoopChangesNothingItYields)
{
    ParseStr p;
    p.Parse("a;b;c", ";", "");
    std::vector<std::string> out;
    for (const std::string& field : p) {
        out.push_back(field);
        // The loop keeps going over the three fields it started with. The six-field reparse of p
        // neither lengthens the loop nor changes what it yields.
        p.Parse("z;z;z;z;z;z", ";", "");
    }
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ParseStrEnumerator, CopyOutlivesTheRecord)
{
    std::unique_ptr<TParseStrEnumerator> e;
    {
        ParseStr p;
        p.Parse("left;right", ";", "");
        // The enumerator outlives p once the block closes, and it still yields both fields.
        e = p.GetEnumerator();
    }
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current(), "left");
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current(), "right");
}

TEST(ParseStrEnumerator, CurrentConvertsSingleByteTextToUnicode)
{
    // The expected texts below hold only under the fallback code page, so the test stops if some
    // other code page is active.
    ASSERT_TRUE(AnsiCodePage().IsFallback()); // Windows-1252 before start-up
    ParseStr p;
    p.Parse("caf\xE9;\x80;\x81", ";", "");
    // GetField returns the stored bytes unchanged, while the range-for converts each field to
    // UTF-8 through the code page.
    EXPECT_EQ(p.GetField(1), "caf\xE9"); // GetField stays single-byte
    EXPECT_EQ(ForEach(p), (std::vector<std::string>{"café", "€", "\u0081"}));
}

TEST(ParseStrEnumerator, WorksWithStdRanges)
{
    ParseStr p;
    p.Parse("1;2;3;4", ";", "");
    int n = 0;
    // The explicit begin/end/++ form counts the same four fields as the range-for.
    for (auto it = p.begin(); it != p.end(); ++it)
        ++n;
    EXPECT_EQ(n, 4);
}

} // namespace
} // namespace brenka
