/*
 * Turns a relative bare path into an absolute one by joining it to the current folder's name,
 * converted to UTF-8 through LocaleText, but only when something by that name exists here. Every
 * other location comes back unchanged.
 */
#include "cli/input/LocalPath.h"

#include <filesystem>
#include <system_error>

#include "db/Errors.h"
#include "ibutils/IbUtils.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

namespace fs = std::filesystem;

bool NamesSomethingHere(const std::string& path)
{
    std::error_code error;
    // symlink_status looks at a link itself, so a dangling link still counts as something here.
    // Any error leaves the status as none, which counts as nothing.
    return fs::exists(fs::symlink_status(path, error));
}

std::string CurrentFolder(const LocaleText& text)
{
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    if (error)
        throw Exception("Cannot read the current folder: " + error.message());
    auto converted = text.ToUtf8(folder.native());
    if (!converted)
        throw Exception(text.RefusalText("The current folder's name") + ".");
    return *converted;
}

} // namespace

std::string AbsoluteLocation(const std::string& location, const LocaleText& text)
{
    if (TrimControl(location).empty() || HasServerPart(location) || location.front() == '/' ||
        !NamesSomethingHere(location))
        return location;
    const std::string folder = CurrentFolder(text);
    // The slash is added only when missing: "/home/a" and "db.fdb" give "/home/a/db.fdb", while
    // "/" gives "/db.fdb".
    return folder.back() == '/' ? folder + location : folder + "/" + location;
}

} // namespace brenka::cli
