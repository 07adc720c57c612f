#pragma once
// Runs one database operation in a transaction of its own: started first,
// committed at the end, rolled back on any error, which is then raised again
// unchanged.

#include <exception>
#include <utility>

#include "db/Transaction.h"

namespace brenka {

template <typename Operation>
void InTransaction(Transaction& transaction, Operation&& operation)
{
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
