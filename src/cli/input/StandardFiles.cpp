/*
 * Puts /dev/null on each closed descriptor among 0, 1 and 2, in ascending order, so that no later
 * open lands on a standard stream's number. The result records whether standard output was one of
 * them.
 */
#include "cli/input/StandardFiles.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "db/Errors.h"

namespace brenka::cli {

namespace {

bool IsClosed(int fd)
{
    // F_GETFD fails with EBADF only for a descriptor that is not open.
    return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

} // namespace

StandardFiles OpenStandardFiles()
{
    StandardFiles files;
    for (int fd = 0; fd <= 2; ++fd) {
        if (!IsClosed(fd))
            continue;
        if (fd == 1)
            files.outputWasClosed = true;
        // The lowest free number is taken, which is fd: those below are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0)
            throw Exception(std::string("Cannot open /dev/null: ") + std::strerror(errno));
        // Any other number means the lowest-free rule did not hold, so the opened file is closed
        // and the run stops.
        if (opened != fd) {
            ::close(opened);
            throw Exception("Cannot open /dev/null in place of a closed standard stream.");
        }
    }
    return files;
}

} // namespace brenka::cli
