#include "db/Connection.h"

#include "db/ConnectionImpl.h"
#include "db/DriverRegistry.h"
#include "db/Errors.h"
#include "db/Params.h"
#include "db/Utf8Locale.h"

#include <ibase.h>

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
        fb::Owned<IAttachment> attachment = impl_->Take();
        try {
            fb::End(attachment, [](IAttachment* a, fb::Status* s) { a->detach(s); });
        } catch (...) {
            fb::Drop(attachment); // unusable either way: drop it and report why
            throw;
        }
        return;
    }

    Attach(ReadConnectParams(Params));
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

    fb::Xpb dpb(IXpbBuilder::DPB);
    dpb.Int(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    AddAttachParams(dpb, p);

    const fb::Utf8Texts utf8;
    impl_->Attach(fb::Checked([&](fb::Status* s) {
                      fb::Owned<IProvider> provider(fb::Master()->getDispatcher());
                      return fb::Owned<IAttachment>(
                          provider->attachDatabase(s, p.AttachName().c_str(), dpb.Length(), dpb.Buffer()));
                  }),
                  p.dialect);
}

void Connection::Cancel()
{
    const std::lock_guard lock(impl_->mutex);
    if (impl_->attachment)
        fb::Checked([&](fb::Status* s) { impl_->attachment->cancelOperation(s, fb_cancel_abort); });
}

void Connection::CancelOperation()
{
    const std::lock_guard lock(impl_->mutex);
    if (impl_->attachment)
        fb::Checked([&](fb::Status* s) { impl_->attachment->cancelOperation(s, fb_cancel_raise); });
}

} // namespace brenka
