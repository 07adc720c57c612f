#pragma once
// The two text rules that names and settings pass through. Both work on
// UTF-8 bytes safely: every byte they touch is ASCII, and no byte of a
// multi-byte sequence is 32 or below or a letter a to z.

#include <string>
#include <string_view>

namespace brenka {

// Removes leading and trailing characters of code 32 or less.
std::string TrimControl(std::string_view text);

// True for a letter A to Z followed by any of A to Z, 0 to 9, "_" and "$".
bool IsPlainIdentifier(std::string_view name);

// The name as it may be shown in a message, on a screen or a terminal, so
// that a name from the database can neither cut a message short nor steer a
// terminal. Every message that shows a name passes it through here. Each
// byte of a control character (C0 below U+0020, DEL, and C1 U+0080 to
// U+009F, so U+009B "\xC2\x9B") and each byte that is not part of valid
// UTF-8 is written as \xNN, two capital hex digits; everything else stays.
std::string ShownName(std::string_view name);

} // namespace brenka
