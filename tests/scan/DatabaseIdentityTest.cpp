// When the server's account of a database proves which one it is: by the
// file's own identity, or by a file name that cannot have been cut short.

#include <string>

#include <gtest/gtest.h>

#include "db/DatabaseOrigin.h"
#include "scan/DatabaseIdentity.h"

namespace brenka {
namespace {

TEST(DatabaseIdentity, ProvenOnlyByAWholeAnswer)
{
    const std::string whole(253, 'a');
    const std::string cut(254, 'a');
    struct Case {
        const char* what;
        DatabaseOrigin origin;
        bool proven;
    };
    const Case cases[] = {
        {"file identity", {"vm", "/db/a.fdb", "cdef", "00fe"}, true},
        {"file identity beside a name cut short", {"vm", cut, "cdef", "00fe"}, true},
        {"whole name without a file identity", {"vm", "/" + whole.substr(1), "cdef", ""}, true},
        {"name that may be cut, no file identity", {"vm", "/" + cut.substr(1), "cdef", ""}, false},
        {"name longer still", {"vm", std::string(300, 'a'), "cdef", ""}, false},
        {"no creation stamp", {"vm", "/db/a.fdb", "", "00fe"}, false},
        {"no site", {"", "/db/a.fdb", "cdef", "00fe"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdentityOf(c.origin).proven, c.proven) << c.what;

    // The file's identity names it whatever its path; without it, two names
    // are two identities.
    EXPECT_EQ(IdentityOf({"vm", "/db/a.fdb", "cdef", "00fe"}).text,
              IdentityOf({"vm", "/l/b.fdb", "cdef", "00fe"}).text);
    EXPECT_NE(IdentityOf({"vm", "/db/a.fdb", "cdef", "00fe"}).text,
              IdentityOf({"vm", "/db/a.fdb", "cdef", "00ff"}).text);
    EXPECT_NE(IdentityOf({"vm", "/db/a.fdb", "cdef", ""}).text, IdentityOf({"vm", "/l/b.fdb", "cdef", ""}).text);
    EXPECT_NE(IdentityOf({"vm", "/db/a.fdb", "cdef", "00fe"}).text,
              IdentityOf({"vm", "/db/a.fdb", "cdee", "00fe"}).text);
}

} // namespace
} // namespace brenka
