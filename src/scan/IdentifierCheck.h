#pragma once
// The check every name passes before it goes into SQL text: only a plain
// identifier may, and it goes in delimited, as the catalog stores it.

#include <string>

namespace brenka {

class TBrenkaTableInfo;

// Whether the table's three names may go into SQL text.
bool HasPlainNames(const TBrenkaTableInfo& table);

// Raises the refusal of the table's first name that may not.
void RequirePlainNames(const TBrenkaTableInfo& table);

// Raises the refusal of a name, as the database stores it, that may not go
// into a statement written for it.
void RequireStatementName(const std::string& stored);

} // namespace brenka
