#pragma once
// Runs one database operation in a transaction of its own: started first,
// committed at the end, rolled back on any error, which is then raised again
// unchanged. An operation that changes nothing runs read-only, which the
// server starts and ends more cheaply.

#include <utility>

#include "db/TransactionGuard.h"

namespace brenka {

class Transaction;

enum class Access { ReadOnly, ReadWrite };

template <typename Operation> void InTransaction(Transaction& transaction, Access access, Operation&& operation)
{
    TransactionGuard guard(transaction, {.readOnly = access == Access::ReadOnly});
    std::forward<Operation>(operation)();
    guard.Commit();
}

} // namespace brenka
