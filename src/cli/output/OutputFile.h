#pragma once
// The program's standard output, written through a stream whose every write
// is checked: the first one that fails raises OutputError, out of the stream
// operation that caused it, so that whatever was to follow it does not
// happen (a generator is not set when its row could not be reported).

#include <array>
#include <ostream>
#include <streambuf>

#include "db/Errors.h"

namespace brenka::cli {

// "Cannot write the output: <reason>."
class OutputError : public Exception {
public:
    explicit OutputError(int errorNumber);
};

class OutputFile : private std::streambuf {
public:
    explicit OutputFile(int fd);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& Stream() noexcept { return stream_; }
    // True once a write has failed; the stream then writes nothing more.
    bool Failed() const noexcept { return failed_; }
    // Flushes the stream and makes the file system report what it has kept
    // back, as closing the file does. Raises OutputError; does nothing once a
    // write has failed.
    void Finish();

private:
    int_type overflow(int_type c) override;
    int sync() override;
    // Writes out what the buffer holds. Raises OutputError.
    void Drain();

    int fd_;
    bool failed_ = false;
    std::array<char, 4096> buffer_{};
    std::ostream stream_;
};

} // namespace brenka::cli
