#include "scan/AdjusterLock.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "scan/LocalUser.h"
#include "scan/NameText.h"

namespace brenka {

namespace {

constexpr std::chrono::milliseconds kPoll{100};

// Only this user (and root) ever opens the file: the folder is this user's
// alone.
constexpr mode_t kLockFileMode = 0600;
constexpr mode_t kLockFolderMode = 0700;
// Root's folder, made on first use.
constexpr const char* kRootFolder = "/run/brenka";

std::string SystemError(const std::string& what, const std::string& path, int error)
{
    return what + " " + ShownName(path) + ": " + std::strerror(error) + ".";
}

// Why the folder at `path` is not this user's alone; empty when it is: a
// real folder (no link), owned by this user, that no one else may write.
std::string FolderDistrust(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return SystemError("cannot use the lock folder", path, errno);
    if (!S_ISDIR(info.st_mode))
        return "the lock folder " + ShownName(path) + " is no folder";
    if (info.st_uid != ::geteuid())
        return "the lock folder " + ShownName(path) + " belongs to user " + LocalUserName(info.st_uid);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "others may write in the lock folder " + ShownName(path);
    return {};
}

// Whether `path` is set and a folder of this user's alone.
bool IsPrivateFolder(const char* path)
{
    return path && path[0] == '/' && FolderDistrust(path).empty();
}

// Makes the folder `path` (mode 0700) when it is not there yet.
void MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), kLockFolderMode) != 0 && errno != EEXIST)
        throw Exception(SystemError("Cannot make the lock folder", path, errno));
}

} // namespace

std::string AdjusterLock::LockFolder()
{
    const uid_t uid = ::geteuid();
    // Root's under /run, which only root may write; a system without /run
    // gets the temporary folder's form below.
    struct stat run {};
    if (uid == 0 && ::lstat("/run", &run) == 0 && S_ISDIR(run.st_mode))
        return kRootFolder;
    // The user's runtime folder, which the system makes for each user with
    // mode 0700; else a folder of the user's own in the temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsPrivateFolder(runtime))
        return runtime;
    const std::string userRuntime = "/run/user/" + std::to_string(uid);
    if (IsPrivateFolder(userRuntime.c_str()))
        return userRuntime;
    return "/tmp/brenka-" + std::to_string(uid);
}

namespace {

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

// Whether a file or a process of the user `uid` may make this run wait:
// this user's own, and root's.
bool Trusted(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

std::string KindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "no regular file";
}

// Why what lies at path cannot be trusted as a lock file; empty when it can.
std::string Distrust(const std::string& path, const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return "the lock file " + ShownName(path) + " is " + KindOf(info.st_mode);
    if (!Trusted(info.st_uid))
        return "the lock file " + ShownName(path) + " belongs to user " + LocalUserName(info.st_uid);
    return {};
}

struct OpenedLockFile {
    int fd = -1;
    // Why it is passed by, when fd is -1.
    std::string distrust;
};

// Opens the lock file, creating it when it is not there. A symbolic link in
// its place is never followed; what is not a regular file of this user or
// root is passed by (none should be there: the folder is the user's alone).
// An existing file is opened without O_CREAT, which a folder with the sticky
// bit may refuse on another user's file. O_NONBLOCK: a FIFO in its place does
// not stall the open.
OpenedLockFile OpenLockFile(const std::string& path)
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
        struct stat info {};
        if (fd < 0) {
            // A link (ELOOP), a socket (ENXIO), another user's file that
            // this one may not read (EACCES): told apart by what is there.
            const int error = errno;
            if (::lstat(path.c_str(), &info) == 0) {
                if (std::string distrust = Distrust(path, info); !distrust.empty())
                    return {-1, std::move(distrust)};
                if (error == ENOENT)
                    continue;
            }
            throw Exception(SystemError("Cannot open the lock file", path, error));
        }
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            throw Exception(SystemError("Cannot open the lock file", path, error));
        }
        if (std::string distrust = Distrust(path, info); !distrust.empty()) {
            ::close(fd);
            return {-1, std::move(distrust)};
        }
        return {fd, {}};
    }
    throw Exception("Cannot open the lock file " + ShownName(path) + ": it keeps disappearing.");
}

