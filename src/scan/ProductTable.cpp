#include "scan/ProductTable.h"

#include "db/ErrorKinds.h"

namespace brenka {

namespace {

constexpr const char* kProductTable = "SYNCTABLEID";

} // namespace

MissingProductTable::MissingProductTable(const InterBaseError& error)
    : InterBaseError("The database has no table SYNCTABLEID.", error.SQLCode(), error.IBErrorCode(), error.SQLState(),
                     error.Codes()),
      serverMessage_(error.what())
{
}

bool LacksProductTable(const InterBaseError& error)
{
    // A lost connection is itself, whatever else its status says.
    if (dynamic_cast<const LostAnswer*>(&error) != nullptr)
        return false;
    return NamesUnknownTable(error, kProductTable);
}

} // namespace brenka
