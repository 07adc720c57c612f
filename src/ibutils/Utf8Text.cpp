/*
 * Counts and cuts UTF-8 text by character, where a character starts at the first byte or at any
 * byte that is not a continuation byte.
 */
#include "ibutils/Utf8Text.h"

namespace brenka {

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

} // namespace

std::string_view Utf8Prefix(std::string_view Text, std::size_t MaxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (i > 0 && IsContinuationByte(Text[i]))
            continue;
        // This check runs only at a character's start: with MaxChars 1 and the text "éx", it fires
        // at i=2, so both bytes of é are kept.
        if (chars == MaxChars)
            return Text.substr(0, i);
        ++chars;
    }
    return Text;
}

std::size_t Utf8Length(std::string_view Text)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (i == 0 || !IsContinuationByte(Text[i]))
            ++chars;
    }
    return chars;
}

} // namespace brenka
