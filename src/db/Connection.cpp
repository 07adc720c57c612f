#include "db/Connection.h"

#include "db/ConnectionImpl.h"
#include "db/DriverRegistry.h"
#include "db/Errors.h"
#include "db/Params.h"
#include "db/Utf8Locale.h"

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace brenka {

using namespace Firebird;

namespace {
// Seconds an attach may wait for the server before it fails.
constexpr int kConnectTimeoutSeconds = 15;
} // namespace

void AddAttachParams(fb::Xpb& dpb, const ConnectSettings& p)
{
    // Every text of the block (the file name, the user name, the password)
    // is UTF-8 and is said to be: without the tag the client library would
    // take them in the process locale's character set, and under the "C"
    // locale refuse every byte beyond ASCII.
    dpb.Tag(isc_dpb_utf8_filename);
    if (!p.userName.empty())
        dpb.String(isc_dpb_user_name, p.userName);
    if (!p.roleName.empty())
        dpb.String(isc_dpb_sql_role_name, p.roleName);
    dpb.Int(isc_dpb_sql_dialect, static_cast<int>(p.dialect));
    dpb.String(isc_dpb_lc_ctype, "UTF8");
    dpb.String(isc_dpb_config, fb::kServerProvidersOnly);
    // Last: see Xpb.
    if (!p.password.Empty())
        dpb.String(isc_dpb_password, p.password.View());
}

namespace {

fb::Owned<IAttachment> AttachNow(const ConnectSettings& p)
{
    fb::Xpb dpb(IXpbBuilder::DPB);
    dpb.Int(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    AddAttachParams(dpb, p);

    const fb::Utf8Texts utf8;
    return fb::Checked([&](fb::Status* s) {
        fb::Owned<IProvider> provider(fb::Master()->getDispatcher());
        return fb::Owned<IAttachment>(provider->attachDatabase(s, p.AttachName().c_str(), dpb.Length(), dpb.Buffer()));
    });
}

ConnectSettings CopyOf(const ConnectSettings& p)
{
    ConnectSettings copy;
    copy.database = p.database;
    copy.server = p.server;
    copy.userName = p.userName;
    copy.password.Append(p.password.View());
    copy.roleName = p.roleName;
    copy.driverId = p.driverId;
    copy.dialect = p.dialect;
    return copy;
}

std::atomic<bool> callsLeftRunning{false};

// An attach on a thread of its own, and what became of it; shared by the
// thread and the caller, either of which may be the last to let go.
struct PendingAttach {
    explicit PendingAttach(ConnectSettings p) : settings(std::move(p)) {}

    const ConnectSettings settings;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool givenUp = false;
    fb::Owned<IAttachment> attachment;
    std::exception_ptr error;
};

// The client library cannot cancel an attach, and taking the library down
// under one has crashed it: an attach that outlives the bound is left to
// finish on its own thread, and whatever it brings back is let go there.
fb::Owned<IAttachment> AttachWithin(const ConnectSettings& p, const OpeningBound& bound)
{
    auto pending = std::make_shared<PendingAttach>(CopyOf(p));
    std::thread([pending] {
        fb::Owned<IAttachment> attachment;
        std::exception_ptr error;
        try {
            attachment = AttachNow(pending->settings);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(pending->mutex);
        if (pending->givenUp)
            return; // the late attachment, if any, is detached on the way out
        pending->attachment = std::move(attachment);
        pending->error = error;
        pending->done = true;
        pending->ended.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    if (!pending->ended.wait_until(lock, bound.deadline, [&] { return pending->done; })) {
        pending->givenUp = true;
        callsLeftRunning = true;
        throw ClientError("The server did not answer within " + std::to_string(bound.shownSeconds) + " s.");
    }
    if (pending->error)
        std::rethrow_exception(pending->error);
    return std::move(pending->attachment);
}

} // namespace

bool Connection::CallsLeftRunning() noexcept
{
    return callsLeftRunning;
}

void Connection::BoundClosing()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->boundedClose = true;
}

void Connection::BoundOpening(std::chrono::seconds bound)
{
    openingBound_ = OpeningBound{std::chrono::steady_clock::now() + bound, bound.count()};
}

IAttachment* Connection::Impl::Attached() const
{
    const std::lock_guard lock(mutex);
    if (!attachment)
        throw ClientError("The connection is not open");
    return attachment.get();
}

void Connection::Impl::Attach(fb::Owned<IAttachment> handle, unsigned sqlDialect)
{
    const std::lock_guard lock(mutex);
    attachment = std::move(handle);
    dialect = sqlDialect;
    brokenOff = false;
}

fb::Owned<IAttachment> Connection::Impl::Take()
{
    const std::lock_guard lock(mutex);
    return std::move(attachment);
}

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection() = default;

bool Connection::Connected() const noexcept
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->attachment != nullptr;
}

void Connection::SetConnected(bool on)
{
    if (on == Connected())
        return;
    if (!on) {
        Detach();
        return;
    }

    Attach(ReadConnectParams(Params));
}

namespace {

void DetachNow(fb::Owned<IAttachment>& attachment)
{
    try {
        fb::End(attachment, [](IAttachment* a, fb::Status* s) { a->detach(s); });
    } catch (...) {
        fb::Drop(attachment); // unusable either way: drop it and report why
        throw;
    }
}

} // namespace

void Connection::Detach()
{
    std::shared_ptr<PendingDetach> pending;
    fb::Owned<IAttachment> attachment;
    {
        const std::lock_guard lock(impl_->mutex);
        attachment = std::move(impl_->attachment);
        if (!attachment)
            return; // closed meanwhile
        if (impl_->boundedClose) {
            pending = std::make_shared<PendingDetach>();
            // Broken off already: the server is not waited for at all.
            pending->givenUp = impl_->brokenOff;
            impl_->closing = pending;
        }
    }
    if (!pending) {
        DetachNow(attachment);
        return;
    }
    // The client library cannot bound a detach: one that outlives the bound
    // is left to finish on its own thread.
    std::thread([pending, handle = std::move(attachment)]() mutable {
        std::exception_ptr error;
        try {
            DetachNow(handle);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(pending->mutex);
        pending->error = error;
        pending->done = true;
        pending->ended.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    pending->ended.wait(lock, [&] { return pending->done || pending->givenUp; });
    const bool done = pending->done;
    const std::exception_ptr error = pending->error;
    lock.unlock();
    {
        const std::lock_guard implLock(impl_->mutex);
        impl_->closing.reset();
    }
    if (!done) {
        callsLeftRunning = true;
        throw ClientError("The connection was broken off while it closed");
    }
    if (error)
        std::rethrow_exception(error);
}

void Connection::Open(const ConnectSettings& settings)
{
    if (Connected())
        return;
    if (!settings.driverId.empty())
        DriverName = settings.driverId;
    LoginPrompt = false;
    Params = settings.ParamLines(ConnectSettings::WithoutPassword);
    Attach(settings);
}

void Connection::Attach(const ConnectSettings& p)
{
    CheckDriver(DriverName);
    if (LoginPrompt)
        throw ClientError("A login prompt is not available: give the user name and password in the parameters");
    if (!p.driverId.empty())
        CheckDriver(p.driverId);

    if (!openingBound_) {
        impl_->Attach(AttachNow(p), p.dialect);
        return;
    }
    impl_->Attach(AttachWithin(p, *openingBound_), p.dialect);
}

void Connection::Cancel()
{
    const std::lock_guard lock(impl_->mutex);
    if (impl_->attachment) {
        impl_->brokenOff = true;
        fb::Checked([&](fb::Status* s) { impl_->attachment->cancelOperation(s, fb_cancel_abort); });
    } else if (const std::shared_ptr<PendingDetach> closing = impl_->closing) {
        impl_->brokenOff = true;
        const std::lock_guard closingLock(closing->mutex);
        closing->givenUp = true;
        closing->ended.notify_all();
    }
}

bool Connection::CanBreakOff() const noexcept
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->attachment != nullptr || impl_->closing != nullptr;
}

void Connection::Ping()
{
    const std::lock_guard lock(impl_->mutex);
    if (impl_->attachment)
        fb::Checked([&](fb::Status* s) { impl_->attachment->ping(s); });
}

void Connection::CancelOperation()
{
    const std::lock_guard lock(impl_->mutex);
    if (impl_->attachment)
        fb::Checked([&](fb::Status* s) { impl_->attachment->cancelOperation(s, fb_cancel_raise); });
}

} // namespace brenka
