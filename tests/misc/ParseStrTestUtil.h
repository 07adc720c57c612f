// Helpers shared by the Misc tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "misc/ParseStr.h"

namespace brenka::test {

// The record's invariants after a parse of `text`:
// slots 1..fNumOfFlds describe fields inside the text, every other slot is 0.
inline void ExpectInvariants(const ParseStr& p, const std::string& text)
{
    ASSERT_LE(p.NumOfFlds(), ParseStr::MaxFields);
    EXPECT_EQ(p.Text(), text);
    if (text.empty()) {
        EXPECT_EQ(p.NumOfFlds(), 1);
    } else {
        EXPECT_GE(p.NumOfFlds(), 1);
    }
    for (std::size_t n = 1; n <= ParseStr::MaxFields; ++n) {
        const TParseStrSlot slot = p.Slot(n);
        if (n > p.NumOfFlds() || text.empty()) {
            ASSERT_EQ(slot, TParseStrSlot{}) << "slot " << n;
        } else {
            ASSERT_GE(slot.Start, 1) << "slot " << n;
            ASSERT_LE(static_cast<std::size_t>(slot.Start) - 1 + slot.Len, text.size()) << "slot " << n;
        }
    }
    EXPECT_EQ(p.Slot(0), TParseStrSlot{});
    EXPECT_EQ(p.Slot(ParseStr::MaxFields + 1), TParseStrSlot{});
}

// All fields 1..fNumOfFlds through GetField.
inline std::vector<std::string> Fields(const ParseStr& p)
{
    std::vector<std::string> out;
    for (std::size_t n = 1; n <= p.NumOfFlds(); ++n)
        out.push_back(p.GetField(static_cast<std::uint16_t>(n)));
    return out;
}

} // namespace brenka::test
