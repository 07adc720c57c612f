/*
 * Measures how much of a key type's range a generator and a table's highest key have used, and
 * words the warning for it. RoomLeft gives the room; PastHeadroom and HeadroomWarning both take
 * that room together with the type's largest value.
 */
#include "cli/run/Headroom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scan/NameText.h"

namespace brenka::cli {

std::optional<std::int64_t> RoomLeft(std::optional<std::int64_t> keyTypeMax, std::int64_t generator,
                                     std::optional<std::int64_t> highestKey)
{
    if (!keyTypeMax || *keyTypeMax <= 0)
        return std::nullopt;
    // With no highest key the generator stands alone. For example, max 2147483647, generator 100
    // and highest key 200 give used 200 and room 2147483447.
    const std::int64_t used = std::max(generator, highestKey.value_or(generator));
    // A negative value counts as 0 here, so the room is never more than the type's largest value.
    return used >= *keyTypeMax ? 0 : *keyTypeMax - std::max<std::int64_t>(used, 0);
}

bool PastHeadroom(std::int64_t keyTypeMax, std::int64_t room, double percent)
{
    // Long double keeps used times 100 from overflowing. For example, max 100, room 4 and 95 %
    // give 9600 > 9500, which is true.
    const long double used = static_cast<long double>(keyTypeMax) - static_cast<long double>(room);
    return used * 100 > static_cast<long double>(percent) * static_cast<long double>(keyTypeMax);
}

std::string HeadroomWarning(const std::string& database, const std::string& table, const std::string& generator,
                            std::int64_t keyTypeMax, std::int64_t room)
{
    // Shown to one decimal, cut rather than rounded: 99.97 % is not full.
    const long double used = static_cast<long double>(keyTypeMax - room) * 100 / static_cast<long double>(keyTypeMax);
    char percent[16];
    // Floor of used times 10: 99.97 gives 999.7, then 999, shown as 99.9.
    std::snprintf(percent, sizeof percent, "%.1Lf", std::floor(used * 10) / 10);
    return "Warning: " + ShownName(database) + ": table " + ShownName(table) + ", generator " + ShownName(generator) +
           ": " + percent + " % of the key's range used, " + std::to_string(room) + " left of " +
           std::to_string(keyTypeMax) + ".";
}

} // namespace brenka::cli
