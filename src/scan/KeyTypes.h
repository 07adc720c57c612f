#pragma once
// The declared types of the key columns a scan reads, from the catalog, so
// that a key that is not an exact integer stops the run at its table before
// any of its values is read or compared.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Types by (table, column), the names as the catalog stores them, trimmed.
using KeyTypeMap = std::map<std::pair<std::string, std::string>, ColumnType>;

// Every primary-key column of the database and the fixed tables' key
// columns, with their types: (table, column, type, scale). It asks nothing
// of the product's own tables, so it runs on any database.
std::vector<std::string> KeyTypesQuery();

} // namespace brenka
