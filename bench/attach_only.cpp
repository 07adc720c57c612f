// Attaches to a database as brenka-cli does (the same parameters: role
// KELDA_USER, SQL dialect 1) and detaches at once, so that the cost of the
// attach alone can be counted.
//
//   attach_only SERVER DATABASE      (credentials from ISC_USER / ISC_PASSWORD)

#include "db/Connection.h"

#include <cstdlib>
#include <iostream>
#include <string>

using namespace brenka;

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: attach_only SERVER DATABASE\n";
        return 64;
    }
    try {
        Connection c;
        c.DriverName = "IB";
        c.Params = {"Database=" + std::string(argv[2]), "RoleName=KELDA_USER", "User_Name=" + Env("ISC_USER"),
                    "Password=" + Env("ISC_PASSWORD"),  "SQLDialect=1",        "DriverID=IB",
                    "Server=" + std::string(argv[1])};
        c.Open();
        c.Close();
    } catch (const std::exception& e) {
        std::cerr << "attach_only: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
