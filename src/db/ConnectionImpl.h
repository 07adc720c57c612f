#pragma once
// Internal to the database layer: what a Connection holds once attached.

#include "db/Connection.h"
#include "db/FbApi.h"

namespace brenka {

struct Connection::Impl {
    Firebird::IAttachment* attachment = nullptr;
    unsigned dialect = 1;
    // Raises ClientError when the connection is not open.
    Firebird::IAttachment* Attached() const;
};

} // namespace brenka
