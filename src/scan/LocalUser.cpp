/*
 * Gives a user id's login name for messages, or else its number.
 */
#include "scan/LocalUser.h"

#include <vector>

#include <pwd.h>

#include "scan/NameText.h"

namespace brenka {

std::string LocalUserName(uid_t uid)
{
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // An error such as ERANGE, or no matching entry, gives the number instead.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return ShownName(found->pw_name);
    return "uid " + std::to_string(uid);
}

} // namespace brenka
