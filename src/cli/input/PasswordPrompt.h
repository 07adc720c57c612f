#pragma once
// Asking for the password on the controlling terminal, without echo.

#include <optional>
#include <string>

#include "misc/SecretText.h"

namespace brenka::cli {

// Writes `prompt` to the terminal and reads one line with echo off, as typed
// (not yet converted to UTF-8). Gives nothing when the process has no
// terminal. Raises Exception when the terminal cannot be read.
std::optional<SecretText> ReadPasswordFromTerminal(const std::string& prompt);

} // namespace brenka::cli
