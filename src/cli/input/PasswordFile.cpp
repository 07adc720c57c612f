#include "cli/input/PasswordFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Errors.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

class PasswordFileDescriptor {
public:
    explicit PasswordFileDescriptor(int fd) noexcept : fd_(fd) {}
    ~PasswordFileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PasswordFileDescriptor(const PasswordFileDescriptor&) = delete;
    PasswordFileDescriptor& operator=(const PasswordFileDescriptor&) = delete;
    int Get() const noexcept { return fd_; }

private:
    int fd_;
};

std::string NamedPasswordFile(const std::string& path)
{
    return "the password file " + ShownName(path);
}

[[noreturn]] void RefusePasswordFile(const std::string& path, const std::string& why)
{
    throw Exception("Cannot use " + NamedPasswordFile(path) + ": " + why);
}

std::string ModeInOctal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Regular files and pipes (a shell's <(command)); a folder or a device is
// no password file.
void CheckPasswordFileKind(const std::string& path, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        RefusePasswordFile(path, "it is not a file.");
    if ((status.st_mode & (S_IROTH | S_IWOTH)) != 0)
        RefusePasswordFile(path, "other users can read or write it (mode " + ModeInOctal(status.st_mode) +
                                     "); make it readable by its owner alone, for example chmod 0600.");
}

} // namespace

SecretText ReadPasswordFile(const std::string& path)
{
    const PasswordFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        RefusePasswordFile(path, std::string(std::strerror(errno)) + ".");
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        RefusePasswordFile(path, std::string(std::strerror(errno)) + ".");
    CheckPasswordFileKind(path, status);
    // Opened without waiting for a writer; reads wait from here on.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        RefusePasswordFile(path, std::string(std::strerror(errno)) + ".");

    // Byte by byte up to the first line end, so that nothing past it is
    // read and no buffer holds more of the password than the SecretText.
    SecretText password;
    bool lineEnded = false;
    bool anything = false;
    while (!lineEnded) {
        char byte = 0;
        const ssize_t got = ::read(file.Get(), &byte, 1);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RefusePasswordFile(path, std::string(std::strerror(errno)) + ".");
        }
        if (got == 0)
            break;
        anything = true;
        if (byte == '\n')
            lineEnded = true;
        else
            password.Append(std::string_view(&byte, 1));
        byte = 0;
    }
    if (!anything)
        RefusePasswordFile(path, "it is empty.");
    return password;
}

} // namespace brenka::cli
