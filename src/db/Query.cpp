/*
 * Query keeps its state in Impl: a prepared statement, the RowMessage that each fetch fills in
 * place, and the cursor over it. Open prepares the joined SQL, builds the row from the statement's
 * output metadata, opens the cursor and fetches the first row; Next fetches until eof, and Close
 * ends the cursor and then the statement. ExecSQL and the SelectRow family each close first and
 * then run the text in a single execute call, so the query stays closed afterwards. Column reads
 * by index go through ColumnIndex, which refuses a closed query, a query at eof, or an index past
 * the last column.
 */
#include "db/Query.h"

#include "db/ConnectionImpl.h"
#include "db/Errors.h"
#include "db/RowMessage.h"
#include "db/TransactionImpl.h"

#include <ibase.h>

#include <optional>

namespace brenka {

using namespace Firebird;

namespace {

// {"SELECT 1", "FROM T"} gives "SELECT 1\nFROM T": there is no break after the last line, and an
// empty list gives "".
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\n';
        text += lines[i];
    }
    return text;
}

} // namespace

struct Query::Impl {
    Connection& connection;
    Transaction& transaction;
    // Members end in reverse order: the cursor before its statement.
    fb::Owned<IStatement> statement;
    std::optional<RowMessage> row;
    fb::Owned<IResultSet> cursor;
    // True whenever no row is current: before Open, after Close, and once a fetch finds no more
    // rows.
    bool eof = true;

    Impl(Connection& c, Transaction& t) : connection(c), transaction(t) {}

    // What every statement runs on, and in which dialect.
    struct Target {
        IAttachment* attachment;
        ITransaction* transaction;
        unsigned dialect;
    };
    Target For(unsigned dialect) const
    {
        const auto& c = ConnectionAccess::Of(connection);
        IAttachment* attachment = c.Attached();
        // A Dialect of 0 takes the connection's dialect; any other value is passed to the server
        // as it is.
        return {attachment, TransactionAccess::Of(transaction).Started(), dialect ? dialect : c.dialect};
    }

    const RowMessage& Current() const
    {
        if (!cursor)
            throw ClientError("The query is not open");
        if (eof)
            throw ClientError("The query has no current row");
        return *row;
    }

    unsigned ColumnIndex(unsigned index) const
    {
        const RowMessage& r = Current();
        if (index >= r.Count())
            throw ClientError("The query has no column " + std::to_string(index + 1));
        return index;
    }

    void Fetch()
    {
        // fetchNext writes the row into the row's buffer in place, so values read before the fetch
        // are replaced. RESULT_OK means a row came; any other result (RESULT_NO_DATA at the end)
        // sets eof.
        eof = fb::Checked([&](fb::Status* s) { return cursor->fetchNext(s, row->Buffer()); }) != IStatus::RESULT_OK;
    }

    // Ends the cursor and the statement, reporting the first failure; every
    // handle is gone afterwards either way.
    void Release()
    {
        eof = true;
        // When closing the cursor fails, its reference is dropped without a second close call, the
        // row and statement are discarded, and the error is raised, so no handle is left behind
        // either way.
        try {
            if (cursor)
                fb::End(cursor, [](IResultSet* r, fb::Status* s) { r->close(s); });
        } catch (...) {
            fb::Drop(cursor);
            Discard();
            throw;
        }
        Discard();
    }

    void Discard() noexcept
    {
        // The cursor goes before the statement it was opened on.
        cursor.reset();
        row.reset();
        statement.reset();
    }
};

Query::Query(Connection& connection, Transaction& transaction) : impl_(std::make_unique<Impl>(connection, transaction))
{
}

Query::~Query() = default;

std::string Query::Text() const
{
    return JoinLines(SQL);
}

bool Query::Active() const noexcept
{
    return impl_->cursor != nullptr;
}

bool Query::Eof() const
{
    return impl_->eof;
}

void Query::Open()
{
    if (impl_->cursor)
        throw ClientError("The query is already open");
    // No cursor is open at this point, so Close only discards a row and statement left over and
    // cannot fail.
    Close();
    const std::string sql = JoinLines(SQL);
    const Impl::Target target = impl_->For(Dialect);
    try {
        impl_->statement.reset(fb::Checked([&](fb::Status* s) {
            return target.attachment->prepare(s, target.transaction, static_cast<unsigned>(sql.size()), sql.c_str(),
                                              target.dialect, IStatement::PREPARE_PREFETCH_METADATA);
        }));
        // The output metadata is wrapped in Owned as soon as it is returned, so the RowMessage
        // owns that reference.
        impl_->row.emplace(fb::Checked(
            [&](fb::Status* s) { return fb::Owned<IMessageMetadata>(impl_->statement->getOutputMetadata(s)); }));
        impl_->cursor.reset(fb::Checked([&](fb::Status* s) {
            // There are no input parameters (null metadata and buffer); rows come in the layout of
            // the row's own metadata.
            return impl_->statement->openCursor(s, target.transaction, nullptr, nullptr, impl_->row->Metadata(), 0);
        }));
        impl_->Fetch();
    } catch (...) {
        impl_->Discard();
        throw;
    }
}

