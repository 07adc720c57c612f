#pragma once
// How close a key is to the end of its type: the room a generator and a
// table's highest key leave below the key type's largest value.

#include <cstdint>
#include <optional>
#include <string>

namespace brenka::cli {

// The values the key type still holds above the larger of the generator and
// the highest key (0 when either stands past the type's end); nothing when
// the type's largest value is not known.
std::optional<std::int64_t> RoomLeft(std::optional<std::int64_t> keyTypeMax, std::int64_t generator,
                                     std::optional<std::int64_t> highestKey);

// True when what is used (the type's largest value less the room) is past
// `percent` of the type's largest value.
bool PastHeadroom(std::int64_t keyTypeMax, std::int64_t room, double percent);

// The warning line: "Warning: DATABASE: table T, generator G: 95.0 % of the
// key's range used, 107374182 left of 2147483647."
std::string HeadroomWarning(const std::string& database, const std::string& table, const std::string& generator,
                            std::int64_t keyTypeMax, std::int64_t room);

} // namespace brenka::cli
