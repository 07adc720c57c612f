#pragma once
// One adjusting run at a time per database on this machine: an advisory lock
// (flock) on a file named after the database's identity, in the system's
// folder for lock files. The kernel lets go of it when the process that holds
// it ends, however it ends; a holder that ends in order removes the file.
// Runs that only report never take it.

#include <functional>
#include <string>

#include "db/Errors.h"

namespace brenka {

// Another run holds the lock and the wait for it was given up.
class DatabaseBusy : public Exception {
public:
    DatabaseBusy() : Exception("Another adjusting run holds this database.") {}
};

class AdjusterLock {
public:
    // Told, while another run holds the lock, whether to go on waiting.
    using KeepWaiting = std::function<bool()>;

    // Takes the lock of the database `identity`. While another run holds
    // it, asks keepWaiting every 100 ms and raises DatabaseBusy once it says
    // no. Raises Exception when the lock file cannot be opened.
    AdjusterLock(const std::string& identity, const KeepWaiting& keepWaiting);
    // Removes the lock file and lets go of the lock.
    ~AdjusterLock();
    AdjusterLock(const AdjusterLock&) = delete;
    AdjusterLock& operator=(const AdjusterLock&) = delete;

    // Where the lock file of `identity` lies.
    static std::string LockFilePath(const std::string& identity);

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace brenka
