#pragma once
// Letter case of ASCII text, the same in every locale: only the letters a to
// z and A to Z have a case here, so every other byte (and so every byte of a
// multi-byte UTF-8 character) stays as it is.

#include <string>
#include <string_view>

namespace brenka {

// c upper-cased when it is a letter a to z; otherwise c.
constexpr char AsciiUpper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// text with the letters a to z upper-cased.
std::string AsciiUpperCase(std::string_view text);

// Whether a and b are equal once the letters a to z are upper-cased.
bool AsciiEqualNoCase(std::string_view a, std::string_view b) noexcept;

} // namespace brenka
