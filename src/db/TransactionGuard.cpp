#include "db/TransactionGuard.h"

#include "db/Transaction.h"

namespace brenka {

TransactionGuard::TransactionGuard(Transaction& transaction, TransactionOptions options) : transaction_(transaction)
{
    transaction_.StartTransaction(options);
}

TransactionGuard::~TransactionGuard()
{
    if (!transaction_.Active())
        return;
    try {
        transaction_.Rollback();
    } catch (...) { // see the declaration: never replaces the error in flight
    }
}

void TransactionGuard::Commit()
{
    transaction_.Commit();
}

} // namespace brenka
