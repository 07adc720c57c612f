#include "db/Transaction.h"

#include "db/ConnectionImpl.h"
#include "db/Errors.h"
#include "db/TransactionImpl.h"

#include <ibase.h>

namespace brenka {

using namespace Firebird;

Firebird::ITransaction* Transaction::Impl::Started() const
{
    if (!transaction)
        throw ClientError("The transaction is not active");
    return transaction;
}

Transaction::Transaction(Connection& connection) : connection_(connection), impl_(std::make_unique<Impl>()) {}

Transaction::~Transaction()
{
    if (impl_->transaction) {
        fb::Status status;
        impl_->transaction->rollback(status.get());
        if (status.Failed())
            impl_->transaction->release();
    }
}

bool Transaction::Active() const noexcept
{
    return impl_->transaction != nullptr;
}

void Transaction::StartTransaction()
{
    if (impl_->transaction)
        throw ClientError("The transaction is already active");
    IAttachment* attachment = connection_.impl().Attached();

    // Read committed with record versions: each check sees the newest
    // committed key and never waits on writers; a conflict fails at once
    // instead of holding the user's thread.
    fb::Xpb tpb(IXpbBuilder::TPB);
    tpb.Tag(ReadOnly ? isc_tpb_read : isc_tpb_write);
    tpb.Tag(isc_tpb_read_committed);
    tpb.Tag(isc_tpb_rec_version);
    tpb.Tag(isc_tpb_nowait);

    fb::Status status;
    ITransaction* transaction = attachment->startTransaction(status.get(), tpb.Length(), tpb.Buffer());
    status.Check();
    impl_->transaction = transaction;
}

void Transaction::Commit()
{
    ITransaction* transaction = impl_->Started();
    fb::Status status;
    transaction->commit(status.get());
    if (status.Failed()) {
        // The transaction stays active so that the caller can roll it back.
        status.Check();
    }
    impl_->transaction = nullptr;
}

void Transaction::Rollback()
{
    ITransaction* transaction = impl_->Started();
    fb::Status status;
    transaction->rollback(status.get());
    if (status.Failed()) {
        // A failed rollback (e.g. a lost connection) leaves nothing to retry.
        impl_->transaction = nullptr;
        transaction->release();
        status.Check();
    }
    impl_->transaction = nullptr;
}

} // namespace brenka
