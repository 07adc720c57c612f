// Every way of naming a database on a server opens the database typed, on the
// real server: host:/path with a host name, an address and a port or service,
// the client library's URLs, and an IPv6 address through a relay on ::1.

#include <array>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

std::string HostName()
{
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "";
    return name.data();
}

TEST(CliLocationForms, EachServerFormOpensTheDatabaseTyped)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::string path = db.Path();
    ASSERT_TRUE(path.starts_with("/"));
    TcpRelay relay6(3050, RelayListen::Ipv6);
    const std::string port6 = std::to_string(relay6.Port());

    const std::string host = HostName();
    ASSERT_FALSE(host.empty());
    for (const std::string& location :
         {"localhost:" + path, "LocalHost:" + path, "127.0.0.1:" + path, "localhost/3050:" + path,
          "127.0.0.1/gds_db:" + path, host + ":" + path, "inet://localhost/" + path, "inet4://127.0.0.1:3050/" + path,
          "[::1]/" + port6 + ":" + path, "inet6://[::1]:" + port6 + "/" + path}) {
        SCOPED_TRACE(location);
        const ProcessResult r = RunProcess(kCli, {"--format", "tsv", location}, WithCredentials());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, kLaggingRows);
        EXPECT_EQ(r.err, "");
    }
    // Both IPv6 forms came through the relay on ::1.
    EXPECT_GT(relay6.Answers(), 0u);
}

} // namespace
} // namespace brenka::test
