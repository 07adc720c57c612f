#include "scan/NameText.h"

namespace brenka {

namespace {

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}
bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

unsigned Byte(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// The length of the well-formed UTF-8 sequence that text starts with (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when it starts
// with none.
std::size_t ValidUtf8Length(std::string_view text)
{
    const unsigned lead = Byte(text, 0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80; // the second byte's range, narrowed for some leads
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || Byte(text, 1) < low || Byte(text, 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((Byte(text, i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, encoded C2 80 to
// C2 9F); a C1 control such as U+009B (CSI) starts a terminal's escape
// sequence as ESC [ does.
bool IsControl(std::string_view character)
{
    const unsigned lead = Byte(character, 0);
    if (character.size() == 1)
        return lead < 0x20 || lead == 0x7F;
    return lead == 0xC2 && Byte(character, 1) <= 0x9F;
}

// The controls that change the direction of the text around them: U+061C
// (D8 9C), U+200E and U+200F (E2 80 8E/8F), U+202A to U+202E (E2 80 AA to
// AE) and U+2066 to U+2069 (E2 81 A6 to A9).
bool IsBidiControl(std::string_view character)
{
    if (character.size() == 2)
        return Byte(character, 0) == 0xD8 && Byte(character, 1) == 0x9C;
    if (character.size() != 3 || Byte(character, 0) != 0xE2)
        return false;
    const unsigned second = Byte(character, 1);
    const unsigned third = Byte(character, 2);
    if (second == 0x80)
        return third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE);
    return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

void AppendEscaped(std::string& shown, char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(byte);
    shown += "\\x";
    shown += kHex[code >> 4];
    shown += kHex[code & 15];
}

struct EscapeRules {
    bool keepLineBreaks = false;
    bool doubleBackslash = false;
};

std::string Escaped(std::string_view text, EscapeRules rules)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = ValidUtf8Length(text.substr(i));
        const std::string_view character = text.substr(i, length ? length : 1);
        const bool lineBreak =
            rules.keepLineBreaks && (character == "\n" || (character == "\r" && text.substr(i + 1, 1) == "\n"));
        if (length == 0 || ((IsControl(character) || IsBidiControl(character)) && !lineBreak))
            for (const char byte : character)
                AppendEscaped(shown, byte);
        else if (rules.doubleBackslash && character == "\\")
            shown += "\\\\";
        else
            shown += character;
        i += character.size();
    }
    return shown;
}

} // namespace

std::string TrimControl(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

bool IsPlainIdentifier(std::string_view name)
{
    if (name.empty() || !IsCapital(name.front()))
        return false;
    for (char c : name.substr(1))
        if (!IsCapital(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$')
            return false;
    return true;
}

std::string ShownName(std::string_view name)
{
    return Escaped(name, {});
}

std::string ShownMessage(std::string_view message)
{
    return Escaped(message, {.keepLineBreaks = true});
}

std::string ShownColumnText(std::string_view text)
{
    return Escaped(text, {.doubleBackslash = true});
}

} // namespace brenka
