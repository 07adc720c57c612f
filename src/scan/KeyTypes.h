#pragma once
// The declared types of the key columns a scan reads, from the catalog, so
// that a key that is not an exact integer stops the run at its table before
// any of its values is read or compared.

#include <cstdint>
#include <map>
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
// of them. A dialect-1 NUMERIC(15,0) is stored as DOUBLE PRECISION: not exact.
bool IsExactInteger(const ColumnType& type);

// The largest value an exact integer type holds; 0 for any other type.
std::int64_t LargestValue(const ColumnType& type);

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
