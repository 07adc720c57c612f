/*
 * Accepts a driver id only when it equals "IB" exactly, including case; CheckDriver raises
 * ClientError for any other id, even an empty one.
 */
#include "db/DriverRegistry.h"

#include "db/Errors.h"

namespace brenka {

bool IsKnownDriver(const std::string& driverId)
{
    return driverId == kIBDriverId;
}

void CheckDriver(const std::string& driverId)
{
    if (!IsKnownDriver(driverId))
        throw ClientError("Unknown database driver \"" + driverId + "\": only \"IB\" is available");
}

} // namespace brenka