void Query::Next()
{
    if (!impl_->cursor)
        throw ClientError("The query is not open");
    // At eof Next does nothing, so no fetch is made past the end.
    if (!impl_->eof)
        impl_->Fetch();
}

void Query::ExecSQL()
{
    // An open cursor is closed first; a failure to close it is raised before the statement is
    // sent.
    Close();
    const std::string sql = JoinLines(SQL);
    const Impl::Target target = impl_->For(Dialect);
    fb::Checked([&](fb::Status* s) {
        target.attachment->execute(s, target.transaction, static_cast<unsigned>(sql.size()), sql.c_str(),
                                   target.dialect, nullptr, nullptr, nullptr, nullptr);
    });
}

std::optional<std::int64_t> Query::SelectInt64()
{
    // SelectInt64Row(1) gives exactly one value, so front() is that column's value.
    return SelectInt64Row(1).front();
}

std::vector<std::optional<std::int64_t>> Query::SelectInt64Row(unsigned count)
{
    const std::vector<NumberKind> kinds(count, NumberKind::Int64);
    std::vector<std::optional<std::int64_t>> values;
    values.reserve(count);
    for (const std::optional<Number>& value : SelectRow(kinds))
        values.push_back(value ? std::optional(std::get<std::int64_t>(*value)) : std::nullopt);
    return values;
}

std::vector<std::optional<Number>> Query::SelectRow(std::span<const NumberKind> kinds)
{
    Close();
    const std::string sql = JoinLines(SQL);
    const Impl::Target target = impl_->For(Dialect);
    // The message's metadata, not the statement's, fixes the output layout, so the server converts
    // each column to the kind asked for.
    RowMessage message = RowMessage::NumberColumns(kinds);
    fb::Checked([&](fb::Status* s) {
        target.attachment->execute(s, target.transaction, static_cast<unsigned>(sql.size()), sql.c_str(),
                                   target.dialect, nullptr, nullptr, message.Metadata(), message.Buffer());
    });
    std::vector<std::optional<Number>> values;
    values.reserve(kinds.size());
    for (unsigned i = 0; i < message.Count(); ++i)
        values.push_back(message.NumberAt(i));
    return values;
}

void Query::Close()
{
    impl_->Release();
}

unsigned Query::FieldCount() const
{
    if (!impl_->cursor)
        throw ClientError("The query is not open");
    // Only an open cursor is required, so this also works at eof, unlike the column reads.
    return impl_->row->Count();
}

unsigned Query::FieldIndex(const std::string& name) const
{
    if (!impl_->cursor)
        throw ClientError("The query is not open");
    // Find gives the first column whose alias matches, so with duplicate aliases the earlier
    // column wins.
    const std::optional<unsigned> index = impl_->row->Find(name);
    if (!index)
        throw ClientError("Field '" + name + "' not found");
    return *index;
}

std::optional<std::int64_t> Query::FieldAsInt64(unsigned index) const
{
    return impl_->row->Int64(impl_->ColumnIndex(index));
}

std::string Query::FieldAsString(unsigned index) const
{
    // A NULL, for which Text gives nothing, becomes "".
    return impl_->row->Text(impl_->ColumnIndex(index)).value_or(std::string());
}

std::optional<std::string> Query::FieldAsBytes(unsigned index) const
{
    const RowMessage& row = *impl_->row;
    const unsigned column = impl_->ColumnIndex(index);
    // A column that is not a blob gives Text's result, so here NULL gives nothing rather than "".
    if (!row.IsBlob(column))
        return row.Text(column);
    std::optional<ISC_QUAD> id = row.BlobId(column);
    if (!id)
        return std::nullopt;
    const Impl::Target target = impl_->For(Dialect);
    // The blob is opened on the query's attachment and transaction; if a later step throws, Owned
    // closes it quietly.
    fb::Owned<IBlob> blob(fb::Checked(
        [&](fb::Status* s) { return target.attachment->openBlob(s, target.transaction, &*id, 0, nullptr); }));
    std::string bytes;
    char segment[16384];
    for (;;) {
        unsigned length = 0;
        const int result =
            fb::Checked([&](fb::Status* s) { return blob->getSegment(s, sizeof segment, segment, &length); });
        // RESULT_SEGMENT means the segment was longer than the buffer and only part of it was
        // read; it is appended like a whole segment, and the rest comes with the next call. Any
        // other result (RESULT_NO_DATA at the blob's end) ends the loop.
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        bytes.append(segment, length);
    }
    // This close reports its failure, and the bytes already read are not returned in that case.
    fb::End(blob, [](IBlob* b, fb::Status* s) { b->close(s); });
    return bytes;
}

std::string Query::FieldByNameAsString(const std::string& name) const
{
    // FieldIndex refuses a closed query or an unknown name before FieldAsString checks for a
    // current row.
    return FieldAsString(FieldIndex(name));
}

} // namespace brenka
