// The statements of a generator check.

#include "scan/CheckStatements.h"

namespace brenka {

std::string DelimitedIdentifier(std::string_view name)
{
    std::string text = "\"";
    // A double quote inside the name is doubled before being copied, so A"B becomes "A""B" and the
    // server reads it back as the single name A"B.
    for (const char c : name) {
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + "\"";
}

std::string GeneratorValue(std::string_view generator)
{
    return "GEN_ID(" + DelimitedIdentifier(generator) + ", 0)";
}

std::string RaiseExpression(std::string_view generator, const std::string& highest, std::string_view gap)
{
    // With the default gap and highest "42", generator G gives GEN_ID("G", MAXVALUE(0, 42 -
    // GEN_ID("G", 0))); the final "))" closes MAXVALUE and the outer GEN_ID.
    std::string text = "GEN_ID(" + DelimitedIdentifier(generator) + ", MAXVALUE(0,";
    text.append(gap).append(highest).append(gap);
    return text + "- " + GeneratorValue(generator) + "))";
}

std::string BoundedReadStatement(std::span<const StatementNames> tables)
{
    std::string sql = "SELECT";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string key = DelimitedIdentifier(tables[i].key);
        const std::string generator = GeneratorValue(tables[i].generator);
        // Each table adds exactly two columns after the first line break, so table i's highest key
        // is column 2i and its generator column 2i+1.
        sql += (i ? ",\n" : "\n");
        sql += "(SELECT MAX(" + key + ") FROM " + DelimitedIdentifier(tables[i].table) + " WHERE " + key + " > " +
               generator + "), " + generator;
    }
    return sql + "\nFROM RDB$DATABASE";
}

std::string PlainMaxStatement(const StatementNames& names)
{
    return "SELECT MAX(" + DelimitedIdentifier(names.key) + ") FROM " + DelimitedIdentifier(names.table);
}

std::string AdvanceStatement(const StatementNames& names, std::int64_t highest)
{
    // std::to_string writes a negative highest key with its minus sign, so -5 gives "MAXVALUE(0,
    // -5 - GEN_ID(...))".
    return "SELECT " + RaiseExpression(names.generator, std::to_string(highest)) + " FROM RDB$DATABASE";
}

} // namespace brenka
