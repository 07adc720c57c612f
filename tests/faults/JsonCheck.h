#pragma once
// Whether a text is one JSON document (RFC 8259), for output that must stay
// one whatever happened to the run that wrote it.

#include <string>

namespace brenka::test {

// True when text is exactly one JSON value, with blanks around it allowed.
bool IsOneJsonDocument(const std::string& text);

} // namespace brenka::test
