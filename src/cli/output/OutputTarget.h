#pragma once
// Where --output FILE writes, as the shell's ">" would, but without ever
// leaving half a file or harming what FILE names:
// - a regular file (or none yet) is replaced whole (ReplacedFile);
// - a character device (/dev/null, a terminal) or a FIFO is written straight
//   into, with no new file and no rename; a FIFO without a reader waits for
//   one, as ">" does;
// - a symbolic link anywhere on the path is followed only when this user or
//   root owns it (one another user plants in /tmp never leads root's run
//   anywhere); the file it names is then treated so, and a link to nothing
//   is refused (TrustedPath);
// - the program's own standard output, by any name (/dev/stdout), is
//   written as it is: a pipe, a terminal, a file opened for appending;
// - a block device, a socket and a folder are refused.

#include <optional>
#include <string>

#include "cli/output/ReplacedFile.h"

namespace brenka::cli {

class OutputTarget {
public:
    // Opens what `path` names for writing. Raises Exception, naming the
    // path, when it is refused or cannot be opened.
    explicit OutputTarget(const std::string& path);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Where the content is written.
    int Descriptor() const noexcept;
    // The output is complete: a replaced file takes its place. Raises
    // Exception.
    void Commit();
    // Leaves the place as it was, where it can be: a file to replace keeps
    // its old content; what was written into a device or FIFO stays written.
    void Discard() noexcept;

private:
    std::optional<ReplacedFile> replaced_;
    // A device or FIFO, written in place; or standard output, not closed.
    int fd_ = -1;
    bool ownsFd_ = true;
};

} // namespace brenka::cli
