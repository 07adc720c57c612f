/*
 * Detects databases that are the same one, by the identities the server gives, across the jobs of
 * a run. Each index is settled once Identify or Ended reports it. Identify then waits until every
 * lower index is settled, and compares only with those. All three calls share one mutex and one
 * condition variable, and each wakes every waiter. Interrupt releases every wait for good.
 */
#include "cli/run/SameDatabases.h"

#include <algorithm>

#include "cli/run/Interruption.h"

namespace brenka::cli {

SameDatabases::SameDatabases(std::size_t count) : identities_(count), settled_(count, false) {}

void SameDatabases::Identify(std::size_t index, const std::string& identity)
{
    std::unique_lock lock(mutex_);
    // at() throws for an index past the count given to the constructor, before anything is marked
    // settled; Ended never sets an identity, so that slot stays empty and matches no string.
    identities_.at(index) = identity;
    settled_[index] = true;
    // Later databases may be waiting on this index, so they are woken even when this identity
    // turns out to be empty.
    changed_.notify_all();
    // An empty identity proves nothing: that database is like no other.
    if (identity.empty())
        return;
    changed_.wait(lock, [&] {
        // Only lower indexes count: for index 2, it waits for settled_[0] and settled_[1] and
        // ignores every later slot.
        return interrupted_ || std::all_of(settled_.begin(), settled_.begin() + static_cast<std::ptrdiff_t>(index),
                                           [](bool settled) { return settled; });
    });
    if (interrupted_)
        throw RunInterrupted();
    // The scan starts at 0, so when several earlier databases match, the lowest index is reported.
    for (std::size_t first = 0; first < index; ++first)
        if (identities_[first] == identity)
            throw SameDatabase(first);
}

void SameDatabases::Ended(std::size_t index)
{
    const std::lock_guard lock(mutex_);
    settled_.at(index) = true;
    changed_.notify_all();
}

void SameDatabases::Interrupt()
{
    const std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
}

} // namespace brenka::cli
