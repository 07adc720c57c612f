/*
 * Starts and ends an explicit transaction on a connection's attachment, keeping the handle in
 * Impl. StartTransaction turns the options into a transaction parameter block. Commit and Rollback
 * first call Started, which raises when no transaction is held. Rollback also drops the handle
 * when ending fails, so a failed rollback leaves the transaction inactive.
 */
#include "db/Transaction.h"

#include "db/ConnectionImpl.h"
#include "db/Errors.h"
#include "db/TransactionImpl.h"

#include <ibase.h>

namespace brenka {

using namespace Firebird;

ITransaction* Transaction::Impl::Started() const
{
    if (!transaction)
        throw ClientError("The transaction is not active");
    return transaction.get();
}

Transaction::Transaction(Connection& connection) : connection_(connection), impl_(std::make_unique<Impl>()) {}

Transaction::~Transaction() = default;

bool Transaction::Active() const noexcept
{
    return impl_->transaction != nullptr;
}

void Transaction::StartTransaction(TransactionOptions options)
{
    if (impl_->transaction)
        throw ClientError("The transaction is already active");
    IAttachment* attachment = ConnectionAccess::Of(connection_).Attached();

    fb::Xpb tpb(IXpbBuilder::TPB);
    // The read or write mode goes first, followed by the isolation tags and then the lock
    // resolution.
    tpb.Tag(options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.readCommitted) {
        tpb.Tag(isc_tpb_read_committed);
        // rec_version reads the newest committed version of a row instead of waiting on one that
        // is still uncommitted.
        tpb.Tag(isc_tpb_rec_version);
    } else {
        tpb.Tag(isc_tpb_concurrency);
    }
    tpb.Tag(isc_tpb_nowait);

    // The handle is stored only after Checked returns, so a failed start leaves the transaction
    // inactive.
    impl_->transaction.reset(
        fb::Checked([&](fb::Status* s) { return attachment->startTransaction(s, tpb.Length(), tpb.Buffer()); }));
}

void Transaction::Commit()
{
    // Called only to raise ClientError when the transaction is not active.
    impl_->Started();
    fb::End(impl_->transaction, [](ITransaction* t, fb::Status* s) { t->commit(s); });
}

void Transaction::Rollback()
{
    impl_->Started();
    try {
        fb::End(impl_->transaction, [](ITransaction* t, fb::Status* s) { t->rollback(s); });
    } catch (...) {
        // A failed rollback (a lost connection, say) leaves nothing to retry.
        fb::Drop(impl_->transaction);
        throw;
    }
}

} // namespace brenka
