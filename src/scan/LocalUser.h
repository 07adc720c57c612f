#pragma once
// The name of a local user, as messages show it.

#include <string>

#include <sys/types.h>

namespace brenka {

// The user's login name, escaped as every shown name is; "uid N" when the
// system knows no name for it.
std::string LocalUserName(uid_t uid);

} // namespace brenka
