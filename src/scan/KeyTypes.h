#pragma once
// The declared types of the key columns a scan reads, from the catalog, so
// that a key that is not an exact integer stops the run at its table before
// any of its values is read or compared.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace brenka {

// A column's type as RDB$FIELDS stores it.
struct ColumnType {
    std::int64_t fieldType = 0; // RDB$FIELD_TYPE
    std::int64_t scale = 0;     // RDB$FIELD_SCALE, 0 or negative
};

// SMALLINT, INTEGER and BIGINT, and NUMERIC/DECIMAL of scale 0 stored as one
// of them.
bool IsExactInteger(const ColumnType& type);

// DOUBLE PRECISION of scale 0: how a dialect-1 NUMERIC(15,0) or
// NUMERIC(18,0) is stored, with nothing to tell it from a DOUBLE PRECISION.
// Its values are whole numbers exactly up to 2^53.
bool IsStoredAsDouble(const ColumnType& type);

// Whether a key of this type is checked: an exact integer, or a double that
// is read as a whole number (IsStoredAsDouble).
bool IsWholeNumberKey(const ColumnType& type);

// The largest whole number a key type holds exactly: the integer type's
// largest value, 2^53 for a double; 0 for any other type.
std::int64_t LargestValue(const ColumnType& type);

// The largest magnitude of a whole number a double holds exactly: 2^53.
inline constexpr std::int64_t kLargestWholeDouble = std::int64_t{1} << 53;

// A double read from a key as the 64-bit integer it stands for: nothing
// when it has a fraction or lies beyond ±2^53, where a double no longer
// holds every whole number.
std::optional<std::int64_t> WholeNumber(double value);

// The double as a person reads it in an error: the shortest text that
// reads back as the same double ("7.5", "1e+17").
std::string DoubleText(double value);

// The type as a person reads it in an error: "VARCHAR", "DOUBLE PRECISION",
// "INTEGER with scale 2".
std::string TypeText(const ColumnType& type);

// Types by (table, column), the names exactly as the catalog stores them
// (without the trailing blanks of its CHAR columns).
using KeyTypeMap = std::map<std::pair<std::string, std::string>, ColumnType>;

// What a check learns from the catalog before it reads any table: the types
// of the key columns, and the names of the generators, against which the
// names the product table gives are matched.
struct CheckCatalog {
    KeyTypeMap keyTypes;
    std::set<std::string> generators;
};

} // namespace brenka
