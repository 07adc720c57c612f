#pragma once
// A file that is replaced whole or not at all: written as a new file in the
// same folder and renamed over the old one only once it is complete, so
// that a reader (a monitoring agent, a script) never sees half of it, and a
// run that fails leaves the old content in place. Every step goes through
// the folder's descriptor, so that the folder is the one resolved.

#include <string>

#include "cli/output/TrustedPath.h"

namespace brenka::cli {

class ReplacedFile {
public:
    // Makes the new file beside `place`'s name in its folder; `path` is the
    // name shown in messages. Raises Exception when it cannot.
    ReplacedFile(PathEnd place, std::string path);
    // Removes the new file unless it was committed.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Where the content is written.
    int Descriptor() const noexcept { return fd_; }

    // Makes the content lasting and puts it in place of the old file, with
    // the old file's permissions, owner and group (a new one's follow the
    // umask and the running user). Raises Exception; the old file is then
    // unchanged.
    void Commit();
    // Removes the new file now; for a program that ends without unwinding.
    void Discard() noexcept;

private:
    PathEnd place_;
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace brenka::cli
