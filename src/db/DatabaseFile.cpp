#include "db/DatabaseFile.h"

#include "db/Connection.h"
#include "db/ConnectionImpl.h"
#include "db/DriverRegistry.h"
#include "db/Errors.h"
#include "db/Params.h"

#include <ibase.h>

namespace brenka {

using namespace Firebird;

void CreateDatabase(Connection& connection)
{
    if (connection.Connected())
        throw ClientError("The connection is already open");
    CheckDriver(connection.DriverName);
    const ConnectParams p = ReadConnectParams(connection.Params);

    fb::Xpb dpb(IXpbBuilder::DPB);
    AddAttachParams(dpb, p);
    dpb.Int(isc_dpb_page_size, 8192);

    fb::Status status;
    IProvider* provider = fb::Master()->getDispatcher();
    IAttachment* attachment =
        provider->createDatabase(status.get(), p.AttachName().c_str(), dpb.Length(), dpb.Buffer());
    provider->release();
    status.Check();
    connection.impl().attachment = attachment;
    connection.impl().dialect = p.dialect;
}

void DropDatabase(Connection& connection)
{
    IAttachment* attachment = connection.impl().Attached();
    fb::Status status;
    attachment->dropDatabase(status.get());
    status.Check();
    connection.impl().attachment = nullptr;
}

} // namespace brenka
