#pragma once
// A statement on a connection within a transaction, prepared in SQL dialect 1.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // Executes a statement that returns rows and stands on the first one.
    void Open();
    bool Active() const noexcept;
    bool Eof() const;
    void Next();
    // Executes a statement that returns no rows.
    void ExecSQL();
    // Releases the cursor and the statement; harmless when already closed.
    void Close();

    // Runs a statement that returns a single row and gives its first column
    // as FieldAsInteger would, in one exchange with the server: the statement
    // is neither prepared, opened, fetched nor closed apart. The query stays
    // closed.
    std::int32_t SelectInteger();

    // Column `index` (from 0) of the current row as a 32-bit signed integer.
    // NULL reads as 0. A value outside the range, or a column that is not an
    // exact integer, raises ClientError naming the column.
    std::int32_t FieldAsInteger(unsigned index = 0) const;
    // The column named `name` (any letter case) as UTF-8 text; NULL reads as
    // "", a CHAR value without its trailing blanks, an integer in decimal.
    std::string FieldByNameAsString(const std::string& name) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace brenka
