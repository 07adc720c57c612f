// The password shows nowhere: not in an error message, not in the output,
// not in the process's arguments, not in a file the program writes, after
// failing runs and succeeding ones alike.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProcess.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"
#include "TcpRelay.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

// A password the server refuses, made to be found if it leaks anywhere; it
// holds characters that parameter lines and shells treat specially.
const std::string kCanary = "Canary=Brenka;pw 'x\" 7Qz";
const fs::path kServerLog = "/var/log/firebird/firebird3.0.log";

class Credentials : public ::testing::Test {
protected:
    BoundedResult Run(const std::string& password, const std::vector<std::string>& args,
                      const std::function<void(pid_t)>& whileRunning = {})
    {
        BoundedRunOptions options;
        options.env = CliEnvironment(password);
        options.env["HOME"] = folder_.Path().string();
        options.env["TMPDIR"] = folder_.Path().string();
        options.workingDirectory = folder_.Path().string();
        options.whileRunning = whileRunning;
        const BoundedResult r = RunBounded(kCli, args, options);
        EXPECT_FALSE(r.hung);
        return r;
    }

    // Neither the run's output nor anything written in its folder, nor what
    // the client library added to the server's log, holds `secret`.
    void ExpectNowhere(const BoundedResult& r, const std::string& secret)
    {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << "on stdout: " << r.out;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << "on stderr: " << r.err;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(ReadFileText(entry.path()).find(secret), std::string::npos) << "in " << entry.path();
            }
        }
        EXPECT_EQ(LogSinceStart().find(secret), std::string::npos) << "in " << kServerLog;
    }

    std::string LogSinceStart() const
    {
        const std::string log = ReadFileText(kServerLog);
        return log.size() > logSize_ ? log.substr(logSize_) : std::string();
    }

    // The program's working folder, home and temporary folder, so that
    // whatever it writes lands there.
    TempFolder folder_{"brenka-credentials-"};
    std::size_t logSize_ = ReadFileText(kServerLog).size();
};

TEST_F(Credentials, RefusedAndFailingRunsDoNotShowThePassword)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const TcpRelay relay;
    // Relays to port 1, where nothing listens: each connection is closed at once.
    const TcpRelay deadEnd(1);
    struct Case {
        const char* what;
        std::string password;
        std::string location;
    };
    const std::string password = ServerCredentials().password;
    const Case cases[] = {
        {"password refused, local path", kCanary, db.Path()},
        {"password refused, through a port", kCanary, LocationThroughPort(relay.Port(), db.Path())},
        {"nothing listens", kCanary, LocationThroughPort(deadEnd.Port(), db.Path())},
        {"no such database", password, db.Path() + ".missing"},
        {"no such server", kCanary, "\\\\no-such-host.invalid\\" + db.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoundedResult r = Run(c.password, {"--adjust", c.location});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(r.err.empty());
        ExpectNowhere(r, c.password);
    }
}

TEST_F(Credentials, SucceedingRunsDoNotShowThePassword)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::string password = ServerCredentials().password;
    for (const char* format : {"table", "tsv", "json"}) {
        SCOPED_TRACE(format);
        const BoundedResult r = Run(password, {"--format", format, db.Path()});
        EXPECT_EQ(r.status, 1) << r.err;
        ExpectNowhere(r, password);
    }
}

// Caught in the middle of a scan: its arguments and every file it has open
// are free of the password.
TEST_F(Credentials, NotInArgumentsOrOpenFilesWhileRunning)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::string password = ServerCredentials().password;
    TcpRelay relay;
    relay.HoldAfter(20); // attached, and into the checks
    bool seen = false;
    const BoundedResult r = Run(password, {"--adjust", LocationThroughPort(relay.Port(), db.Path())}, [&](pid_t pid) {
        ASSERT_TRUE(relay.WaitHeld(std::chrono::seconds(30)));
        const fs::path process = "/proc/" + std::to_string(pid);
        EXPECT_EQ(ReadFileText(process / "cmdline").find(password), std::string::npos);
        for (const auto& fd : fs::directory_iterator(process / "fd")) {
            std::error_code error;
            const fs::path target = fs::read_symlink(fd.path(), error);
            if (!error && fs::is_regular_file(target, error)) {
                EXPECT_EQ(ReadFileText(target).find(password), std::string::npos) << "in the open file " << target;
            }
        }
        seen = true;
        relay.Release();
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.status, 1) << r.err;
    ExpectNowhere(r, password);
}

// From a password file: the password is in no argument, no variable of the
// environment and no file the run holds open, and the file is closed once
// read.
TEST_F(Credentials, PasswordFileIsReadAndClosedAndTheWordShowsNowhere)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::string password = ServerCredentials().password;
    const TempFolder secrets("brenka-secret-");
    const fs::path file = secrets.Path() / "password";
    std::ofstream(file) << password << "\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    TcpRelay relay;
    relay.HoldAfter(20); // attached, and into the checks
    bool seen = false;
    BoundedRunOptions options;
    options.env = CliEnvironment(password);
    options.env.erase("ISC_PASSWORD");
    options.workingDirectory = secrets.Path().string();
    options.whileRunning = [&](pid_t pid) {
        ASSERT_TRUE(relay.WaitHeld(std::chrono::seconds(30)));
        const fs::path process = "/proc/" + std::to_string(pid);
        EXPECT_EQ(ReadFileText(process / "cmdline").find(password), std::string::npos);
        EXPECT_EQ(ReadFileText(process / "environ").find(password), std::string::npos);
        for (const auto& fd : fs::directory_iterator(process / "fd")) {
            std::error_code error;
            const fs::path target = fs::read_symlink(fd.path(), error);
            EXPECT_NE(target, file) << "the password file is still open";
            if (!error && fs::is_regular_file(target, error)) {
                EXPECT_EQ(ReadFileText(target).find(password), std::string::npos) << "in the open file " << target;
            }
        }
        seen = true;
        relay.Release();
    };
    const BoundedResult r = RunBounded(
        kCli, {"--adjust", "--password-file", file.string(), LocationThroughPort(relay.Port(), db.Path())}, options);
    EXPECT_FALSE(r.hung);
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.find(password), std::string::npos);
    EXPECT_EQ(r.err.find(password), std::string::npos);
}

} // namespace
} // namespace brenka::test
