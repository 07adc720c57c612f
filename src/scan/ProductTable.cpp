#include "scan/ProductTable.h"

#include <string>

namespace brenka {

namespace {

// SQLSTATE of an unknown table or view.
constexpr const char* kUnknownTable = "42S02";

} // namespace

MissingProductTable::MissingProductTable(const InterBaseError& error)
    : InterBaseError("The database has no table SYNCTABLEID.", error.SQLCode(), error.IBErrorCode(), error.SQLState()),
      serverMessage_(error.what())
{
}

bool LacksProductTable(const InterBaseError& error)
{
    return error.SQLState() == kUnknownTable && std::string(error.what()).find("SYNCTABLEID") != std::string::npos;
}

} // namespace brenka
