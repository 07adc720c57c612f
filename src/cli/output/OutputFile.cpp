#include "cli/output/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace brenka::cli {

OutputError::OutputError(int errorNumber)
    : Exception(std::string("Cannot write the output: ") + std::strerror(errorNumber) + ".")
{
}

OutputFile::OutputFile(int fd) : fd_(fd), stream_(this)
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    // The stream passes on the error that a write raises, unchanged.
    stream_.exceptions(std::ios::badbit);
}

void OutputFile::Drain()
{
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            failed_ = true;
            setp(buffer_.data(), buffer_.data() + buffer_.size());
            throw OutputError(error);
        }
        next += n;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputFile::int_type OutputFile::overflow(int_type c)
{
    Drain();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int OutputFile::sync()
{
    Drain();
    return 0;
}

void OutputFile::Finish()
{
    if (failed_)
        return;
    stream_.flush();
    // Some file systems report a failed write only when the file is closed.
    // A copy of the descriptor is closed, so that its number stays taken.
    const int copy = ::dup(fd_);
    if (copy < 0 || (::close(copy) != 0 && errno != EINTR)) {
        failed_ = true;
        throw OutputError(errno);
    }
}

} // namespace brenka::cli
