#include "db/ErrorKinds.h"

#include <string>
#include <vector>

#include <ibase.h>

namespace brenka {

bool NamesUnknownTable(const InterBaseError& error, std::string_view table)
{
    // The server names the unknown table in the code after "Table unknown":
    // isc_random, with the name as its text.
    const std::vector<StatusCode>& codes = error.Codes();
    for (std::size_t i = 0; i + 1 < codes.size(); ++i)
        if (codes[i].code == isc_dsql_relation_err && codes[i + 1].code == isc_random &&
            codes[i + 1].texts.size() == 1 && codes[i + 1].texts.front() == table)
            return true;
    return false;
}

bool ConcernsOneTable(const InterBaseError& error)
{
    for (const long code : {isc_no_priv, isc_arith_except, isc_convert_error, isc_dsql_relation_err, isc_dsql_field_err,
                            isc_numeric_out_of_range, isc_exception_integer_overflow})
        if (error.Holds(code))
            return true;
    return false;
}

} // namespace brenka
