#pragma once
// A user of the local server for one test, dropped when the object goes
// away. Its name carries the process id, so that tests running at the same
// time never share one.

#include <string>

#include "support/TempDatabase.h"

namespace brenka::test {

class TempUser {
public:
    // The user is made through `db`, which must outlive it. The name is
    // `prefix` and the process id, in capitals as the server keeps it; in a
    // dialect-3 database it may hold any character, as may the password.
    TempUser(const TempDatabase& db, const std::string& prefix, const std::string& password);
    ~TempUser();
    TempUser(const TempUser&) = delete;
    TempUser& operator=(const TempUser&) = delete;

    Credentials Login() const { return {name_, password_}; }
    const std::string& Name() const { return name_; }
    // The name as SQL takes it: delimited in a dialect-3 database.
    std::string SqlName() const;

private:
    const TempDatabase& db_;
    std::string name_, password_;
};

} // namespace brenka::test
