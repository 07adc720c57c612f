#include "scan/ProductTable.h"

#include <ibase.h>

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
    // The server names the unknown table in the code after "Table unknown":
    // isc_random, with the name as its text.
    const std::vector<StatusCode>& codes = error.Codes();
    for (std::size_t i = 0; i + 1 < codes.size(); ++i)
        if (codes[i].code == isc_dsql_relation_err && codes[i + 1].code == isc_random &&
            codes[i + 1].texts == std::vector<std::string>{kProductTable})
            return true;
    return false;
}

} // namespace brenka
