#pragma once
// What brenka-cli writes on stderr: every line begins with the program's
// name, as the neighbouring tools write theirs, so that a journal or cron's
// mail says who spoke; a database's error names the database next.

#include <optional>
#include <string>
#include <string_view>

namespace brenka::cli {

inline constexpr std::string_view kProgramName = "brenka-cli";

// message with "brenka-cli: " (and "LOCATION: " when a database is named)
// before each of its lines, each line ended by a single line end. A carriage
// return before a line end is dropped.
std::string StderrText(std::string_view message, const std::optional<std::string>& shownLocation = std::nullopt);

// The two lines of a usage error: the message, then the way to the help.
std::string UsageErrorText(std::string_view message);

} // namespace brenka::cli
