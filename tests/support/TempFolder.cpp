/*
 * Creates a uniquely named folder under the system temporary directory, deletes it with all its
 * contents on destruction, and can widen its permissions so that another user's process can use
 * it.
 */
#include "support/TempFolder.h"

#include <stdexcept>
#include <system_error>

#include <stdlib.h>

namespace brenka::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable buffer,
    // and path_ is set only after it succeeds.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // Removal errors are dropped so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempFolder::OpenToEveryone(bool writable) const
{
    fs::perms perms = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec;
    if (writable)
        perms |= fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path_, perms);
}

} // namespace brenka::test
