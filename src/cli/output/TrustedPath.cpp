/*
 * Resolves a path for writing by walking it one name at a time from an open folder descriptor.
 * Each name is looked at without following links, and each folder is opened from the one before
 * with O_NOFOLLOW. A link met on the way is read through TrustedTarget, which checks its owner,
 * and its target's parts go before the names still to walk. Refuse and Fail raise every refusal as
 * an Exception naming the path. FolderDescriptor owns each descriptor, so a folder left behind is
 * closed as the walk moves on.
 */
#include "cli/output/TrustedPath.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Errors.h"
#include "scan/LocalUser.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

// Symbolic links followed on one path at most, as the kernel's own bound.
constexpr int kMostLinks = 40;
// O_DIRECTORY with O_NOFOLLOW means a link put in a folder's place is never opened as that folder.
constexpr int kFolderOpen = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw Exception("Cannot write " + ShownName(path) + ": " + why + ".");
}

[[noreturn]] void Fail(const std::string& path, int error)
{
    Refuse(path, std::strerror(error));
}

FolderDescriptor OpenFolder(int at, const char* name, const std::string& path)
{
    const int fd = ::openat(at, name, kFolderOpen);
    if (fd < 0)
        Fail(path, errno);
    return FolderDescriptor(fd);
}

// The parts of `text` between slashes, "." and empty ones left out.
std::deque<std::string> Components(const std::string& text)
{
    std::deque<std::string> parts;
    std::size_t begin = 0;
    // Testing begin against size, not below it, lets in the part after the last slash; "a//./b/"
    // gives a and b.
    while (begin <= text.size()) {
        std::size_t end = text.find('/', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(begin, end - begin);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        begin = end + 1;
    }
    return parts;
}

// A path walked so far, for messages.
std::string Join(const std::string& walked, const std::string& name)
{
    if (walked.empty())
        return name;
    return walked == "/" ? "/" + name : walked + "/" + name;
}

// The target of the link `name` in `folder`, read from the link itself once
// it is open, so that the owner checked is the owner of the text read.
// Refuses a link that neither this user nor root owns.
std::string TrustedTarget(int folder, const std::string& name, const std::string& path, const std::string& shownLink)
{
    const int fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        Fail(path, errno);
    const FolderDescriptor link(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        Fail(path, errno);
    if (!S_ISLNK(info.st_mode))
        Refuse(path, "it changed while it was opened");
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        Refuse(path, shownLink + " a symbolic link of user " + LocalUserName(info.st_uid) +
                         ", and only links of this user or root are followed");
    // A st_size of 0 starts at 255 bytes; the extra byte tells a whole read from one cut short,
    // which doubles the buffer and reads again.
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    for (;;) {
        // An empty name with an O_PATH descriptor makes readlinkat read the link that descriptor
        // holds, not one looked up again by name.
        const ssize_t length = ::readlinkat(fd, "", target.data(), target.size());
        if (length < 0)
            Fail(path, errno);
        if (static_cast<std::size_t>(length) < target.size())
            return std::string(target.data(), static_cast<std::size_t>(length));
        target.resize(target.size() * 2);
    }
}

} // namespace

FolderDescriptor::~FolderDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderDescriptor::FolderDescriptor(FolderDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// The held descriptor is closed before the other's is taken; the other is left at -1, so its
// destructor closes nothing.
FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PathEnd ResolveTrustedPath(const std::string& path)
{
    if (path.empty())
        Fail(path, ENOENT);
    const bool absolute = path.front() == '/';
    FolderDescriptor folder = OpenFolder(AT_FDCWD, absolute ? "/" : ".", path);
    std::string walked = absolute ? "/" : "";
    std::deque<std::string> todo = Components(path);
    // The name at the end came out of a link: missing, it is a link to
    // nothing rather than a file to make.
    bool endFromLink = false;
    int links = 0;
    if (todo.empty())
        Refuse(path, "it is a folder");
    while (!todo.empty()) {
        std::string name = std::move(todo.front());
        todo.pop_front();
        const bool last = todo.empty();
        // ".." is opened from the folder held, so it climbs from where the walk is; a path ending
        // in it names a folder.
        if (name == "..") {
            if (last)
                Refuse(path, "it is a folder");
            folder = OpenFolder(folder.Get(), "..", path);
            walked = Join(walked, name);
            continue;
        }
        struct stat info {};
        if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // A missing last name is a file to make, returned with its folder; one that came out
            // of a link is a link to nothing.
            if (error == ENOENT && last && endFromLink)
                Refuse(path, "it is a symbolic link to nothing");
            if (error == ENOENT && last)
                return {std::move(folder), std::move(name)};
            Fail(path, error);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMostLinks)
                Fail(path, ELOOP);
            // The message says "it is" when the path itself is the link, otherwise it names the
            // link as walked.
            const std::string shownLink = links == 1 && last ? std::string("it is") : Join(walked, name) + " is";
            const std::string target = TrustedTarget(folder.Get(), name, path, shownLink);
            if (target.empty())
                Fail(path, ENOENT);
            std::deque<std::string> parts = Components(target);
            // With l pointing to "d/e", "a/l/c" walks a, d, e, c; a relative target goes on from
            // the link's folder.
            todo.insert(todo.begin(), parts.begin(), parts.end());
            endFromLink = endFromLink || last;
            if (target.front() == '/') {
                folder = OpenFolder(AT_FDCWD, "/", path);
                walked = "/";
            }
            // A last link whose target holds only slashes or dots leaves nothing to walk.
            if (todo.empty())
                Refuse(path, "it is a folder");
            continue;
        }
        if (last) {
            // A trailing slash on a name that is no folder is refused with ENOTDIR's text.
            if (S_ISDIR(info.st_mode) || path.back() == '/')
                Refuse(path, S_ISDIR(info.st_mode) ? "it is a folder" : std::strerror(ENOTDIR));
            return {std::move(folder), std::move(name)};
        }
        if (!S_ISDIR(info.st_mode))
            Fail(path, ENOTDIR);
        // A link swapped in since the look is not followed (O_NOFOLLOW).
        folder = OpenFolder(folder.Get(), name.c_str(), path);
        walked = Join(walked, name);
    }
    Refuse(path, "it is a folder");
}

} // namespace brenka::cli
