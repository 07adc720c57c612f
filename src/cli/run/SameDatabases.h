#pragma once
// The databases of one brenka-cli run that are one and the same, told apart
// by what the server says each one is, not by how it was typed: a database
// given twice, or under two names (a symbolic link, the network and the bare
// form, an alias), is scanned once, by its first mention. That holds whatever
// the jobs: an identified database waits until every database given before
// it is identified or has ended, and those always start first.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/Errors.h"

namespace brenka::cli {

// The database is one given before it: `first` is that one's index.
class SameDatabase : public Exception {
public:
    explicit SameDatabase(std::size_t first) : Exception("The same database as one given before."), first_(first) {}
    std::size_t First() const noexcept { return first_; }

private:
    std::size_t first_;
};

class SameDatabases {
public:
    explicit SameDatabases(std::size_t count);

    // Records what the server says database `index` is, waits for every
    // database before it, and raises SameDatabase when one of them is the
    // same; an empty identity, which proves nothing, is the same as none. Raises RunInterrupted when the run is
    // interrupted meanwhile.
    void Identify(std::size_t index, const std::string& identity);
    // The database's run ended, whether it was identified or not.
    void Ended(std::size_t index);
    // Ends every wait, for good.
    void Interrupt();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<std::string>> identities_;
    std::vector<bool> settled_;
    bool interrupted_ = false;
};

} // namespace brenka::cli
