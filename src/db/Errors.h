#pragma once
// Error classes of the database layer and the program's base error.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brenka {

// Base of every error the program raises itself.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// One error code of a status vector, with the text arguments that follow
// it (a name, say), in order.
struct StatusCode {
    long code = 0;
    std::vector<std::string> texts;

    bool operator==(const StatusCode&) const = default;
};

// An error that the Firebird client library or server reported. The message
// is the client library's formatted text, unchanged.
class InterBaseError : public Exception {
public:
    InterBaseError(const std::string& message, int sqlCode, long errorCode = 0, std::string sqlState = {},
                   std::vector<StatusCode> codes = {})
        : Exception(message), sqlCode_(sqlCode), errorCode_(errorCode), sqlState_(std::move(sqlState)),
          codes_(std::move(codes))
    {
    }

    int SQLCode() const noexcept { return sqlCode_; }
    // The first ISC error code of the status vector (0 when unknown).
    long IBErrorCode() const noexcept { return errorCode_; }
    // The five-character SQLSTATE, e.g. "42S02" ("" when unknown).
    const std::string& SQLState() const noexcept { return sqlState_; }
    // Every error code of the status vector, in order, with its texts.
    const std::vector<StatusCode>& Codes() const noexcept { return codes_; }
    // Whether any code of the status vector is this one.
    bool Holds(long code) const noexcept
    {
        for (const StatusCode& one : codes_)
            if (one.code == code)
                return true;
        return false;
    }

private:
    int sqlCode_;
    long errorCode_;
    std::string sqlState_;
    std::vector<StatusCode> codes_;
};

// The connection broke, was broken off from this side (Connection::Cancel),
// or the server cancelled the operation or shut the connection or the
// database down. Unlike a refusal, which the server gives for a statement it
// did not run, a statement already sent may have run while its answer never
// came.
class LostAnswer : public InterBaseError {
public:
    using InterBaseError::InterBaseError;
};

// A refusal by the database layer itself (bad settings, misuse, wrong types).
class ClientError : public Exception {
public:
    explicit ClientError(const std::string& message) : Exception(message) {}
};

} // namespace brenka
