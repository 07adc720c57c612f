#pragma once
// Internal to the database layer: what a Transaction holds while active.

#include "db/FbApi.h"
#include "db/Transaction.h"

namespace brenka {

struct Transaction::Impl {
    Firebird::ITransaction* transaction = nullptr;
    // Raises ClientError when the transaction is not active.
    Firebird::ITransaction* Started() const;
};

} // namespace brenka
