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

// The code point of a well-formed UTF-8 sequence.
char32_t CodePoint(std::string_view character)
{
    const unsigned lead = Byte(character, 0);
    if (character.size() == 1)
        return lead;
    char32_t code = lead & (0xFFu >> (character.size() + 1));
    for (std::size_t i = 1; i < character.size(); ++i)
        code = code << 6 | (Byte(character, i) & 0x3Fu);
    return code;
}

struct CodeRange {
    char32_t first;
    char32_t last;
};

// The characters nobody sees that still act on the text around them: the
// controls (C0, DEL and C1; a C1 control such as U+009B, CSI, starts a
// terminal's escape sequence as ESC [ does) and Unicode's format characters
// (category Cf, as of Unicode 15.1): among them the marks, embeddings,
// overrides and isolates that turn the direction of text, the zero-width
// space and joiners, the word joiner and invisible operators, and the
// byte-order mark. In code point order.
constexpr CodeRange kHidden[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsHidden(std::string_view character)
{
    const char32_t code = CodePoint(character);
    for (const CodeRange& range : kHidden) {
        if (code < range.first)
            return false;
        if (code <= range.last)
            return true;
    }
    return false;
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
        if (length == 0 || (IsHidden(character) && !lineBreak))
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
