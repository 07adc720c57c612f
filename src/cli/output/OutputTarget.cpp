#include "cli/output/OutputTarget.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Errors.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw Exception("Cannot write " + ShownName(path) + ": " + why + ".");
}

[[noreturn]] void Fail(const std::string& path, int error)
{
    Refuse(path, std::strerror(error));
}

// Whether `path` names this program's own standard output (/dev/stdout,
// /proc/self/fd/1, the file the shell opened for it): the same file as
// descriptor 1. Whoever owns the links on the way, they lead to what the
// caller gave this program.
bool IsStandardOutput(const std::string& path)
{
    struct stat named {};
    struct stat output {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 && named.st_dev == output.st_dev &&
           named.st_ino == output.st_ino;
}

} // namespace

OutputTarget::OutputTarget(const std::string& path)
{
    if (IsStandardOutput(path)) {
        fd_ = STDOUT_FILENO;
        ownsFd_ = false;
        return;
    }
    PathEnd place = ResolveTrustedPath(path);
    struct stat info {};
    if (::fstatat(place.folder.Get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(info.st_mode)) {
        replaced_.emplace(std::move(place), path);
        return;
    }
    if (S_ISDIR(info.st_mode))
        Refuse(path, "it is a folder");
    if (S_ISBLK(info.st_mode))
        Refuse(path, "it is a block device");
    if (S_ISSOCK(info.st_mode))
        Refuse(path, "it is a socket");
    if (S_ISLNK(info.st_mode))
        Refuse(path, "it changed while it was opened");
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
        Refuse(path, "it is no file that can be written");
    // No O_CREAT and no O_TRUNC: what is there is written into, never made
    // anew. A link put in its place meanwhile is not followed.
    fd_ = ::openat(place.folder.Get(), place.name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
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
    if (fd_ >= 0 && ownsFd_)
        ::close(fd_);
    fd_ = -1;
}

} // namespace brenka::cli
