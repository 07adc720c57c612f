#include "db/FbApi.h"

#include "db/Errors.h"

#include <ibase.h>

#include <array>

namespace brenka::fb {

using namespace Firebird;

IMaster* Master()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

IUtil* Util()
{
    return Master()->getUtilInterface();
}

void RaiseInterBaseError(IStatus* status)
{
    // formatStatus cuts a longer text short and always ends it with a NUL.
    std::array<char, 4096> text{};
    Util()->formatStatus(text.data(), static_cast<unsigned>(text.size()), status);
    const ISC_STATUS* vector = status->getErrors();
    std::array<char, 6> sqlState{}; // five characters and a NUL
    fb_sqlstate(sqlState.data(), vector);
    const long errorCode = vector[0] == isc_arg_gds ? static_cast<long>(vector[1]) : 0;
    throw InterBaseError(text.data(), static_cast<int>(isc_sqlcode(vector)), errorCode, sqlState.data());
}

} // namespace brenka::fb
