#include "scan/ProductTable.h"

#include "db/Query.h"

namespace brenka {

namespace {

// SQLSTATE of an unknown table or view.
constexpr const char* kUnknownTable = "42S02";

} // namespace

MissingProductTable::MissingProductTable() : Exception("The database has no table SYNCTABLEID.") {}

bool LacksProductTable(const InterBaseError& error, Connection& connection, Transaction& transaction)
{
    if (error.SQLState() != kUnknownTable)
        return false;
    Query query(connection, transaction);
    query.SQL = {"select count(*) from rdb$relations where rdb$relation_name = 'SYNCTABLEID'"};
    return query.SelectInt64().value_or(0) == 0;
}

} // namespace brenka
