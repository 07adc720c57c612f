#pragma once
// A relative path typed on the command line, made absolute against the
// current folder: the server would otherwise look for it in its own folder.

#include <string>

#include "cli/input/LocaleText.h"

namespace brenka::cli {

// The location, with a relative bare path that names something in the
// current folder made absolute against it. A location with a server part,
// an absolute or blank path, and a relative one that names nothing here
// (which the server may know as an alias) are given back as they are.
// Raises Exception when the current folder cannot be read.
std::string AbsoluteLocation(const std::string& location, const LocaleText& text);

} // namespace brenka::cli
