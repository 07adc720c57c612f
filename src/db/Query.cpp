#include "db/Query.h"

#include "db/ConnectionImpl.h"
#include "db/ScalarTextMessage.h"
#include "db/Errors.h"
#include "db/TransactionImpl.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <vector>

namespace brenka {

using namespace Firebird;

namespace {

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

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

} // namespace

struct Query::Impl {
    Connection& connection;
    Transaction& transaction;
    IStatement* statement = nullptr;
    IResultSet* cursor = nullptr;
    IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> row;
    bool eof = true;

    struct Column {
        std::string name;
        unsigned type, offset, nullOffset, length;
        int scale;
    };
    std::vector<Column> columns;

    Impl(Connection& c, Transaction& t) : connection(c), transaction(t) {}

    // Releases every handle; gives the first error met, if any.
    void Release(fb::Status& status)
    {
        if (cursor) {
            cursor->close(status.get());
            if (status.Failed())
                cursor->release();
            cursor = nullptr;
        }
        if (statement) {
            fb::Status freeStatus;
            statement->free(freeStatus.get());
            if (freeStatus.Failed())
                statement->release();
            statement = nullptr;
        }
        if (meta) {
            meta->release();
            meta = nullptr;
        }
        columns.clear();
        row.clear();
        eof = true;
    }

    IStatement* Prepare(const std::string& sql)
    {
        IAttachment* attachment = connection.impl().Attached();
        ITransaction* tra = transaction.impl().Started();
        fb::Status status;
        IStatement* prepared = attachment->prepare(status.get(), tra, static_cast<unsigned>(sql.size()), sql.c_str(),
                                                   connection.impl().dialect, IStatement::PREPARE_PREFETCH_METADATA);
        status.Check();
        return prepared;
    }

    void Describe()
    {
        fb::Status status;
        meta = statement->getOutputMetadata(status.get());
        status.Check();
        const unsigned count = meta->getCount(status.get());
        status.Check();
        for (unsigned i = 0; i < count; ++i) {
            Column c;
            c.name = meta->getAlias(status.get(), i);
            c.type = meta->getType(status.get(), i) & ~1u;
            c.offset = meta->getOffset(status.get(), i);
            c.nullOffset = meta->getNullOffset(status.get(), i);
            c.length = meta->getLength(status.get(), i);
            c.scale = meta->getScale(status.get(), i);
            status.Check();
            columns.push_back(std::move(c));
        }
        row.assign(meta->getMessageLength(status.get()), 0);
        status.Check();
    }

    void Fetch()
    {
        fb::Status status;
        const int result = cursor->fetchNext(status.get(), row.data());
        status.Check();
        eof = result != IStatus::RESULT_OK;
    }

    const Column& CurrentColumn(unsigned index) const
    {
        if (!cursor)
            throw ClientError("The query is not open");
        if (eof)
            throw ClientError("The query has no current row");
        if (index >= columns.size())
            throw ClientError("The query has no column " + std::to_string(index + 1));
        return columns[index];
    }

    bool IsNull(const Column& c) const { return *reinterpret_cast<const short*>(row.data() + c.nullOffset) != 0; }

    // The column's exact integer value; ClientError for any other type.
    std::int64_t Integer(const Column& c) const
    {
        const unsigned char* p = row.data() + c.offset;
        if (c.scale == 0) {
            switch (c.type) {
            case SQL_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, sizeof v);
                return v;
            }
            case SQL_LONG: {
                std::int32_t v;
                std::memcpy(&v, p, sizeof v);
                return v;
            }
            case SQL_INT64: {
                std::int64_t v;
                std::memcpy(&v, p, sizeof v);
                return v;
            }
            default:
                break;
            }
        }
        throw ClientError("Column " + c.name + " does not hold an exact integer");
    }
};

Query::Query(Connection& connection, Transaction& transaction) : impl_(std::make_unique<Impl>(connection, transaction))
{
}

