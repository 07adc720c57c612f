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
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) {
            shown += "\\x";
            shown += kHex[code >> 4];
            shown += kHex[code & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace brenka
