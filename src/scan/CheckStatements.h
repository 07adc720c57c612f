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

// How many tables one read covers: as many as the server takes. Each
// table's part of the statement names two contexts (its table and its
// aggregate), the statement one more (RDB$DATABASE), and the server allows
// 256 in one statement: 127 tables are read, 128 fail. An EXECUTE BLOCK
// that walks each table's keys in a loop names one context a table and so
// takes 256, but it costs the server more than the round trip it saves.
inline constexpr std::size_t kTablesPerRead = 127;

// The name as a delimited identifier: in double quotes, with every double
// quote inside doubled.
std::string DelimitedIdentifier(std::string_view name);

// One row of two columns per table, in order: the highest key above the
// generator's value (NULL when no key lies above it), then the generator's
// value, read after that key. The key is read through its index: the server
// walks an ascending index forwards only, so a plain MAX reads every row.
std::string BoundedReadStatement(std::span<const StatementNames> tables);

// The table's highest key over all rows (NULL when the table is empty).
std::string PlainMaxStatement(const StatementNames& names);

// The generator's value as an expression: GEN_ID(generator, 0), the name
// delimited.
std::string GeneratorValue(std::string_view generator);

// The expression that raises the generator to `highest` (an SQL expression)
// by what it still lags by when it runs, and gives its new value:
// GEN_ID(g, MAXVALUE(0, highest - GEN_ID(g, 0))), the name delimited. A step
// below 0 is 0, so the generator is never lowered. `gap` stands before
// `highest` and before the minus sign (a line break and indent in a script).
std::string RaiseExpression(std::string_view generator, const std::string& highest, std::string_view gap = " ");

// Raises the generator to `highest` by what it still lags by when the
// statement runs, and answers with its new value. The step is read in the
// statement itself: a generator that another client (or another adjuster)
// advanced meanwhile is raised only by what remains, never lowered and never
// given the same lag twice.
std::string AdvanceStatement(const StatementNames& names, std::int64_t highest);

} // namespace brenka
