#include "db/FbApi.h"

#include "db/Errors.h"

#include <ibase.h>

#include <vector>

namespace brenka::fb {

using namespace Firebird;

IMaster* Master()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

IUtil* Util()
{
    return Master()->getUtilInterface();
}

Status::Status() : status_(Master()->getStatus()), wrapper_(status_) {}

Status::~Status()
{
    status_->dispose();
}

void Status::Check()
{
    if (Failed())
        Raise(status_);
}

void Status::Raise(IStatus* status)
{
    std::vector<char> text(4096);
    Util()->formatStatus(text.data(), static_cast<unsigned>(text.size()), status);
    const ISC_STATUS* vector = status->getErrors();
    const int sqlCode = isc_sqlcode(vector);
    const long errorCode = (vector[0] == isc_arg_gds) ? static_cast<long>(vector[1]) : 0;
    throw InterBaseError(text.data(), sqlCode, errorCode);
}

Xpb::Xpb(unsigned kind)
{
    builder_ = Util()->getXpbBuilder(status_.get(), kind, nullptr, 0);
    status_.Check();
}

Xpb::~Xpb()
{
    builder_->dispose();
}

void Xpb::Tag(unsigned char tag)
{
    builder_->insertTag(status_.get(), tag);
    status_.Check();
}

void Xpb::Int(unsigned char tag, int value)
{
    builder_->insertInt(status_.get(), tag, value);
    status_.Check();
}

void Xpb::String(unsigned char tag, const std::string& value)
{
    // insertBytes keeps embedded NULs and any byte as data.
    builder_->insertBytes(status_.get(), tag, value.data(), static_cast<unsigned>(value.size()));
    status_.Check();
}

unsigned Xpb::Length()
{
    const unsigned length = builder_->getBufferLength(status_.get());
    status_.Check();
    return length;
}

const unsigned char* Xpb::Buffer()
{
    const unsigned char* buffer = builder_->getBuffer(status_.get());
    status_.Check();
    return buffer;
}

} // namespace brenka::fb
