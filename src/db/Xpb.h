#pragma once
// Internal to the database layer: a parameter block (attach, transaction,
// service) built with the client library's own builder.

#include "db/FbHandles.h"

#include <string>
#include <string_view>

namespace brenka::fb {

class Xpb {
public:
    // kind: Firebird::IXpbBuilder::DPB, TPB, SPB_ATTACH, ...
    explicit Xpb(unsigned kind);
    // Wipes the block: it may hold a password. Insert a password last, so
    // that no later insert moves the block and leaves a copy behind.
    ~Xpb();
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;

    void Tag(unsigned char tag);
    void Int(unsigned char tag, int value);
    // The value's bytes as they are, embedded NULs included.
    void String(unsigned char tag, std::string_view value);
    unsigned Length() const;
    const unsigned char* Buffer() const;

private:
    Owned<Firebird::IXpbBuilder> builder_;
};

} // namespace brenka::fb
