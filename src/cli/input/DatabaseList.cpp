/*
 * Reads a list of database locations, one a line, from a stream, from a named file, or from stdin
 * when the name is "-". It drops a byte-order mark at the start, trims blanks, and skips empty
 * lines and lines starting with '#'. Each kept line is converted to UTF-8 through LocaleText, and
 * a line that cannot be converted is refused with its file name and line number.
 */
#include "cli/input/DatabaseList.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cli/input/CliOptions.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// '\n' is absent because getline removes it; '\r' is included, so lines ending in CRLF lose their
// trailing CR.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

} // namespace

std::vector<std::string> ReadDatabaseList(std::istream& in, const std::string& name, const LocaleText& text)
{
    std::vector<std::string> databases;
    std::string line;
    // number counts every line, skipped ones included, so a refused line's number matches its
    // place in the file.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        std::string_view location = line;
        // Editors on Windows start a UTF-8 file with a byte-order mark; it is
        // no part of the first location.
        if (number == 1 && location.starts_with(kByteOrderMark))
            location.remove_prefix(kByteOrderMark.size());
        location = Trimmed(location);
        // '#' marks a comment only at the start of the trimmed line; later in the line, it stays
        // part of the location.
        if (location.empty() || location.front() == '#')
            continue;
        std::optional<std::string> converted;
        // A line containing a NUL byte is never converted, so it is always refused.
        if (location.find('\0') == std::string_view::npos)
            converted = text.ToUtf8(location);
        if (!converted)
            throw UsageError(text.RefusalText(ShownName(name) + ", line " + std::to_string(number)));
        databases.push_back(std::move(*converted));
    }
    // Reaching the end of the input sets eof and fail but not bad, so only a read error raises
    // here.
    if (in.bad())
        throw Exception("Cannot read the database list " + ShownName(name) + ".");
    return databases;
}

std::vector<std::string> ReadDatabaseList(const std::string& path, const LocaleText& text)
{
    if (path == "-")
        return ReadDatabaseList(std::cin, "stdin", text);
    // Binary mode keeps each '\r' in the line for Trimmed to remove, on every platform alike.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Exception("Cannot read the database list " + ShownName(path) + ": " + std::strerror(errno) + ".");
    return ReadDatabaseList(file, path, text);
}

} // namespace brenka::cli
