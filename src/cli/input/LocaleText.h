#pragma once
// Text that reaches the program from outside (arguments, environment, the
// terminal) turned into the UTF-8 that the program works in: taken as it is
// when it is valid UTF-8, else converted from the locale's character set when
// that is another one. Bytes that are neither are refused.

#include <optional>
#include <string>
#include <string_view>

#include "misc/SecretText.h"

namespace brenka::cli {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

class LocaleText {
public:
    // The character set of the process's locale, as the environment
    // (LC_ALL, LC_CTYPE, LANG) names it.
    LocaleText();
    // A given character set, as iconv names it.
    explicit LocaleText(std::string charset);

    const std::string& Charset() const noexcept { return charset_; }

    // Appends `bytes` to `out` as UTF-8. False, with `out` unchanged, when
    // they are neither UTF-8 nor text in the character set.
    bool AppendUtf8(std::string_view bytes, SecretText& out) const;
    std::optional<std::string> ToUtf8(std::string_view bytes) const;

    // The error text for bytes that ToUtf8 refuses; `what` names where they
    // came from ("ISC_USER", "argument 2"). It never shows the bytes.
    std::string RefusalText(const std::string& what) const;

private:
    bool charsetIsUtf8_;
    std::string charset_;
};

} // namespace brenka::cli
