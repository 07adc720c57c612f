#pragma once
// Runs one database operation in a transaction of its own: started first,
// committed at the end, rolled back on any error, which is then raised again
// unchanged. An operation that changes nothing runs read-only, which the
// server starts and ends more cheaply.

#include <exception>
#include <utility>

#include "db/Transaction.h"

namespace brenka {

enum class Access { ReadOnly, ReadWrite };

template <typename Operation> void InTransaction(Transaction& transaction, Access access, Operation&& operation)
{
    transaction.ReadOnly = access == Access::ReadOnly;
    // A failed start leaves nothing to roll back.
    transaction.StartTransaction();
    try {
        std::forward<Operation>(operation)();
        transaction.Commit();
    } catch (...) {
        // The error that ended the operation is the one to report: a failing
        // rollback (a lost connection, say) must not replace it.
        try {
            if (transaction.Active())
                transaction.Rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace brenka
