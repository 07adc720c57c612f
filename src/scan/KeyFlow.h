#pragma once
// What NEW.<key> holds when a trigger's code ends, on an insert: followed
// path by path over the code the reader gave (db/TriggerCode.h), with what
// each path knows of the key the insert gave (whether it was NULL or 0),
// what the key and each local variable hold, and which way each condition
// on them went.

#include <cstddef>
#include <string>
#include <vector>

#include "db/TriggerCode.h"

namespace brenka {

struct KeyFlow {
    // The generator calls whose value the key holds on some path.
    std::vector<std::size_t> heldUses;
    // Some path leaves the key as the insert gave it, without having found
    // it given (not NULL): the generator is not sure to feed it.
    bool givenMaybeNull = false;
    // Some path keeps a key the insert gave (not NULL): what an earlier
    // trigger gives it stays.
    bool keepsGiven = false;
    // Some path holds NULL or a value of no generator call.
    bool otherValue = false;
    // Too many paths, or a LEAVE the reader could not place: nothing sure.
    bool tooComplex = false;

    // The trigger leaves the key as given, on every path.
    bool KeepsKey() const { return heldUses.empty() && !otherValue && !tooComplex; }
};

KeyFlow FollowKey(const TriggerCode& code, const std::string& key);

} // namespace brenka
