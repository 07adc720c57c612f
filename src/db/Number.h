#pragma once
// A number as a one-exchange read hands it over: a 64-bit integer or, for a
// column that holds a double (a dialect-1 NUMERIC(15,0) is stored as one),
// the double itself, so that the caller sees whether it is a whole number.

#include <cstdint>
#include <variant>

namespace brenka {

enum class NumberKind { Int64, Double };

using Number = std::variant<std::int64_t, double>;

} // namespace brenka
