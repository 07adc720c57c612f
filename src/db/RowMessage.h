#pragma once
// Internal to the database layer: one row of a statement's output as the
// server fills it, and the typed reads of its columns. The cursor read and
// the one-exchange read both go through it, so they read values alike.

#include "db/FbHandles.h"
#include "db/Number.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenka {

class RowMessage {
public:
    // The layout that metadata describes (a statement's output, say).
    explicit RowMessage(fb::Owned<Firebird::IMessageMetadata> metadata);
    // Nullable columns of the kinds given, in order, made with the library's
    // metadata builder: whatever the statement's columns, the server hands
    // over 64-bit integers or doubles, converting as a CAST would.
    static RowMessage NumberColumns(std::span<const NumberKind> kinds);

    Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
    unsigned char* Buffer() { return buffer_.data(); }

    unsigned Count() const { return static_cast<unsigned>(columns_.size()); }
    // The column's alias, as the statement names it.
    const std::string& Name(unsigned index) const { return columns_.at(index).name; }
    // The index of the column named name (any letter case), if there is one.
    std::optional<unsigned> Find(std::string_view name) const;

    bool IsNull(unsigned index) const;
    // An exact integer (SMALLINT, INTEGER, BIGINT, NUMERIC or DECIMAL of
    // scale 0) as a 64-bit integer; NULL gives nothing. A column of any other
    // type raises ClientError naming the column.
    std::optional<std::int64_t> Int64(unsigned index) const;
    // A DOUBLE PRECISION column as it is; NULL gives nothing. A column of any
    // other type raises ClientError naming the column.
    std::optional<double> Double(unsigned index) const;
    // An exact integer or a double, as the column holds it.
    std::optional<Number> NumberAt(unsigned index) const;
    // Text (CHAR without its trailing blanks, VARCHAR), or an exact integer
    // in decimal; NULL gives nothing. Other types raise ClientError naming
    // the column.
    std::optional<std::string> Text(unsigned index) const;
    // A BLOB column's id, for opening the blob; NULL gives nothing. A column
    // of another type gives nothing either: IsBlob tells which.
    bool IsBlob(unsigned index) const;
    std::optional<ISC_QUAD> BlobId(unsigned index) const;

private:
    struct Column {
        std::string name;
        unsigned type; // SQL_... without the nullable bit
        int scale;
        unsigned length, offset, nullOffset;
    };

    std::int64_t Integer(const Column& column) const;

    fb::Owned<Firebird::IMessageMetadata> metadata_;
    std::vector<Column> columns_;
    std::vector<unsigned char> buffer_;
};

} // namespace brenka
