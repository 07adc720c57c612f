// What a server's refusal is about, read from its status codes rather than
// its words, which a server may give in another language.
#pragma once

#include <string_view>

#include "db/Errors.h"

namespace brenka {

// "Table unknown" naming exactly this table.
bool NamesUnknownTable(const InterBaseError& error, std::string_view table);

// A refusal that concerns one table's read alone (no right on it, a value
// that does not convert or overflows, a table or column gone): a run may go
// on with the next table.
bool ConcernsOneTable(const InterBaseError& error);

} // namespace brenka
