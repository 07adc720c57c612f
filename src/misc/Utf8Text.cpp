/*
 * Counts and cuts UTF-8 text in one pass over its bytes, where each boundary byte starts a
 * character.
 */
#include "misc/Utf8Text.h"

namespace brenka {

std::size_t Utf8Length(std::string_view text) noexcept
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsUtf8Boundary(text, i))
            ++chars;
    return chars;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars) noexcept
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsUtf8Boundary(text, i))
            continue;
        // maxChars 0 cuts at byte 0, giving an empty view.
        if (chars == maxChars)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

} // namespace brenka
