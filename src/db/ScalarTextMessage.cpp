/*
 * Builds a one-column output message: a nullable VARYING text of up to 64 bytes with no character
 * set. A caller passes Metadata and Buffer to a statement, then reads the value back with IsNull
 * and Text. ParseInt32 turns such text into a 32-bit integer only when it is an optional minus
 * followed by digits.
 */
#include "db/ScalarTextMessage.h"

#include <charconv>
#include <cstring>

namespace brenka {

using namespace Firebird;

namespace {
// Wide enough for any integer and for the text of any number.
constexpr unsigned kTextLength = 64;
constexpr unsigned kCharsetNone = 0;
} // namespace

ScalarTextMessage::ScalarTextMessage()
{
    fb::Status status;
    IMetadataBuilder* builder = fb::Master()->getMetadataBuilder(status.get(), 1);
    status.Check();
    // Firebird marks a column nullable with the odd type code, so adding 1 to SQL_VARYING gives
    // the message a null indicator.
    builder->setType(status.get(), 0, SQL_VARYING + 1);
    builder->setLength(status.get(), 0, kTextLength);
    builder->setCharSet(status.get(), 0, kCharsetNone);
    builder->setScale(status.get(), 0, 0);
    // The metadata is taken only if every setter succeeded. The builder is released in either case
    // before Check raises.
    if (!status.Failed())
        meta_ = builder->getMetadata(status.get());
    builder->release();
    status.Check();
    // The offsets and the length come from the metadata's own layout rather than being assumed.
    offset_ = meta_->getOffset(status.get(), 0);
    nullOffset_ = meta_->getNullOffset(status.get(), 0);
    buffer_.assign(meta_->getMessageLength(status.get()), 0);
    status.Check();
}

ScalarTextMessage::~ScalarTextMessage()
{
    if (meta_)
        meta_->release();
}

bool ScalarTextMessage::IsNull() const
{
    std::int16_t indicator;
    std::memcpy(&indicator, buffer_.data() + nullOffset_, sizeof indicator);
    return indicator != 0;
}

std::string ScalarTextMessage::Text() const
{
    std::uint16_t length;
    std::memcpy(&length, buffer_.data() + offset_, sizeof length);
    // The length is clamped so that a bad prefix can never read past the 64 bytes of text.
    if (length > kTextLength)
        length = kTextLength;
    return std::string(reinterpret_cast<const char*>(buffer_.data() + offset_ + sizeof length), length);
}

std::optional<std::int32_t> ParseInt32(const std::string& text)
{
    if (text.empty() || text == "-" || text[0] == '+')
        return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A nonzero ec rejects a value such as "3000000000", which is out of range; ptr != end rejects
    // trailing characters, as in "12a".
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace brenka
