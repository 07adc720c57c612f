#include "db/LostAnswer.h"

#include "db/Errors.h"

#include <ibase.h>

#include <algorithm>
#include <array>

namespace brenka {

namespace {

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

} // namespace

bool IsLostAnswer(const std::exception& error)
{
    const auto* database = dynamic_cast<const InterBaseError*>(&error);
    return database && std::find(kLostAnswerCodes.begin(), kLostAnswerCodes.end(), database->IBErrorCode()) !=
                           kLostAnswerCodes.end();
}

} // namespace brenka
