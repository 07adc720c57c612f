#include "cli/output/OutputTarget.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Errors.h"
#include "scan/LocalUser.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

// Symbolic links followed in a row at most, as the kernel's own bound.
constexpr int kMostLinks = 40;

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw Exception("Cannot write " + ShownName(path) + ": " + why + ".");
}

[[noreturn]] void Fail(const std::string& path, int error)
{
    Refuse(path, std::strerror(error));
}

std::string Folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What `path` names once the symbolic links of this user or root are
// followed: the path itself when it is no link (or nothing yet), else the
// file at the end of its links. Refuses another user's link and a link to
// nothing.
std::string FollowTrustedLinks(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT && links > 0)
                Refuse(path, "it is a symbolic link to nothing");
            if (errno == ENOENT)
                return current; // a new file; its folder's errors come when it is made
            Fail(path, errno);
        }
        if (!S_ISLNK(info.st_mode))
            return current;
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            Refuse(path, "it is a symbolic link of user " + LocalUserName(info.st_uid) +
                             ", and only links of this user or root are followed");
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            Fail(path, errno);
        if (static_cast<std::size_t>(length) >= target.size())
            continue; // grew meanwhile: read it again
        const std::string next(target.data(), static_cast<std::size_t>(length));
        current = next.starts_with('/') ? next : Folder(current) + "/" + next;
    }
    Fail(path, ELOOP);
}

} // namespace

OutputTarget::OutputTarget(const std::string& path)
{
    const std::string target = FollowTrustedLinks(path);
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        replaced_.emplace(target);
        return;
    }
    if (S_ISDIR(info.st_mode))
        Refuse(path, "it is a folder");
    if (S_ISBLK(info.st_mode))
        Refuse(path, "it is a block device");
    if (S_ISSOCK(info.st_mode))
        Refuse(path, "it is a socket");
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
        Refuse(path, "it is no file that can be written");
    // No O_CREAT and no O_TRUNC: what is there is written into, never made
    // anew. A link put in its place meanwhile is not followed.
    fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0)
        Fail(path, errno);
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
        ::close(fd_);
        fd_ = -1;
        Refuse(path, "it changed while it was opened");
    }
}

OutputTarget::~OutputTarget()
{
    Discard();
}

int OutputTarget::Descriptor() const noexcept
{
    return replaced_ ? replaced_->Descriptor() : fd_;
}

void OutputTarget::Commit()
{
    if (replaced_)
        replaced_->Commit();
}

void OutputTarget::Discard() noexcept
{
    if (replaced_)
        replaced_->Discard();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace brenka::cli
