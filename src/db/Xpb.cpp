/*
 * Wraps the client library's parameter-block builder. Each insert and read passes its status to
 * Checked. The destructor wipes the built bytes, because the block may hold a password.
 */
#include "db/Xpb.h"

#include <string.h>

namespace brenka::fb {

Xpb::Xpb(unsigned kind) : builder_(Checked([&](Status* s) { return Util()->getXpbBuilder(s, kind, nullptr, 0); })) {}

Xpb::~Xpb()
{
    // A destructor must not throw, so the status is checked here, and the wipe happens only when
    // neither call failed and a buffer came back.
    QuietStatus status;
    const unsigned length = builder_->getBufferLength(&status);
    const unsigned char* buffer = builder_->getBuffer(&status);
    if (!status.Failed() && buffer)
        ::explicit_bzero(const_cast<unsigned char*>(buffer), length);
}

void Xpb::Tag(unsigned char tag)
{
    Checked([&](Status* s) { builder_->insertTag(s, tag); });
}

void Xpb::Int(unsigned char tag, int value)
{
    Checked([&](Status* s) { builder_->insertInt(s, tag, value); });
}

void Xpb::String(unsigned char tag, std::string_view value)
{
    Checked([&](Status* s) { builder_->insertBytes(s, tag, value.data(), static_cast<unsigned>(value.size())); });
}

unsigned Xpb::Length() const
{
    return Checked([&](Status* s) { return builder_->getBufferLength(s); });
}

const unsigned char* Xpb::Buffer() const
{
    return Checked([&](Status* s) { return builder_->getBuffer(s); });
}

} // namespace brenka::fb