Query::~Query()
{
    fb::Status status;
    impl_->Release(status);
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
    Close();
    try {
        impl_->statement = impl_->Prepare(JoinLines(SQL));
        impl_->Describe();
        fb::Status status;
        impl_->cursor = impl_->statement->openCursor(status.get(), impl_->transaction.impl().Started(), nullptr,
                                                     nullptr, impl_->meta, 0);
        status.Check();
        impl_->Fetch();
    } catch (...) {
        fb::Status ignored;
        impl_->Release(ignored);
        throw;
    }
}

void Query::Next()
{
    if (!impl_->cursor)
        throw ClientError("The query is not open");
    if (!impl_->eof)
        impl_->Fetch();
}

void Query::ExecSQL()
{
    Close();
    const std::string sql = JoinLines(SQL);
    IAttachment* attachment = impl_->connection.impl().Attached();
    ITransaction* tra = impl_->transaction.impl().Started();
    fb::Status status;
    attachment->execute(status.get(), tra, static_cast<unsigned>(sql.size()), sql.c_str(),
                        impl_->connection.impl().dialect, nullptr, nullptr, nullptr, nullptr);
    status.Check();
}

std::int32_t Query::SelectInteger()
{
    Close();
    const std::string sql = JoinLines(SQL);
    IAttachment* attachment = impl_->connection.impl().Attached();
    ITransaction* tra = impl_->transaction.impl().Started();

    // The value comes back as text, which keeps the server's rendering of the
    // column's type: only an exact integer reads as plain digits.
    ScalarTextMessage message;
    fb::Status status;
    attachment->execute(status.get(), tra, static_cast<unsigned>(sql.size()), sql.c_str(),
                        impl_->connection.impl().dialect, nullptr, nullptr, message.Metadata(), message.Buffer());
    status.Check();
    if (message.IsNull())
        return 0;
    if (const auto value = ParseInt32(message.Text()))
        return *value;

    // Not an integer of 32 bits: read it the long way, which names the column
    // and its type in the error.
    Open();
    const std::int32_t value = FieldAsInteger(0);
    Close();
    return value;
}

void Query::Close()
{
    fb::Status status;
    impl_->Release(status);
    status.Check();
}

std::int32_t Query::FieldAsInteger(unsigned index) const
{
    const Impl::Column& c = impl_->CurrentColumn(index);
    if (impl_->IsNull(c))
        return 0;
    const std::int64_t value = impl_->Integer(c);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw ClientError("Column " + c.name + " holds " + std::to_string(value) +
                          ", outside the range of a 32-bit integer");
    return static_cast<std::int32_t>(value);
}

std::string Query::FieldByNameAsString(const std::string& name) const
{
    if (!impl_->cursor)
        throw ClientError("The query is not open");
    const auto& columns = impl_->columns;
    const auto it =
        std::find_if(columns.begin(), columns.end(), [&](const Impl::Column& c) { return SameName(c.name, name); });
    if (it == columns.end())
        throw ClientError("Field '" + name + "' not found");
    const Impl::Column& c = impl_->CurrentColumn(static_cast<unsigned>(it - columns.begin()));
    if (impl_->IsNull(c))
        return {};
    const unsigned char* p = impl_->row.data() + c.offset;
    switch (c.type) {
    case SQL_TEXT: {
        // A CHAR value comes padded with blanks to the column's byte length.
        std::string text(reinterpret_cast<const char*>(p), c.length);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    case SQL_VARYING: {
        std::uint16_t length;
        std::memcpy(&length, p, sizeof length);
        return std::string(reinterpret_cast<const char*>(p + sizeof length), std::min<unsigned>(length, c.length));
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0)
            return std::to_string(impl_->Integer(c));
        break;
    default:
        break;
    }
    throw ClientError("Column " + c.name + " cannot be read as text");
}

} // namespace brenka
