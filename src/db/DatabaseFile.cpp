/*
 * Creates or drops a whole database through a Connection that is handed in. CreateDatabase reads
 * the file and credentials from the connection's Params lines and creates the file with 8192-byte
 * pages. It then installs the new attachment in the connection's Impl, so the connection ends
 * open. DropDatabase takes the handle out of the Impl first, and puts it back only when the drop
 * fails.
 */
#include "db/DatabaseFile.h"

#include "db/Connection.h"
#include "db/ConnectionImpl.h"
#include "db/DriverRegistry.h"
#include "db/Errors.h"
#include "db/Params.h"
#include "db/Utf8Locale.h"

#include <ibase.h>

namespace brenka {

using namespace Firebird;

void CreateDatabase(Connection& connection)
{
    if (connection.Connected())
        throw ClientError("The connection is already open");
    // The driver is checked before the parameters are read, so an unknown driver fails without
    // touching the server.
    CheckDriver(connection.DriverName);
    const ConnectSettings p = ReadConnectParams(connection.Params);

    fb::Xpb dpb(IXpbBuilder::DPB);
    // The page size goes in before AddAttachParams, which adds the password as the block's last
    // item.
    dpb.Int(isc_dpb_page_size, 8192);
    AddAttachParams(dpb, p);

    // Held for the whole create call, like the one in the plain attach.
    const fb::Utf8Texts utf8;
    ConnectionAccess::Of(connection)
        .Attach(fb::Checked([&](fb::Status* s) {
                    fb::Owned<IProvider> provider(fb::Master()->getDispatcher());
                    return fb::Owned<IAttachment>(
                        provider->createDatabase(s, p.AttachName().c_str(), dpb.Length(), dpb.Buffer()));
                }),
                p.dialect);
}

void DropDatabase(Connection& connection)
{
    auto& impl = ConnectionAccess::Of(connection);
    // Called for its check alone, so the Take below never yields an empty handle.
    impl.Attached(); // raises when closed
    fb::Owned<IAttachment> attachment = impl.Take();
    try {
        fb::End(attachment, [](IAttachment* a, fb::Status* s) { a->dropDatabase(s); });
    } catch (...) {
        // The dialect kept in the Impl is reused, so the restored connection behaves as it did
        // before the failed drop.
        impl.Attach(std::move(attachment), impl.dialect); // still attached: the caller may close it
        throw;
    }
}

} // namespace brenka
