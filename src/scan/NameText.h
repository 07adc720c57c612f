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

// The name as it may be shown on a screen or terminal: control characters
// (codes below 32, and 127) written as \xNN, so that a name from the
// database can neither cut a message short nor steer a terminal.
std::string ShownName(std::string_view name);

} // namespace brenka
