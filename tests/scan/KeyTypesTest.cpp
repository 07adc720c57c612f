// Which key types a check reads, and how a key stored as a double becomes
// the whole number it stands for.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scan/KeyTypes.h"

namespace brenka {
namespace {

// 2^53, the largest magnitude up to which a double holds every whole number exactly; it is the
// largest value for the double-backed key and the bound in the second test.
constexpr std::int64_t kTwoTo53 = 9007199254740992;

TEST(KeyTypes, WholeNumberKeysAndTheLargestValueEachHoldsExactly)
{
    // Each case pairs a column type with the four answers expected for it; the description names
    // the type.
    struct Case {
        const char* what;
        ColumnType type;
        bool checked;
        // Zero for every type the check does not read.
        std::int64_t largest;
        bool storedAsDouble;
        // Both flags are false on every unchecked row; only the double-backed row is checked
        // without being an exact integer.
        bool exactInteger;
    };
    const Case cases[] = {
        {"SMALLINT", {7, 0}, true, 32767, false, true},
        {"INTEGER", {8, 0}, true, 2147483647, false, true},
        {"BIGINT", {16, 0}, true, std::numeric_limits<std::int64_t>::max(), false, true},
        {"dialect-1 NUMERIC(15,0), a DOUBLE PRECISION", {27, 0}, true, kTwoTo53, true, false},
        {"dialect-1 NUMERIC(15,2)", {27, -2}, false, 0, false, false},
        {"NUMERIC(9,2)", {8, -2}, false, 0, false, false},
        {"FLOAT", {10, 0}, false, 0, false, false},
        {"VARCHAR", {37, 0}, false, 0, false, false},
        {"DATE", {12, 0}, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsWholeNumberKey(c.type), c.checked);
        EXPECT_EQ(LargestValue(c.type), c.largest);
        EXPECT_EQ(IsStoredAsDouble(c.type), c.storedAsDouble);
        EXPECT_EQ(IsExactInteger(c.type), c.exactInteger);
    }
}

// 2^53 itself passes, but 9007199254740994 is refused although it has no fraction, because past
// 2^53 a double skips whole numbers.
TEST(KeyTypes, ADoubleIsAWholeNumberOnlyWithoutFractionAndWithin2To53)
{
    struct Case {
        double value;
        // nullopt marks a value refused: fraction, beyond ±2^53, infinity or NaN.
        std::optional<std::int64_t> whole;
        // Expected DoubleText, which also labels the trace; -0.0 yields 0 yet keeps its sign here.
        const char* text;
    };
    const Case cases[] = {
        {0.0, 0, "0"},
        {-0.0, 0, "-0"},
        {123456789012.0, 123456789012, "123456789012"},
        {-42.0, -42, "-42"},
        {9007199254740992.0, kTwoTo53, "9007199254740992"},
        {-9007199254740992.0, -kTwoTo53, "-9007199254740992"},
        {9007199254740994.0, std::nullopt, "9007199254740994"},
        {-9007199254740994.0, std::nullopt, "-9007199254740994"},
        {1e17, std::nullopt, "1e+17"},
        {7.5, std::nullopt, "7.5"},
        {123456789013.5, std::nullopt, "123456789013.5"},
        {-0.25, std::nullopt, "-0.25"},
        {std::numeric_limits<double>::infinity(), std::nullopt, "inf"},
        {std::nan(""), std::nullopt, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WholeNumber(c.value), c.whole);
        EXPECT_EQ(DoubleText(c.value), c.text);
    }
}

} // namespace
} // namespace brenka
