#pragma once
// The text shown for an error, as the window's error display shows it.

#include <exception>
#include <string>

namespace brenka::cli {

// The message of the innermost nested error (unless that is empty), with a
// full stop appended when its last character's code is above that of ".".
std::string ErrorText(const std::exception& error);

// The full-stop rule alone.
std::string WithFullStop(std::string message);

} // namespace brenka::cli
