/*
 * Refuses names that may not go into SQL text. HasPlainNames answers for a table's three names at
 * once. RequirePlainNames raises an Exception for the first failing name, checked in the order
 * table, key column, generator. RequireStatementName tests a stored name by its normalised form.
 */
#include "scan/IdentifierCheck.h"

#include "db/Errors.h"
#include "scan/NameText.h"
#include "scan/TableInfo.h"

namespace brenka {

namespace {

// `what` labels the failing name in the message. Both the table's name and the failing name are
// passed through ShownName before they go into it.
void RequirePlainName(const TBrenkaTableInfo& table, const char* what, const std::string& name)
{
    if (!IsPlainIdentifier(name))
        throw Exception("Cannot check table \"" + ShownName(table.Tablename()) + "\": its " + what + " \"" +
                        ShownName(name) + "\" is not a plain identifier.");
}

} // namespace

bool HasPlainNames(const TBrenkaTableInfo& table)
{
    return IsPlainIdentifier(table.Tablename()) && IsPlainIdentifier(table.FieldName()) &&
           IsPlainIdentifier(table.GeneratorName());
}

// The order of the three calls decides which name the refusal reports when more than one fails.
void RequirePlainNames(const TBrenkaTableInfo& table)
{
    RequirePlainName(table, "table name", table.Tablename());
    RequirePlainName(table, "key column name", table.FieldName());
    RequirePlainName(table, "generator name", table.GeneratorName());
}

void RequireStatementName(const std::string& stored)
{
    // The descriptor's rule: a stored name is checked as it normalises.
    if (!IsPlainIdentifier(NormalisedName(stored)))
        throw Exception("Cannot write a statement for \"" + ShownName(stored) + "\": it is not a plain identifier.");
}

} // namespace brenka
