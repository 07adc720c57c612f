#pragma once
// Internal to the database layer: ownership of the client library's handles.
//
// Owned<T> holds one handle; its deleter ends the handle's life the quiet way
// (a destructor cannot report): an attachment or service is detached, a
// transaction rolled back, a statement freed, a cursor closed, and the handle
// released when that fails. On success the library releases the handle
// itself. Builders and statuses are disposed, metadata released.
//
// End() is the reporting way, for Close, Commit and the like.

#include "db/FbApi.h"

#include <memory>

namespace brenka::fb {

// For deleters only: a status that records errors instead of throwing.
class QuietStatus final : public Firebird::CheckStatusWrapper {
public:
    QuietStatus() : CheckStatusWrapper(Master()->getStatus()) {}
    ~QuietStatus() { dispose(); }
    QuietStatus(const QuietStatus&) = delete;
    QuietStatus& operator=(const QuietStatus&) = delete;
    bool Failed() const { return (getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
};

// Ends a handle with its closing call; on failure the reference is dropped.
template <typename T, typename Close> void CloseQuietly(T* handle, Close close) noexcept
{
    QuietStatus status;
    close(handle, &status);
    if (status.Failed())
        handle->release();
}

template <typename T> struct Finish {
    // Reference-counted interfaces with nothing to close: metadata, providers.
    void operator()(T* handle) const noexcept { handle->release(); }
};
template <> struct Finish<Firebird::IAttachment> {
    void operator()(Firebird::IAttachment* h) const noexcept
    {
        CloseQuietly(h, [](auto* a, auto* s) { a->detach(s); });
    }
};
template <> struct Finish<Firebird::IService> {
    void operator()(Firebird::IService* h) const noexcept
    {
        CloseQuietly(h, [](auto* a, auto* s) { a->detach(s); });
    }
};
template <> struct Finish<Firebird::ITransaction> {
    void operator()(Firebird::ITransaction* h) const noexcept
    {
        CloseQuietly(h, [](auto* t, auto* s) { t->rollback(s); });
    }
};
template <> struct Finish<Firebird::IStatement> {
    void operator()(Firebird::IStatement* h) const noexcept
    {
        CloseQuietly(h, [](auto* t, auto* s) { t->free(s); });
    }
};
template <> struct Finish<Firebird::IResultSet> {
    void operator()(Firebird::IResultSet* h) const noexcept
    {
        CloseQuietly(h, [](auto* r, auto* s) { r->close(s); });
    }
};
template <> struct Finish<Firebird::IBlob> {
    void operator()(Firebird::IBlob* h) const noexcept
    {
        CloseQuietly(h, [](auto* b, auto* s) { b->close(s); });
    }
};
template <> struct Finish<Firebird::IXpbBuilder> {
    void operator()(Firebird::IXpbBuilder* h) const noexcept { h->dispose(); }
};

template <typename T> using Owned = std::unique_ptr<T, Finish<T>>;

// Ends owned's handle with close(handle, status), which releases it on
// success. A failure is raised as InterBaseError; the handle then stays with
// owned, for the caller to retry or drop.
template <typename T, typename Close> void End(Owned<T>& owned, Close close)
{
    Checked([&](Status* status) { close(owned.get(), status); });
    static_cast<void>(owned.release()); // released by the library
}

// Drops owned's reference without a closing call (the handle is unusable).
template <typename T> void Drop(Owned<T>& owned) noexcept
{
    if (T* handle = owned.release())
        handle->release();
}

} // namespace brenka::fb
