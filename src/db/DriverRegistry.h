#pragma once
// The drivers a Connection can use. Only the InterBase/Firebird driver "IB"
// is known.

#include <string>

namespace brenka {

inline constexpr const char* kIBDriverId = "IB";

bool IsKnownDriver(const std::string& driverId);
// Raises ClientError for an unknown or empty driver.
void CheckDriver(const std::string& driverId);

} // namespace brenka
