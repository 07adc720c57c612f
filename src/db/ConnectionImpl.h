#pragma once
// Internal to the database layer: what a Connection holds once attached.

#include "db/Connection.h"
#include "db/FbHandles.h"
#include "db/Xpb.h"

#include <mutex>

namespace brenka {

struct ConnectSettings;

// The attach parameters every attach and create shares: the credentials, the
// role, the SQL dialect, UTF-8 text, and a server to do the checking.
void AddAttachParams(fb::Xpb& dpb, const ConnectSettings& params);

struct Connection::Impl {
    // Guards the handle against Cancel from another thread.
    mutable std::mutex mutex;
    fb::Owned<Firebird::IAttachment> attachment;
    unsigned dialect = 1;

    // Raises ClientError when the connection is not open.
    Firebird::IAttachment* Attached() const;
    void Attach(fb::Owned<Firebird::IAttachment> handle, unsigned sqlDialect);
    // Hands the handle over (empty when closed), leaving the connection closed.
    fb::Owned<Firebird::IAttachment> Take();
};

// The one way into a Connection's handle, for the rest of the layer.
struct ConnectionAccess {
    static Connection::Impl& Of(const Connection& connection) { return *connection.impl_; }
};

} // namespace brenka
