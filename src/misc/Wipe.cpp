/*
 * Zeroes each string's bytes with explicit_bzero, then empties it; the vector keeps its lines,
 * each one empty.
 */
#include "misc/Wipe.h"

#include <string.h>

namespace brenka {

void Wipe(std::string& text) noexcept
{
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

void Wipe(std::vector<std::string>& lines) noexcept
{
    for (std::string& line : lines)
        Wipe(line);
}

} // namespace brenka
