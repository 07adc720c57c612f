#pragma once
// One adjusting run at a time per database on this machine, for one user:
// an advisory lock (flock) on a file named after the database's identity, in
// a folder that only the running user may enter (root's /run/brenka, another
// user's runtime folder). The kernel lets go of it when the process that
// holds it ends, however it ends; a holder that ends in order removes the
// file. Runs that only report never take it.
//
// No other user can open the file, so none can hold it. What lies at the
// file's place all the same (a file of another user, a link, a FIFO, a
// folder), or a folder that is not the user's alone, is passed by: the run
// goes on without the lock, as the raise itself is exact (the step is
// computed in the statement) and a second adjuster only loses the turn.

#include <functional>
#include <string>

#include "db/Errors.h"

namespace brenka {

// Another run holds the lock and the wait for it was given up.
class DatabaseBusy : public Exception {
public:
    // `holder` says who holds it ("brenka-cli, process 1234, user root").
    explicit DatabaseBusy(const std::string& holder);
};

class AdjusterLock {
public:
    // Told, while another run holds the lock, who holds it; whether to go on
    // waiting.
    using KeepWaiting = std::function<bool(const std::string& holder)>;
    // Told why the lock is passed by, when it is.
    using PassedBy = std::function<void(const std::string& reason)>;

    // Takes the lock of the database `identity`. While a run of this user
    // or root holds it, asks keepWaiting every 100 ms and raises
    // DatabaseBusy once it says no. Where the lock cannot be trusted, tells
    // passedBy and holds nothing. Raises Exception when the lock file
    // cannot be made or opened for another cause.
    AdjusterLock(const std::string& identity, const KeepWaiting& keepWaiting, const PassedBy& passedBy = {});
    // Removes the lock file and lets go of the lock.
    ~AdjusterLock();
    AdjusterLock(const AdjusterLock&) = delete;
    AdjusterLock& operator=(const AdjusterLock&) = delete;

    // Whether the lock is held (not passed by).
    bool Held() const noexcept { return fd_ >= 0; }

    // Where the lock file of `identity` lies.
    static std::string LockFilePath(const std::string& identity);
    // The folder of this user's lock files: root's /run/brenka; another
    // user's $XDG_RUNTIME_DIR or /run/user/UID when it is theirs alone; else
    // (and for root on a system without /run) /tmp/brenka-UID.
    static std::string LockFolder();

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace brenka
