#pragma once
// A statement on a connection within a transaction: its SQL lines, the rows
// it returns and their values, read by type.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/Number.h"

namespace brenka {

class Connection;
class Transaction;

class Query {
public:
    Query(Connection& connection, Transaction& transaction);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The statement is these lines joined by line breaks.
    std::vector<std::string> SQL;
    // The statement as it is sent: the SQL lines joined by line breaks.
    std::string Text() const;
    // The SQL dialect the statement is prepared in; 0 (the default) takes the
    // connection's (SQLDialect). Dialect 3 on a dialect-1 database gives
    // 64-bit results where dialect 1 cuts them to 32 bits (GEN_ID, say).
    unsigned Dialect = 0;

    // Executes a statement that returns rows and stands on the first one.
    void Open();
    bool Active() const noexcept;
    bool Eof() const;
    void Next();
    // Executes a statement that returns no rows.
    void ExecSQL();
    // Releases the cursor and the statement; harmless when already closed.
    void Close();

    // Runs a statement that returns a single row and gives its one column as
    // a 64-bit integer (nothing for NULL), in one exchange with the server:
    // the statement is neither prepared, opened, fetched nor closed apart.
    // The server hands the value over as a BIGINT, converting it as a CAST
    // would: in one exchange the client never sees the column's own type,
    // so use it where that type is an exact integer. The query stays closed.
    std::optional<std::int64_t> SelectInt64();
    // The same for a statement whose one row has count columns: all of them
    // in one exchange, in order. A statement with another number of columns
    // raises the server's error.
    std::vector<std::optional<std::int64_t>> SelectInt64Row(unsigned count);
    // The same with each column handed over as its kind says, in order: a
    // column of kind Double comes as the double it holds, so that a value
    // with a fraction, or past what a 64-bit integer holds, is seen as such
    // instead of rounded or refused.
    std::vector<std::optional<Number>> SelectRow(std::span<const NumberKind> kinds);

    // The number of columns of the open statement.
    unsigned FieldCount() const;
    // The index of the column named name (any letter case); ClientError when
    // there is none.
    unsigned FieldIndex(const std::string& name) const;
    // Column index (from 0) of the current row as a 64-bit integer; nothing
    // for NULL. A column that is not an exact integer (SMALLINT, INTEGER,
    // BIGINT, or NUMERIC/DECIMAL of scale 0) raises ClientError naming it.
    std::optional<std::int64_t> FieldAsInt64(unsigned index = 0) const;
    // Column index of the current row as UTF-8 text: a CHAR value without
    // its trailing blanks, an exact integer in decimal, NULL as "". Other
    // types raise ClientError naming the column.
    std::string FieldAsString(unsigned index) const;
    // Column index of the current row as its bytes, unconverted: text as
    // FieldAsString gives it, a BLOB read whole (one more exchange with the
    // server for each). NULL gives nothing.
    std::optional<std::string> FieldAsBytes(unsigned index) const;
    // FieldAsString of the column named name (any letter case).
    std::string FieldByNameAsString(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace brenka
