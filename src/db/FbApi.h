#pragma once
// Internal to the database layer: the Firebird OO API, and the one place
// where its errors become ours. Nothing outside src/db includes this (the
// Firebird headers are visible to src/db alone).
//
// Every call into the client library runs inside Checked(), with the
// library's throwing status wrapper: the first call of a chain that fails
// throws at once, before a later call can clear its status, and Checked()
// turns that into InterBaseError.

#include <firebird/Interface.h>

#include <utility>

namespace brenka::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// Every attach goes to a server, which checks the credentials. Without this
// a name without a host would be opened by the client library's embedded
// engine, in this process and with its rights, and no password checked.
inline constexpr const char* kServerProvidersOnly = "Providers=Remote,Loopback";

// The status every call is given: a failing call throws
// Firebird::FbException carrying a copy of its errors.
using Status = Firebird::ThrowStatusWrapper;

// Raises the errors of status as InterBaseError (LostAnswer when they say the
// answer was lost): the library's formatted message unchanged, the SQL code,
// the first engine code and the SQLSTATE.
[[noreturn]] void RaiseInterBaseError(Firebird::IStatus* status);

// Runs call(Status*) and gives its result; a failure of any client call in it
// is raised as InterBaseError.
template <typename Call> decltype(auto) Checked(Call&& call)
{
    struct OwnedStatus : Status {
        OwnedStatus() : Status(Master()->getStatus()) {}
        ~OwnedStatus() { dispose(); }
    } status;
    try {
        return std::forward<Call>(call)(static_cast<Status*>(&status));
    } catch (const Firebird::FbException& e) {
        RaiseInterBaseError(e.getStatus());
    }
}

} // namespace brenka::fb
