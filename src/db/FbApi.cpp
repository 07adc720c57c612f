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

// The codes that say the answer was lost rather than refused.
constexpr std::array kLostAnswerCodes = {
    isc_network_error,
    isc_net_read_err,
    isc_net_write_err,
    isc_lost_db_connection,
    isc_conn_lost,
    isc_cancelled,
    isc_att_shutdown,
    isc_shutdown,
    // The connection's handle is gone: broken off before the call reached it.
    isc_bad_db_handle,
};

// The status vector's error codes, each with the text arguments that follow
// it. Every other argument is passed over by its layout.
std::vector<StatusCode> StatusCodes(const ISC_STATUS* vector)
{
    std::vector<StatusCode> codes;
    for (const ISC_STATUS* item = vector; *item != isc_arg_end;) {
        const ISC_STATUS kind = *item++;
        switch (kind) {
        case isc_arg_gds:
            codes.push_back({static_cast<long>(*item++), {}});
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char* text = reinterpret_cast<const char*>(*item++);
            if (kind == isc_arg_string && !codes.empty() && text != nullptr)
                codes.back().texts.emplace_back(text);
            break;
        }
        case isc_arg_cstring: {
            const auto length = static_cast<std::size_t>(*item++);
            const char* text = reinterpret_cast<const char*>(*item++);
            if (!codes.empty() && text != nullptr)
                codes.back().texts.emplace_back(text, length);
            break;
        }
        default:
            ++item; // a number, an operating system's code
            break;
        }
    }
    return codes;
}

} // namespace

void RaiseInterBaseError(IStatus* status)
{
    const std::string text = FormattedStatus(status);
    const ISC_STATUS* vector = status->getErrors();
    std::array<char, 6> sqlState{}; // five characters and a NUL
    fb_sqlstate(sqlState.data(), vector);
    const long errorCode = vector[0] == isc_arg_gds ? static_cast<long>(vector[1]) : 0;
    const int sqlCode = static_cast<int>(isc_sqlcode(vector));
    std::vector<StatusCode> codes = StatusCodes(vector);
    if (std::find(kLostAnswerCodes.begin(), kLostAnswerCodes.end(), errorCode) != kLostAnswerCodes.end())
        throw LostAnswer(text, sqlCode, errorCode, sqlState.data(), std::move(codes));
    throw InterBaseError(text, sqlCode, errorCode, sqlState.data(), std::move(codes));
}

} // namespace brenka::fb
