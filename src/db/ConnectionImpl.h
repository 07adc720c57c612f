#pragma once
// Internal to the database layer: what a Connection holds once attached.

#include "db/Connection.h"
#include "db/FbHandles.h"
#include "db/Xpb.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace brenka {

struct ConnectSettings;

// The attach parameters every attach and create shares: the credentials, the
// role, the SQL dialect, UTF-8 text, and a server to do the checking.
void AddAttachParams(fb::Xpb& dpb, const ConnectSettings& params);

// A detach on a thread of its own, and what became of it; shared by the
// thread and the closing call, either of which may be the last to let go.
struct PendingDetach {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool givenUp = false;
    std::exception_ptr error;
};

struct Connection::Impl {
    // Guards the handle, the close under way and the flags against Cancel
    // from another thread.
    mutable std::mutex mutex;
    fb::Owned<Firebird::IAttachment> attachment;
    unsigned dialect = 1;
    // A bounded close under way, which Cancel gives up.
    std::shared_ptr<PendingDetach> closing;
    bool boundedClose = false;
    // Cancel broke the connection off.
    bool brokenOff = false;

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
