// The statements of a generator check.

#include "scan/CheckStatements.h"

namespace brenka {

std::string BoundedReadStatement(std::span<const TBrenkaTableInfo* const> tables)
{
    std::string sql = "SELECT";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const TBrenkaTableInfo& table = *tables[i];
        const std::string generator = "GEN_ID(" + table.GeneratorName() + ", 0)";
        sql += (i ? ",\n" : "\n");
        sql += "(SELECT MAX(" + table.FieldName() + ") FROM " + table.Tablename() + " WHERE " + table.FieldName() +
               " > " + generator + "), " + generator;
    }
    return sql + "\nFROM RDB$DATABASE";
}

std::string PlainMaxStatement(const TBrenkaTableInfo& table)
{
    return "SELECT MAX(" + table.FieldName() + ") FROM " + table.Tablename();
}

std::string AdvanceStatement(const TBrenkaTableInfo& table, std::int64_t by)
{
    return "SELECT GEN_ID(" + table.GeneratorName() + ", " + std::to_string(by) + ") FROM RDB$DATABASE";
}

} // namespace brenka
