#pragma once
// An explicit transaction on a connection: nothing starts or ends by itself.

#include <memory>

namespace brenka {

class Connection;

// How a transaction runs. Read-only: costs the server less to start and end,
// and refuses every change. Read committed: every statement sees the newest
// committed data; otherwise the transaction works on a snapshot taken at its
// start. Either way it never waits on a lock: a conflict fails at once
// instead of holding the user's thread.
struct TransactionOptions {
    bool readOnly = false;
    bool readCommitted = true;
};

class Transaction {
public:
    explicit Transaction(Connection& connection);
    // A transaction still active here is rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& GetConnection() const noexcept { return connection_; }
    bool Active() const noexcept;

    // Raises ClientError when already active or when the connection is closed.
    void StartTransaction(TransactionOptions options = {});
    // Raise ClientError when not active. A failed commit leaves the
    // transaction active, to be rolled back; a failed rollback ends it.
    void Commit();
    void Rollback();

private:
    struct Impl;
    friend struct TransactionAccess;
    Connection& connection_;
    std::unique_ptr<Impl> impl_;
};

} // namespace brenka
