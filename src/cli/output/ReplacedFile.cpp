#include "cli/output/ReplacedFile.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Errors.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

// Names tried for the new file before giving up.
constexpr int kNameTries = 100;

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw Exception("Cannot write " + ShownName(path) + ": " + std::strerror(error) + ".");
}

// Six letters or digits, as mkstemp would pick.
std::string RandomSuffix()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(random)];
    return suffix;
}

// The old file's owner, group and permissions, passed to the new one: root
// replacing another user's file leaves it that user's, and a file shared
// with a group stays shared. A new file's permissions follow the umask.
void KeepOwnerAndMode(int fd, const PathEnd& place, const std::string& path)
{
    struct stat old {};
    mode_t mode = 0;
    if (::fstatat(place.folder.Get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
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

ReplacedFile::ReplacedFile(PathEnd place, std::string path) : place_(std::move(place)), path_(std::move(path))
{
    // A name the collectors and globs that read the folder pass over: hidden,
    // and not ending as the file does.
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string name = "." + place_.name + "." + RandomSuffix();
        fd_ = ::openat(place_.folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST)
            Fail(path_, errno);
    }
    Fail(path_, EEXIST);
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
        ::unlinkat(place_.folder.Get(), temporary_.c_str(), 0);
    temporary_.clear();
}

void ReplacedFile::Commit()
{
    KeepOwnerAndMode(fd_, place_, path_);
    if (::fsync(fd_) != 0)
        Fail(path_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(path_, errno);
    if (::renameat(place_.folder.Get(), temporary_.c_str(), place_.folder.Get(), place_.name.c_str()) != 0)
        Fail(path_, errno);
    committed_ = true;
    // The rename lasts once the folder is on disk too; a folder that cannot
    // be synced (some file systems refuse it) still holds the whole file.
    const int folder = ::openat(place_.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace brenka::cli
