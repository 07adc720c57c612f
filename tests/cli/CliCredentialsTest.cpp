// Where brenka-cli takes its password and role from: a password file read
// as isql-fb's -fetch_password reads it, refused when others may read it,
// and a role other than the product's, on the real server.

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "support/TempFolder.h"
#include "support/TempUser.h"

namespace brenka::test {
namespace {

std::string WriteSecret(const TempFolder& folder, const std::string& name, const std::string& text, mode_t mode)
{
    const std::string path = (folder.Path() / name).string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

Environment UserOnly()
{
    return {{"ISC_USER", ServerCredentials().user}};
}

TEST(CliCredentials, PasswordFileGivesTheFirstLineAndIsRefusedWhenOthersMayReadIt)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const TempFolder folder;
    const std::string password = ServerCredentials().password;

    // The first line, without its line end; what follows is not the password.
    const std::string file = WriteSecret(folder, "pw", password + "\nnot the password\n", 0600);
    const ProcessResult r = RunProcess(kCli, {"--format", "tsv", "--password-file", file, db.Path()}, UserOnly());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, kLaggingRows);
    EXPECT_EQ(r.err, "");

    // Ahead of ISC_PASSWORD, which is wrong here.
    Environment wrongEnvironment = UserOnly();
    wrongEnvironment["ISC_PASSWORD"] = "wrong";
    EXPECT_EQ(RunProcess(kCli, {"--format", "tsv", "--password-file=" + file, db.Path()}, wrongEnvironment).out,
              kLaggingRows);

    // A file others may read or write, an empty one, a folder: refused
    // before anything is opened, without a word of the password.
    struct Refused {
        std::string path, why;
    };
    const std::vector<Refused> refused = {
        {WriteSecret(folder, "readable", password + "\n", 0644),
         "other users can read or write it (mode 0644); make it readable by its owner alone, for example chmod "
         "0600."},
        {WriteSecret(folder, "writable", password + "\n", 0602),
         "other users can read or write it (mode 0602); make it readable by its owner alone, for example chmod "
         "0600."},
        {WriteSecret(folder, "empty", "", 0600), "it is empty."},
        {folder.Path().string(), "it is not a file."},
        {(folder.Path() / "missing").string(), "No such file or directory."},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.path);
        const ProcessResult no = RunProcess(kCli, {"--password-file", c.path, db.Path()}, UserOnly());
        EXPECT_EQ(no.status, 2);
        EXPECT_EQ(no.out, "");
        EXPECT_EQ(no.err, "brenka-cli: Cannot use the password file " + c.path + ": " + c.why + "\n");
        EXPECT_EQ(no.err.find(password), std::string::npos);
    }
    EXPECT_EQ(RunProcess(kCli, {"--password-file", "", db.Path()}, UserOnly()).status, 64);
}

// A user whose rights come only through a role of the database: the
// product's role (the default) gives nothing, --role gives the scan.
TEST(CliCredentials, RoleGivesTheRightsGrantedToIt)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const TempUser user(db, "BRENKA_ROLE_", "role pw");
    std::vector<std::string> grants = RightsForEveryone({"CUST"}, {"CUST_GEN"});
    for (std::string& grant : grants)
        grant.replace(grant.rfind("TO PUBLIC"), 9, "TO BRENKA_READER");
    grants.insert(grants.begin(), "CREATE ROLE BRENKA_READER");
    grants.push_back("GRANT BRENKA_READER TO " + user.SqlName());
    db.Execute(grants);
    const Environment login = {{"ISC_USER", user.Name()}, {"ISC_PASSWORD", "role pw"}};

    const ProcessResult withRole = RunProcess(kCli, {"--format", "tsv", "--role", "BRENKA_READER", db.Path()}, login);
    EXPECT_EQ(withRole.status, 1) << withRole.err;
    EXPECT_EQ(withRole.out, kLaggingRows);

    const ProcessResult product = RunProcess(kCli, {"--format", "tsv", db.Path()}, login);
    EXPECT_EQ(product.status, 2);
    EXPECT_NE(product.err.find("no permission for SELECT access to TABLE"), std::string::npos) << product.err;

    EXPECT_EQ(RunProcess(kCli, {"--role", "", db.Path()}, login).status, 64);
}

} // namespace
} // namespace brenka::test
