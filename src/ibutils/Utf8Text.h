#pragma once
// Character counting over UTF-8 text.

#include <cstddef>
#include <string_view>

namespace brenka {

// The first MaxChars characters of Text (all of it when it holds fewer).
// A character is a lead byte with its continuation bytes, so the cut never
// falls inside a multi-byte sequence; a stray continuation byte stays with
// the character before it.
std::string_view Utf8Prefix(std::string_view Text, std::size_t MaxChars);

// The number of characters in Text, counted as Utf8Prefix counts them.
std::size_t Utf8Length(std::string_view Text);

} // namespace brenka
