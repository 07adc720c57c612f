// Key column types from the catalog.

#include "scan/KeyTypes.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace brenka {

namespace {

// RDB$FIELD_TYPE codes.
constexpr std::int64_t kSmallint = 7, kInteger = 8, kFloat = 10, kDate = 12, kTime = 13, kChar = 14, kBigint = 16,
                       kBoolean = 23, kDouble = 27, kTimestamp = 35, kVarchar = 37, kBlob = 261;

} // namespace

// Scale-0 DOUBLE PRECISION is the only type LargestValue counts as whole that this rejects, so
// only SMALLINT, INTEGER or BIGINT of scale 0 passes.
bool IsExactInteger(const ColumnType& type)
{
    return !IsStoredAsDouble(type) && LargestValue(type) != 0;
}

bool IsStoredAsDouble(const ColumnType& type)
{
    return type.fieldType == kDouble && type.scale == 0;
}

bool IsWholeNumberKey(const ColumnType& type)
{
    return LargestValue(type) != 0;
}

std::optional<std::int64_t> WholeNumber(double value)
{
    // Compared as doubles: 2^53 and its negative are exact, and NaN fails both.
    constexpr auto kLimit = static_cast<double>(kLargestWholeDouble);
    // 7.5 fails the truncation test, infinities fail the range test, and -2^53 and 2^53 themselves
    // pass.
    if (!(value >= -kLimit && value <= kLimit) || std::trunc(value) != value)
        return std::nullopt;
    // The range test keeps the cast within int64, so the conversion is defined.
    return static_cast<std::int64_t>(value);
}

std::string DoubleText(double value)
{
    char text[32];
    // Without a precision argument, to_chars writes the shortest form that reads back the same and
    // no terminating NUL, so result.ptr bounds the text.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::int64_t LargestValue(const ColumnType& type)
{
    // Any scale rules out a whole-number key: INTEGER of scale -2 gives 0, as does every
    // non-numeric type.
    if (type.scale != 0)
        return 0;
    switch (type.fieldType) {
    // Reached only at scale 0, so this is the double-stored case of IsStoredAsDouble.
    case kDouble:
        return kLargestWholeDouble;
    case kSmallint:
        return std::numeric_limits<std::int16_t>::max();
    case kInteger:
        return std::numeric_limits<std::int32_t>::max();
    case kBigint:
        return std::numeric_limits<std::int64_t>::max();
    default:
        return 0;
    }
}

std::string TypeText(const ColumnType& type)
{
    std::string name;
    switch (type.fieldType) {
    case kSmallint:
        name = "SMALLINT";
        break;
    case kInteger:
        name = "INTEGER";
        break;
    case kBigint:
        name = "BIGINT";
        break;
    case kFloat:
        name = "FLOAT";
        break;
    case kDouble:
        name = "DOUBLE PRECISION";
        break;
    case kDate:
        name = "DATE";
        break;
    case kTime:
        name = "TIME";
        break;
    case kTimestamp:
        name = "TIMESTAMP";
        break;
    case kChar:
        name = "CHAR";
        break;
    case kVarchar:
        name = "VARCHAR";
        break;
    case kBoolean:
        name = "BOOLEAN";
        break;
    case kBlob:
        name = "BLOB";
        break;
    default:
        // An unlisted code is shown by its number.
        name = "type " + std::to_string(type.fieldType);
        break;
    }
    if (type.scale != 0)
        name += " with scale " + std::to_string(-type.scale);
    return name;
}

} // namespace brenka
