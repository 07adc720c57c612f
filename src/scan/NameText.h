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
// that a name from the database can neither cut a message short, steer a
// terminal nor turn the text around it. Every name shown passes through
// here. Each byte of a control character (C0 below U+0020, DEL, and C1
// U+0080 to U+009F, so U+009B "\xC2\x9B"), of a Unicode format character
// (category Cf: the bidirectional controls U+061C, U+200E, U+200F, U+202A
// to U+202E and U+2066 to U+2069, the zero-width U+200B to U+200D, U+2060
// to U+2064, U+206A to U+206F, the byte-order mark U+FEFF, the soft hyphen
// U+00AD and the rest of the category) and each byte that is not part of
// valid UTF-8 is written as \xNN, two capital hex digits; everything else
// stays.
std::string ShownName(std::string_view name);

// ShownName for a message of one or more lines, such as the server's own
// (which echo paths and names): its line breaks, a line feed or a carriage
// return with a line feed, stay; a carriage return alone is escaped.
std::string ShownMessage(std::string_view message);

// ShownName with each backslash doubled, for columns of text a program may
// read back (tsv, the table): a name that holds the text "\x1B" then shows
// "\\x1B", apart from one that holds the byte.
std::string ShownColumnText(std::string_view text);

} // namespace brenka
