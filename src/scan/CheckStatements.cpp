// The statements of a generator check.

#include "scan/CheckStatements.h"

namespace brenka {

std::string DelimitedIdentifier(std::string_view name)
{
    std::string text = "\"";
    for (const char c : name) {
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + "\"";
}

std::string BoundedReadStatement(std::span<const StatementNames> tables)
{
    std::string sql = "SELECT";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string key = DelimitedIdentifier(tables[i].key);
        const std::string generator = "GEN_ID(" + DelimitedIdentifier(tables[i].generator) + ", 0)";
        sql += (i ? ",\n" : "\n");
        sql += "(SELECT MAX(" + key + ") FROM " + DelimitedIdentifier(tables[i].table) + " WHERE " + key + " > " +
               generator + "), " + generator;
    }
    return sql + "\nFROM RDB$DATABASE";
}

std::string BlockReadStatement(std::span<const StatementNames> tables)
{
    // A database of dialect 1 refuses BIGINT in a declaration; the type of a
    // 64-bit column of the catalog is taken instead.
    const std::string wide = "TYPE OF COLUMN RDB$GENERATORS.RDB$INITIAL_VALUE";
    std::string sql = "EXECUTE BLOCK RETURNS (";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sql += (i ? ",\n" : "\n");
        sql += "KEY_" + n + " " + wide + ", GEN_" + n + " " + wide;
    }
    sql += ")\nAS\nDECLARE KEY_VALUE " + wide + ";\nBEGIN";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string highest = "KEY_" + std::to_string(i + 1);
        const std::string key = DelimitedIdentifier(tables[i].key);
        const std::string generator = "GEN_ID(" + DelimitedIdentifier(tables[i].generator) + ", 0)";
        sql += "\nFOR SELECT " + key + " FROM " + DelimitedIdentifier(tables[i].table) + " WHERE " + key + " > " +
               generator + " INTO :KEY_VALUE DO";
        sql += " IF (" + highest + " IS NULL OR KEY_VALUE > " + highest + ") THEN " + highest + " = KEY_VALUE;";
        sql += "\nGEN_" + std::to_string(i + 1) + " = " + generator + ";";
    }
    // A block that returns values is selectable: its one row is the one
    // SUSPEND hands out.
    return sql + "\nSUSPEND;\nEND";
}

std::string PlainMaxStatement(const StatementNames& names)
{
    return "SELECT MAX(" + DelimitedIdentifier(names.key) + ") FROM " + DelimitedIdentifier(names.table);
}

std::string AdvanceStatement(const StatementNames& names, std::int64_t by)
{
    return "SELECT GEN_ID(" + DelimitedIdentifier(names.generator) + ", " + std::to_string(by) + ") FROM RDB$DATABASE";
}

} // namespace brenka
