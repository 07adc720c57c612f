#pragma once
// The text a front end shows for an error that ended a run.

#include <exception>
#include <string>

namespace brenka {

// The message of the innermost error nested in error (std::throw_with_nested),
// or error's own message when that one is empty or error wraps nothing.
std::string InnermostMessage(const std::exception& error);

// InnermostMessage as it may be shown (ShownMessage: the server's messages
// echo paths and names, which may hold any bytes), with the full-stop rule.
std::string ErrorText(const std::exception& error);

// Appends "." unless the text is empty or its last character has a code of
// 46 (".") or below, so a text ending in a full stop, a line break or a blank
// stays as it is.
std::string WithFullStop(std::string message);

} // namespace brenka
