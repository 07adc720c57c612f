#pragma once
// An explicit transaction on a connection: nothing starts or ends by itself.

#include <memory>

namespace brenka {

class Connection;

class Transaction {
public:
    explicit Transaction(Connection& connection);
    // A transaction still active here is rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Taken by the next StartTransaction: a read-only transaction costs the
    // server less to start and end, and refuses every change.
    bool ReadOnly = false;

    Connection& GetConnection() const noexcept { return connection_; }
    bool Active() const noexcept;

    // Raises ClientError when already active or when the connection is closed.
    void StartTransaction();
    // Raise ClientError when not active.
    void Commit();
    void Rollback();

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    Connection& connection_;
    std::unique_ptr<Impl> impl_;
};

} // namespace brenka
