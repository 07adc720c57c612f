#include "db/Connection.h"

#include "db/ConnectionImpl.h"
#include "db/DriverRegistry.h"
#include "db/Errors.h"
#include "db/Params.h"

#include <ibase.h>

namespace brenka {

using namespace Firebird;

namespace {
// Seconds an attach may wait for the server before it fails.
constexpr int kConnectTimeoutSeconds = 15;
} // namespace

void AddAttachParams(fb::Xpb& dpb, const ConnectParams& p)
{
    if (!p.userName.empty())
        dpb.String(isc_dpb_user_name, p.userName);
    if (!p.password.empty())
        dpb.String(isc_dpb_password, p.password);
    if (!p.roleName.empty())
        dpb.String(isc_dpb_sql_role_name, p.roleName);
    dpb.Int(isc_dpb_sql_dialect, static_cast<int>(p.dialect));
    dpb.String(isc_dpb_lc_ctype, "UTF8");
    dpb.String(isc_dpb_config, fb::kServerProvidersOnly);
}

Firebird::IAttachment* Connection::Impl::Attached() const
{
    if (!attachment)
        throw ClientError("The connection is not open");
    return attachment;
}

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    if (impl_->attachment) {
        fb::Status status;
        impl_->attachment->detach(status.get());
        // A failed detach still leaves a reference to drop.
        if (status.Failed())
            impl_->attachment->release();
    }
}

bool Connection::Connected() const noexcept
{
    return impl_->attachment != nullptr;
}

void Connection::SetConnected(bool on)
{
    if (on == Connected())
        return;
    if (!on) {
        IAttachment* attachment = impl_->attachment;
        impl_->attachment = nullptr;
        fb::Status status;
        attachment->detach(status.get());
        if (status.Failed()) {
            // The handle is unusable either way: drop it and report why.
            attachment->release();
            status.Check();
        }
        return;
    }

    CheckDriver(DriverName);
    if (LoginPrompt)
        throw ClientError("A login prompt is not available: give the user name and password in the parameters");
    const ConnectParams p = ReadConnectParams(Params);
    if (!p.driverId.empty())
        CheckDriver(p.driverId);

    fb::Xpb dpb(IXpbBuilder::DPB);
    AddAttachParams(dpb, p);
    dpb.Int(isc_dpb_connect_timeout, kConnectTimeoutSeconds);

    fb::Status status;
    IProvider* provider = fb::Master()->getDispatcher();
    IAttachment* attachment =
        provider->attachDatabase(status.get(), p.AttachName().c_str(), dpb.Length(), dpb.Buffer());
    provider->release();
    status.Check();
    impl_->attachment = attachment;
    impl_->dialect = p.dialect;
}

} // namespace brenka
