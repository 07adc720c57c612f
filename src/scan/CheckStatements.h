#pragma once
// The statements of a generator check. They are prepared in SQL dialect 3,
// where GEN_ID answers with the generator's full 64-bit value (dialect 1 cuts
// it to 32 bits). Every name put into them has passed IsPlainIdentifier.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "scan/TableInfo.h"

namespace brenka {

// How many tables one read may cover. Each table's part of the statement
// names two contexts and the server allows 256 in one statement (127 tables
// read, 130 fail); the margin keeps clear of that limit.
inline constexpr std::size_t kTablesPerRead = 100;

// One row of two columns per table, in order: the highest key above the
// generator's value (NULL when no key lies above it), then the generator's
// value, read after that key. The key is read through its index: the server
// walks an ascending index forwards only, so a plain MAX reads every row.
std::string BoundedReadStatement(std::span<const TBrenkaTableInfo* const> tables);

// The table's highest key over all rows (NULL when the table is empty).
std::string PlainMaxStatement(const TBrenkaTableInfo& table);

// Advances the generator by `by` and answers with its new value. A relative
// step never undoes what another client added meanwhile, as setting an
// absolute value would.
std::string AdvanceStatement(const TBrenkaTableInfo& table, std::int64_t by);

} // namespace brenka
