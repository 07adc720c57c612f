#include "db/ServerProperties.h"

#include "db/ClientLibrary.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/FbHandles.h"
#include "db/Utf8Locale.h"
#include "db/Xpb.h"
#include "misc/Wipe.h"

#include <ibase.h>

namespace brenka {

using namespace Firebird;

struct ServerProperties::Impl {
    fb::Owned<IService> service;

    void Detach()
    {
        try {
            fb::End(service, [](IService* sv, fb::Status* s) { sv->detach(s); });
        } catch (...) {
            fb::Drop(service); // unusable either way: drop it and report why
            throw;
        }
    }
};

namespace {

// As for a database attach: a server that accepts the connection and never
// answers ends the attach with an error after this long instead of holding
// the caller for good.
constexpr int kConnectTimeoutSeconds = 15;

// The services manager's name for a protocol and server.
std::string ServiceName(TProtocol protocol, const std::string& server)
{
    switch (protocol) {
    case TProtocol::Local:
        return "service_mgr"; // reached through the loopback provider
    case TProtocol::TCP:
        return server + ":service_mgr";
    case TProtocol::NamedPipe:
        return "\\\\" + server + "\\service_mgr";
    case TProtocol::SPX:
        break;
    }
    throw ClientError("The SPX protocol is not supported");
}

} // namespace

ServerProperties::ServerProperties() : impl_(std::make_unique<Impl>()) {}

ServerProperties::~ServerProperties()
{
    Wipe(Params); // they hold the password
}

bool ServerProperties::Active() const noexcept
{
    return impl_->service != nullptr;
}

void ServerProperties::SetActive(bool on)
{
    if (on == Active())
        return;
    if (!on) {
        impl_->Detach();
        return;
    }
    GetClientLibrary(ServerType); // the server type must name a known client library
    if (LoginPrompt)
        throw ClientError("A login prompt is not available: give the user name and password in the parameters");
    if (Protocol != TProtocol::Local && ServerName.empty())
        throw ClientError("A server name is needed for a remote services manager");

    fb::Xpb spb(IXpbBuilder::SPB_ATTACH);
    // The user name and the password are UTF-8, whatever the locale (see
    // the database attach). The services block has no character set of its
    // own: this tag is what says UTF-8 there.
    spb.Tag(isc_spb_utf8_filename);
    const std::string user = ParamValue(Params, "user_name");
    if (!user.empty())
        spb.String(isc_spb_user_name, user);
    spb.String(isc_spb_config, fb::kServerProvidersOnly);
    spb.Int(isc_spb_connect_timeout, kConnectTimeoutSeconds);
    std::string password = ParamValue(Params, "password");
    const WipeOnExit wipePassword(password);
    if (!password.empty())
        spb.String(isc_spb_password, password); // last: see Xpb

    const std::string name = ServiceName(Protocol, ServerName);
    const fb::Utf8Texts utf8;
    impl_->service.reset(fb::Checked([&](fb::Status* s) {
        fb::Owned<IProvider> provider(fb::Master()->getDispatcher());
        return provider->attachServiceManager(s, name.c_str(), spb.Length(), spb.Buffer());
    }));
}

std::string ServerProperties::FetchVersionInfo()
{
    if (!impl_->service)
        throw ClientError("The services manager is not attached");
    const unsigned char items[] = {isc_info_svc_server_version};
    unsigned char result[1024] = {};
    fb::Checked(
        [&](fb::Status* s) { impl_->service->query(s, 0, nullptr, sizeof items, items, sizeof result, result); });

    // isc_info_svc_server_version, a 2-byte length, the text.
    if (result[0] == isc_info_svc_server_version) {
        const unsigned length = static_cast<unsigned>(isc_portable_integer(result + 1, 2));
        if (length <= sizeof result - 3)
            return std::string(reinterpret_cast<const char*>(result + 3), length);
    }
    throw ClientError("The services manager gave no version information");
}

} // namespace brenka
