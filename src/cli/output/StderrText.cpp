/*
 * Prefixes each line of a message with the program's name, and a database's location when given;
 * usage errors add the way to the help.
 */
#include "cli/output/StderrText.h"

namespace brenka::cli {

std::string StderrText(std::string_view message, const std::optional<std::string>& shownLocation)
{
    std::string prefix = std::string(kProgramName) + ": ";
    if (shownLocation)
        prefix += *shownLocation + ": ";
    std::string text;
    // The do-while writes an empty message as one line holding only the prefix, and a trailing
    // line end, as in "a\n", adds no empty line after "a".
    do {
        const std::size_t end = message.find('\n');
        std::string_view line = message.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        text.append(prefix).append(line) += '\n';
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
    } while (!message.empty());
    return text;
}

std::string UsageErrorText(std::string_view message)
{
    return StderrText(message) + "Try '" + std::string(kProgramName) + " --help'.\n";
}

} // namespace brenka::cli
