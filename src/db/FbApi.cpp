#include "db/FbApi.h"

#include "db/Errors.h"

#include <ibase.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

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

namespace {

// The library's text for status, whole: formatStatus cuts a text short to fit
// the buffer it is given, so a text that fills it is asked for again with
// twice the room.
std::string FormattedStatus(IStatus* status)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const auto size = static_cast<unsigned>(buffer.size());
        const unsigned length = Util()->formatStatus(buffer.data(), size, status);
        if (length + 1 < size || size >= (1u << 20))
            return std::string(buffer.data(), std::min(length, size - 1));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

void RaiseInterBaseError(IStatus* status)
{
    const std::string text = FormattedStatus(status);
    const ISC_STATUS* vector = status->getErrors();
    std::array<char, 6> sqlState{}; // five characters and a NUL
    fb_sqlstate(sqlState.data(), vector);
    const long errorCode = vector[0] == isc_arg_gds ? static_cast<long>(vector[1]) : 0;
    throw InterBaseError(text, static_cast<int>(isc_sqlcode(vector)), errorCode, sqlState.data());
}

} // namespace brenka::fb
