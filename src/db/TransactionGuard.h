#pragma once
// One unit of work in a transaction of its own: the guard starts the
// transaction when constructed and rolls it back when destroyed, unless
// Commit ended it first. Whatever leaves the scope early (an error, a
// return) so leaves nothing half done behind.

#include "db/Transaction.h"

namespace brenka {

class TransactionGuard {
public:
    // Starts the transaction with the options; a failed start is raised
    // and leaves nothing to roll back.
    explicit TransactionGuard(Transaction& transaction, TransactionOptions options = {});
    // Rolls back a transaction still active. A rollback that fails here is
    // not raised: the error that is unwinding the scope, if any, is the one
    // to report, and a lost connection leaves nothing to undo.
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Commits; a failed commit is raised and the destructor rolls back.
    void Commit();

private:
    Transaction& transaction_;
};

} // namespace brenka