struct Holder {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string program;
};

// The process that holds the flock on fd's file, as the kernel lists it in
// /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's
// line has "->" after the number), with its effective user and program.
std::optional<Holder> LockHolder(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return std::nullopt;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, type, mode, access, pid, device;
        fields >> number >> type;
        if (type != "FLOCK" || !(fields >> mode >> access >> pid >> device))
            continue;
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &deviceMajor, &deviceMinor, &inode) != 3 ||
            deviceMajor != major(file.st_dev) || deviceMinor != minor(file.st_dev) || inode != file.st_ino)
            continue;
        Holder holder;
        holder.pid = static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
        if (holder.pid <= 0)
            return std::nullopt;
        const std::string proc = "/proc/" + std::to_string(holder.pid);
        std::ifstream(proc + "/comm") >> holder.program;
        // The status file tells the effective user whether or not the
        // process lets itself be inspected (its /proc folder is root's then).
        std::ifstream status(proc + "/status");
        bool found = false;
        while (std::getline(status, line)) {
            if (line.rfind("Uid:", 0) == 0) {
                std::istringstream ids(line.substr(4));
                unsigned long real = 0, effective = 0;
                found = static_cast<bool>(ids >> real >> effective);
                holder.uid = static_cast<uid_t>(effective);
                break;
            }
        }
        if (!found)
            return std::nullopt;
        return holder;
    }
    return std::nullopt;
}

std::string HolderText(const Holder& holder)
{
    return (holder.program.empty() ? std::string("a process") : ShownName(holder.program)) + ", process " +
           std::to_string(holder.pid) + ", user " + LocalUserName(holder.uid);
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

DatabaseBusy::DatabaseBusy(const std::string& holder)
    : Exception("Another adjusting run holds this database: " + holder + ".")
{
}

AdjusterLock::AdjusterLock(const std::string& identity, const KeepWaiting& keepWaiting, const PassedBy& passedBy)
    : path_(LockFilePath(identity))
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
    const auto passBy = [&](const std::string& reason) {
        if (passedBy)
            passedBy(reason);
    };
    // The folder is this user's alone, so that no other user can open the
    // file, let alone hold it; one that is not is passed by as a whole.
    const std::string folder = LockFolder();
    MakeFolder(folder);
    if (std::string distrust = FolderDistrust(folder); !distrust.empty()) {
        passBy(distrust);
        return;
    }
    // Tries in a row that found the lock taken but no holder: it may have
    // let go in between.
    int unnamedHolder = 0;
    for (;;) {
        if (file.fd < 0) {
            OpenedLockFile opened = OpenLockFile(path_);
            if (opened.fd < 0) {
                passBy(opened.distrust);
                return;
            }
            file.fd = opened.fd;
        }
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
        // A holder that ended removed the file; whoever took the lock of
        // the removed file since holds nothing that counts.
        if (!StillNamed(file.fd, path_)) {
            ::close(std::exchange(file.fd, -1));
            continue;
        }
        const std::optional<Holder> holder = LockHolder(file.fd);
        if (!holder && ++unnamedHolder < 3) {
            std::this_thread::sleep_for(kPoll);
            continue;
        }
        if (!holder || !Trusted(holder->uid)) {
            passBy(holder ? "the lock file " + ShownName(path_) + " is held by " + HolderText(*holder)
                          : "the holder of the lock file " + ShownName(path_) + " cannot be found");
            return;
        }
        unnamedHolder = 0;
        const std::string holderText = HolderText(*holder);
        if (!keepWaiting || !keepWaiting(holderText))
            throw DatabaseBusy(holderText);
        std::this_thread::sleep_for(kPoll);
    }
    fd_ = std::exchange(file.fd, -1);
}

AdjusterLock::~AdjusterLock()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so that no file is left behind; a run
    // waiting on it finds it gone and makes a new one.
    ::unlink(path_.c_str());
    // Closing the last descriptor of the file lets go of the lock.
    ::close(fd_);
}

} // namespace brenka
