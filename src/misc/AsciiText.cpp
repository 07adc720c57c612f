/*
 * Upper-cases and compares text one byte at a time with AsciiUpper.
 */
#include "misc/AsciiText.h"

#include <algorithm>

namespace brenka {

std::string AsciiUpperCase(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    return upper;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) noexcept
{
    // The size check must come first, because std::equal with three iterators reads b for the
    // whole length of a.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

} // namespace brenka
