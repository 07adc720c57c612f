#pragma once
// Character boundaries in UTF-8 text. A character is a lead byte with the
// continuation bytes after it, so a cut at a boundary never splits one; a
// stray continuation byte counts with the character before it.

#include <cstddef>
#include <string_view>

namespace brenka {

// Whether c is a continuation byte (10xxxxxx) of a multi-byte sequence.
constexpr bool IsUtf8Continuation(char c) noexcept
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Whether a character starts at byte `index` of text (true at its end).
constexpr bool IsUtf8Boundary(std::string_view text, std::size_t index) noexcept
{
    return index == 0 || index >= text.size() || !IsUtf8Continuation(text[index]);
}

// The number of characters in text.
std::size_t Utf8Length(std::string_view text) noexcept;

// The first maxChars characters of text (all of it when it holds fewer).
std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars) noexcept;

} // namespace brenka
