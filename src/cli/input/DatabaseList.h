#pragma once
// The databases a list file names, for runs that take their databases from
// a file kept beside a timer or a cron job rather than from arguments.

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/input/LocaleText.h"

namespace brenka::cli {

// One location a line, with the blanks around it left out; blank lines and
// lines whose first character that is not blank is '#' are left out too.
// A line that is neither UTF-8 nor the locale's text (or that holds a NUL)
// raises UsageError naming `name` and the line's number.
std::vector<std::string> ReadDatabaseList(std::istream& in, const std::string& name, const LocaleText& text);

// The list in the file `path`, or on stdin for "-". Raises UsageError as
// above, Exception when the file cannot be read.
std::vector<std::string> ReadDatabaseList(const std::string& path, const LocaleText& text);

} // namespace brenka::cli
