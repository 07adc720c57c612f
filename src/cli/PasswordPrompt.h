#pragma once
// Asking for the password on the controlling terminal, without echo.

#include <optional>
#include <string>

namespace brenka::cli {

// Writes `prompt` to the terminal and reads one line with echo off. Gives
// nothing when the process has no terminal. Raises Exception when the
// terminal cannot be read.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

} // namespace brenka::cli
