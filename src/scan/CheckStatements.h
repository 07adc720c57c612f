#pragma once
// The statements of a generator check. They are prepared in SQL dialect 3,
// where GEN_ID answers with the generator's full 64-bit value (dialect 1 cuts
// it to 32 bits), and where a name in double quotes is taken exactly as
// written: every object is named as the database stores it, so a keyword or
// a name in mixed case is the object it names, not a namesake in capitals.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brenka {

// The names one table's statements use, exactly as the database stores them
// (not yet quoted). Only names whose normalised form passed
// IsPlainIdentifier come here.
struct StatementNames {
    std::string table;
    std::string key;
    std::string generator;
};

// How many tables one block read covers: the server allows 256 contexts
// (table references) in one statement, and each table's part of a block
// read names its table once (256 tables read, 257 fail).
inline constexpr std::size_t kTablesPerRead = 256;

// The name as a delimited identifier: in double quotes, with every double
// quote inside doubled.
std::string DelimitedIdentifier(std::string_view name);

// One row of two columns per table, in order: the highest key above the
// generator's value (NULL when no key lies above it), then the generator's
// value, read after that key. The key is read through its index: the server
// walks an ascending index forwards only, so a plain MAX reads every row.
std::string BoundedReadStatement(std::span<const StatementNames> tables);

// The same values for many tables in one statement, one row of two columns
// per table: an EXECUTE BLOCK that walks each table's keys above its
// generator's value through the key's index, keeping the highest, then reads
// the generator. Unlike a subquery taking MAX (two contexts: the table and
// the aggregate), the walk names one context per table, so twice as many
// tables fit in one statement.
std::string BlockReadStatement(std::span<const StatementNames> tables);

// The table's highest key over all rows (NULL when the table is empty).
std::string PlainMaxStatement(const StatementNames& names);

// Advances the generator by `by` and answers with its new value. A relative
// step never undoes what another client added meanwhile, as setting an
// absolute value would.
std::string AdvanceStatement(const StatementNames& names, std::int64_t by);

} // namespace brenka
