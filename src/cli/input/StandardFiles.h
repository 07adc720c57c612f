#pragma once
// The standard input, output and error of the process, made safe to use
// before anything else opens a file or a socket.

namespace brenka::cli {

struct StandardFiles {
    bool outputWasClosed = false;
};

// Opens /dev/null on each of file descriptors 0, 1 and 2 that is closed, so
// that no file or connection opened later takes its number and receives what
// is meant for the standard streams. Raises Exception when that fails.
StandardFiles OpenStandardFiles();

} // namespace brenka::cli
