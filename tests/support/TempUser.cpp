/*
 * Creates a server user through the given database when constructed and drops it when destroyed,
 * naming it by the database's dialect.
 */
#include "support/TempUser.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace brenka::test {

TempUser::TempUser(const TempDatabase& db, const std::string& prefix, const std::string& password)
    : db_(db), name_(prefix + std::to_string(::getpid())), password_(password)
{
    std::string literal;
    // Doubles each single quote so the password stays one SQL string literal: it's becomes it''s.
    for (const char c : password_)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    db_.Execute({"CREATE USER " + SqlName() + " PASSWORD '" + literal + "'"});
}

TempUser::~TempUser()
{
    try {
        db_.Execute({"DROP USER " + SqlName()});
    } catch (const std::exception& e) {
        ADD_FAILURE() << "Cannot drop the test user " << name_ << ": " << e.what();
    }
}

std::string TempUser::SqlName() const
{
    return db_.Dialect() == 3 ? "\"" + name_ + "\"" : name_;
}

} // namespace brenka::test
