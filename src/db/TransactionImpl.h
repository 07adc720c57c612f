#pragma once
// Internal to the database layer: what a Transaction holds while active.

#include "db/FbHandles.h"
#include "db/Transaction.h"

namespace brenka {

struct Transaction::Impl {
    fb::Owned<Firebird::ITransaction> transaction;
    // Raises ClientError when the transaction is not active.
    Firebird::ITransaction* Started() const;
};

// The one way into a Transaction's handle, for the rest of the layer.
struct TransactionAccess {
    static Transaction::Impl& Of(const Transaction& transaction) { return *transaction.impl_; }
};

} // namespace brenka
