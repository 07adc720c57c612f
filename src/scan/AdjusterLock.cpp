#include "scan/AdjusterLock.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenka {

namespace {

constexpr std::chrono::milliseconds kPoll{100};

// Every user may read the file, so that the runs of different users take
// turns on one database: a shared lock needs only read access.
constexpr mode_t kLockFileMode = 0644;

std::string SystemError(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error) + ".";
}

bool IsUsableFolder(const char* path)
{
    struct stat info {};
    return path && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(path, W_OK | X_OK) == 0;
}

// The system's folder for lock files, which every user shares; else the
// temporary folder.
std::string LockFolder()
{
    if (IsUsableFolder("/run/lock"))
        return "/run/lock";
    if (const char* tmp = std::getenv("TMPDIR"); IsUsableFolder(tmp))
        return tmp;
    return "/tmp";
}

// FNV-1a: a stable name for any identity. Two identities that met on one
// name would only take turns needlessly.
std::uint64_t NameHash(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Opens the lock file, creating it when it is not there. A symbolic link in
// its place is refused, never followed, and only a regular file is taken.
// An existing file is opened without O_CREAT: in a shared folder with the
// sticky bit the system may refuse O_CREAT on another user's file.
int OpenLockFile(const std::string& path)
{
    constexpr int kOpen = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), kOpen);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), kOpen | O_CREAT | O_EXCL, kLockFileMode);
            if (fd < 0 && errno == EEXIST)
                continue; // made meanwhile by another run: open that one
            if (fd >= 0 && ::fchmod(fd, kLockFileMode) != 0) {
                const int error = errno;
                ::close(fd);
                throw Exception(SystemError("Cannot open the lock file", path, error));
            }
        }
        if (fd < 0)
            throw Exception(SystemError("Cannot open the lock file", path, errno));
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            throw Exception("Cannot use the lock file " + path + ": it is not a regular file.");
        }
        return fd;
    }
    throw Exception("Cannot open the lock file " + path + ": it keeps disappearing.");
}

// Whether fd is still the file that path names: a holder that finished
// removes it, and a run that waited on that file then takes the one made
// after it instead.
bool StillNamed(int fd, const std::string& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

std::string AdjusterLock::LockFilePath(const std::string& identity)
{
    char name[64];
    std::snprintf(name, sizeof name, "/brenka-adjust-%016llx.lock",
                  static_cast<unsigned long long>(NameHash(identity)));
    return LockFolder() + name;
}

AdjusterLock::AdjusterLock(const std::string& identity, const KeepWaiting& keepWaiting) : path_(LockFilePath(identity))
{
    // Closed on every way out but success, also when keepWaiting raises.
    struct Descriptor {
        int fd = -1;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } file;
    for (;;) {
        if (file.fd < 0)
            file.fd = OpenLockFile(path_);
        if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillNamed(file.fd, path_))
                break;
            ::close(std::exchange(file.fd, -1));
            continue;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            throw Exception(SystemError("Cannot lock", path_, error));
        if (!keepWaiting || !keepWaiting())
            throw DatabaseBusy();
        std::this_thread::sleep_for(kPoll);
    }
    fd_ = std::exchange(file.fd, -1);
}

AdjusterLock::~AdjusterLock()
{
    // Removed while still held, so that no file is left behind; a run
    // waiting on it finds it gone and makes a new one. In a shared folder
    // only its maker may remove it: another user's stays, empty.
    ::unlink(path_.c_str());
    // Closing the last descriptor of the file lets go of the lock.
    ::close(fd_);
}

} // namespace brenka
