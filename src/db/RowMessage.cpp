/*
 * RowMessage reads each column's alias, type, scale, length and the offsets of its value and NULL
 * flag from the metadata once, and keeps a zeroed buffer of the message's length for the server to
 * fill. Every typed read finds its value at those offsets in the buffer and checks the column's
 * type before its NULL flag, so a column of an unsupported type raises ClientError even when it is
 * NULL. NumberAt picks Double for a SQL_DOUBLE column and Int64 for any other.
 */
#include "db/RowMessage.h"

#include "db/Errors.h"
#include "misc/AsciiText.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

namespace brenka {

using namespace Firebird;

namespace {

// Copies sizeof(T) bytes into a T, so the offset need not be aligned for T.
template <typename T> T Load(const unsigned char* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

bool IsExactIntegerType(unsigned type, int scale)
{
    // Only scale 0 passes: a NUMERIC(9,2) held as SQL_LONG with scale -2 is refused.
    return scale == 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64);
}

} // namespace

RowMessage::RowMessage(fb::Owned<IMessageMetadata> metadata) : metadata_(std::move(metadata))
{
    fb::Checked([&](fb::Status* s) {
        const unsigned count = metadata_->getCount(s);
        columns_.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            Column c;
            const char* alias = metadata_->getAlias(s, i);
            c.name = alias ? alias : "";
            // The low bit is the nullable flag: a nullable SQL_LONG column reports SQL_LONG + 1,
            // and clearing the bit gives SQL_LONG again.
            c.type = metadata_->getType(s, i) & ~1u;
            c.scale = metadata_->getScale(s, i);
            c.length = metadata_->getLength(s, i);
            c.offset = metadata_->getOffset(s, i);
            c.nullOffset = metadata_->getNullOffset(s, i);
            columns_.push_back(std::move(c));
        }
        // Until the first fill, every NULL flag reads 0 (not NULL) and every value reads zero.
        buffer_.assign(metadata_->getMessageLength(s), 0);
    });
}

RowMessage RowMessage::NumberColumns(std::span<const NumberKind> kinds)
{
    return RowMessage(fb::Checked([&](fb::Status* s) {
        const auto count = static_cast<unsigned>(kinds.size());
        fb::Owned<IMetadataBuilder> builder(fb::Master()->getMetadataBuilder(s, count));
        for (unsigned i = 0; i < count; ++i) {
            const bool isDouble = kinds[i] == NumberKind::Double;
            builder->setType(s, i, (isDouble ? SQL_DOUBLE : SQL_INT64) + 1); // + 1: nullable
            builder->setLength(s, i, isDouble ? sizeof(double) : sizeof(std::int64_t));
            // Scale 0 makes each column pass the type checks of Int64 and Double.
            builder->setScale(s, i, 0);
        }
        // The builder is released when the lambda ends, after it has given the metadata.
        return fb::Owned<IMessageMetadata>(builder->getMetadata(s));
    }));
}

std::optional<unsigned> RowMessage::Find(std::string_view name) const
{
    const auto it =
        std::find_if(columns_.begin(), columns_.end(), [&](const Column& c) { return AsciiEqualNoCase(c.name, name); });
    if (it == columns_.end())
        return std::nullopt;
    return static_cast<unsigned>(it - columns_.begin());
}

bool RowMessage::IsNull(unsigned index) const
{
    // The NULL flag is a 16-bit value, and any nonzero value means NULL; at() raises
    // std::out_of_range for an index past the last column.
    return Load<std::int16_t>(buffer_.data() + columns_.at(index).nullOffset) != 0;
}

std::int64_t RowMessage::Integer(const Column& c) const
{
    if (!IsExactIntegerType(c.type, c.scale))
        throw ClientError("Column " + c.name + " does not hold an exact integer");
    const unsigned char* p = buffer_.data() + c.offset;
    switch (c.type) {
    case SQL_SHORT:
        return Load<std::int16_t>(p);
    case SQL_LONG:
        return Load<std::int32_t>(p);
    default:
        return Load<std::int64_t>(p);
    }
}

std::optional<std::int64_t> RowMessage::Int64(unsigned index) const
{
    const Column& c = columns_.at(index);
    if (IsNull(index)) {
        // The call checks the type and its result is ignored, so a NULL in a VARCHAR column is
        // still refused.
        Integer(c); // the type decides, whatever the value
        return std::nullopt;
    }
    return Integer(c);
}

std::optional<double> RowMessage::Double(unsigned index) const
{
    const Column& c = columns_.at(index);
    // Only DOUBLE PRECISION of scale 0 is accepted; a FLOAT column (SQL_FLOAT) is refused.
    if (c.type != SQL_DOUBLE || c.scale != 0)
        throw ClientError("Column " + c.name + " does not hold a double");
    if (IsNull(index))
        return std::nullopt;
    return Load<double>(buffer_.data() + c.offset);
}

std::optional<Number> RowMessage::NumberAt(unsigned index) const
{
    if (columns_.at(index).type == SQL_DOUBLE)
        return Double(index);
    return Int64(index);
}

std::optional<std::string> RowMessage::Text(unsigned index) const
{
    const Column& c = columns_.at(index);
    const unsigned char* p = buffer_.data() + c.offset;
    const bool isNull = IsNull(index);
    switch (c.type) {
    case SQL_TEXT: {
        if (isNull)
            return std::nullopt;
        // A CHAR value comes padded with blanks to the column's byte length.
        std::string text(reinterpret_cast<const char*>(p), c.length);
        // "AB  " becomes "AB"; for an all-blank value find_last_not_of gives npos, npos + 1 wraps
        // to 0, and the text becomes "".
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    case SQL_VARYING: {
        if (isNull)
            return std::nullopt;
        // A VARCHAR value is a 16-bit length followed by its bytes; the length is capped at the
        // column's length so the read stays within the column.
        const auto length = std::min<unsigned>(Load<std::uint16_t>(p), c.length);
        return std::string(reinterpret_cast<const char*>(p + sizeof(std::uint16_t)), length);
    }
    default:
        break;
    }
    // Only non-text types reach this point, and their type is checked before NULL, as in Int64.
    if (!IsExactIntegerType(c.type, c.scale))
        throw ClientError("Column " + c.name + " cannot be read as text");
    if (isNull)
        return std::nullopt;
    return std::to_string(Integer(c));
}

bool RowMessage::IsBlob(unsigned index) const
{
    return columns_.at(index).type == SQL_BLOB;
}

std::optional<ISC_QUAD> RowMessage::BlobId(unsigned index) const
{
    // A column that is not a blob gives nothing before its NULL flag is read.
    if (!IsBlob(index) || IsNull(index))
        return std::nullopt;
    return Load<ISC_QUAD>(buffer_.data() + columns_.at(index).offset);
}

} // namespace brenka
