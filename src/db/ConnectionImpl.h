#pragma once
// Internal to the database layer: what a Connection holds once attached.

#include "db/Connection.h"
#include "db/FbApi.h"

namespace brenka {

struct ConnectParams;

// The attach parameters every attach and create shares: the credentials, the
// role, the SQL dialect, UTF-8 text, and a server to do the checking.
void AddAttachParams(fb::Xpb& dpb, const ConnectParams& params);

struct Connection::Impl {
    Firebird::IAttachment* attachment = nullptr;
    unsigned dialect = 1;
    // Raises ClientError when the connection is not open.
    Firebird::IAttachment* Attached() const;
};

} // namespace brenka
