#pragma once
// A path for writing, resolved one component at a time from the descriptor
// of the folder already reached (openat with O_NOFOLLOW), so that nothing
// swapped in along the way between the check and the write is followed. A
// symbolic link anywhere on the path is followed only when this user or root
// owns it: a folder link that another user plants in /tmp never leads root's
// output elsewhere, whatever the kernel's own link protection says.

#include <string>

namespace brenka::cli {

// An open descriptor, closed with the object.
class FolderDescriptor {
public:
    FolderDescriptor() = default;
    explicit FolderDescriptor(int fd) noexcept : fd_(fd) {}
    ~FolderDescriptor();
    FolderDescriptor(FolderDescriptor&& other) noexcept;
    FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    int Get() const noexcept { return fd_; }

private:
    int fd_ = -1;
};

// Where a path ends: the folder it leads to (an O_PATH descriptor) and the
// name in it, which is no symbolic link when it is there at all.
struct PathEnd {
    FolderDescriptor folder;
    std::string name;
};

// Resolves `path`, following the trusted links on it. Raises Exception
// ("Cannot write PATH: ...") for another user's link, a link to nothing at
// its end, a missing folder, too many links, or a path that ends in a
// folder's name ("it is a folder").
PathEnd ResolveTrustedPath(const std::string& path);

} // namespace brenka::cli
