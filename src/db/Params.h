#pragma once
// Internal to the database layer: the attach settings a Connection reads
// from its "Name=Value" lines.

#include <string>
#include <vector>

#include "db/ConnectSettings.h"

namespace brenka {

// Reads the lines; raises ClientError on a malformed SQLDialect.
ConnectSettings ReadConnectParams(const std::vector<std::string>& params);

} // namespace brenka
