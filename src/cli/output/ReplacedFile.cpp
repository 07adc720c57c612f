#include "cli/output/ReplacedFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Errors.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

std::string Folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw Exception("Cannot write " + ShownName(path) + ": " + std::strerror(error) + ".");
}

// The old file's owner, group and permissions, passed to the new one: root
// replacing another user's file leaves it that user's, and a file shared
// with a group stays shared. A new file's permissions follow the umask.
void KeepOwnerAndMode(int fd, const std::string& path)
{
    struct stat old {};
    mode_t mode = 0;
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        struct stat made {};
        if (::fstat(fd, &made) != 0)
            Fail(path, errno);
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            // Only root may give a file away; any user may pass it to a
            // group of theirs. A user who is not in the old group keeps
            // their own, as the system leaves no other way.
            const bool root = ::geteuid() == 0;
            if (::fchown(fd, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0 && root)
                Fail(path, errno);
        }
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, mode) != 0)
        Fail(path, errno);
}

} // namespace

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path))
{
    // A name the collectors and globs that read the folder pass over: hidden,
    // and not ending as the file does.
    temporary_ = Folder(path_) + "/." + BaseName(path_) + ".XXXXXX";
    std::vector<char> name(temporary_.begin(), temporary_.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        Fail(path_, errno);
    temporary_.assign(name.data());
}

ReplacedFile::~ReplacedFile()
{
    if (!committed_)
        Discard();
}

void ReplacedFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty() && !committed_)
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

void ReplacedFile::Commit()
{
    KeepOwnerAndMode(fd_, path_);
    if (::fsync(fd_) != 0)
        Fail(path_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(path_, errno);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0)
        Fail(path_, errno);
    committed_ = true;
    // The rename lasts once the folder is on disk too; a folder that cannot
    // be synced (some file systems refuse it) still holds the whole file.
    const int folder = ::open(Folder(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace brenka::cli
