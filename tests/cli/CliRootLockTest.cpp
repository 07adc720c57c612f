// Adjusting runs of root that take turns only with each other: no other
// user can open root's lock files, whatever root's runs leave behind, and of
// two runs that meet on one database exactly one reports each raise.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "scan/AdjusterLock.h"
#include "scan/DatabaseIdentity.h"
#include "CliTestSupport.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

BoundedResult Cli(const std::vector<std::string>& args, const std::vector<std::string>& asUser = {})
{
    BoundedRunOptions options;
    const Credentials c = ServerCredentials();
    options.env = {{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}};
    options.bound = std::chrono::seconds(60);
    if (asUser.empty())
        return RunBounded(kCli, args, options);
    std::vector<std::string> all = asUser;
    all.push_back(kCli);
    all.insert(all.end(), args.begin(), args.end());
    return RunBounded(all.front(), {all.begin() + 1, all.end()}, options);
}

const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};

std::string IdentityOf(const TempDatabase& db)
{
    Connection connection;
    db.Open(connection);
    return ReadDatabaseIdentity(connection).text;
}

// The effective user of a process, from its status file; -1 when gone.
long EffectiveUser(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Uid:", 0) == 0) {
            long real = -1, effective = -1;
            std::istringstream(line.substr(4)) >> real >> effective;
            return effective;
        }
    return -1;
}

// The user nobody opens and locks every file it can of `paths`, keeps the
// descriptors across exec, and becomes su waiting for a password (read from
// a pipe that the object holds open): a holder whose effective user is root.
class SetUidHolder {
public:
    explicit SetUidHolder(const std::vector<std::string>& paths)
    {
        int said[2], password[2];
        if (::pipe(said) != 0 || ::pipe(password) != 0)
            throw std::runtime_error("pipe");
        const std::string script = "$^F = 1000; my @held; $| = 1;"
                                   "for my $p (@ARGV) { if (open(my $f, '<', $p)) { if (flock($f, 6)) { push @held, "
                                   "$f; print qq(held $p\\n); }"
                                   " else { print qq(busy $p\\n); } } else { print qq(refused $p: $!\\n); } }"
                                   "print qq(ready\\n); close STDOUT; exec '/usr/bin/su', '-c', 'true', 'root' or die;";
        std::vector<std::string> args = {
            "/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/perl", "-e", script};
        args.insert(args.end(), paths.begin(), paths.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(password[0], STDIN_FILENO);
            ::dup2(said[1], STDOUT_FILENO);
            // su's prompt goes nowhere.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::close(said[0]);
            ::close(password[1]);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(said[1]);
        ::close(password[0]);
        passwordPipe_ = password[1];
        char buffer[4096];
        for (ssize_t n;
             report_.find("ready\n") == std::string::npos && (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
            report_.append(buffer, static_cast<std::size_t>(n));
        ::close(said[0]);
    }
    ~SetUidHolder()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(passwordPipe_);
    }
    SetUidHolder(const SetUidHolder&) = delete;
    SetUidHolder& operator=(const SetUidHolder&) = delete;

    pid_t Pid() const { return pid_; }
    // What the holder said of each path.
    const std::string& Report() const { return report_; }

private:
    pid_t pid_ = -1;
    int passwordPipe_ = -1;
    std::string report_;
};

// Root's adjusting run that dies by SIGPIPE, as `| head -c 400` ends it,
// leaves its lock file; an earlier version left one, readable by everyone, in
// /run/lock. The user nobody holds every one it can open through su, waiting
// for a password: root's next run is held by none of them.
TEST(CliRootLock, NoOtherUserCanHoldRootsLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root, with the user nobody beside it";
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::string identity = IdentityOf(db);
    const std::string lockFile = AdjusterLock::LockFilePath(identity);
    const std::string oldLockFile = "/run/lock/" + fs::path(lockFile).filename().string();

    // Root's run killed while it holds the lock leaves the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const AdjusterLock held(identity, AdjusterLock::KeepWaiting());
        ::raise(SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(fs::exists(lockFile));
    std::ofstream(oldLockFile).close();
    ::chmod(oldLockFile.c_str(), 0644);
    struct Remove {
        std::string path;
        ~Remove()
        {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } removeOld{oldLockFile}, removeLeft{lockFile};

    std::vector<std::string> paths = {oldLockFile};
    for (const auto& entry : fs::directory_iterator(AdjusterLock::LockFolder()))
        paths.push_back(entry.path().string());
    const SetUidHolder holder(paths);
    // The hostile holder is real: su runs as root and holds the old file.
    EXPECT_NE(holder.Report().find("held " + oldLockFile + "\n"), std::string::npos) << holder.Report();
    EXPECT_NE(holder.Report().find("refused " + lockFile + ": Permission denied\n"), std::string::npos)
        << holder.Report();
    for (int tries = 0; tries < 100 && EffectiveUser(holder.Pid()) != 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(EffectiveUser(holder.Pid()), 0);

    const BoundedResult r = Cli({"--adjust", "--format", "tsv", "--timeout", "5", db.Path()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kLaggingRows);
    EXPECT_LT(r.seconds, 4.0);
    EXPECT_EQ(db.QueryInt("SELECT GEN_ID(CUST_GEN, 0) FROM RDB$DATABASE"), 8);
    EXPECT_EQ(db.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE"), 120);
}

// The status of each lagging row in a json document.
std::map<std::string, std::string> Statuses(const std::string& json)
{
    std::map<std::string, std::string> statuses;
    for (const char* table : {"JEDTL", "CUST"}) {
        const std::size_t row = json.find("{\"table\": \"" + std::string(table) + "\"");
        if (row == std::string::npos)
            continue;
        const std::string key = "\"status\": \"";
        const std::size_t at = json.find(key, row);
        if (at == std::string::npos || at > json.find('}', row))
            continue;
        const std::size_t begin = at + key.size();
        statuses[table] = json.substr(begin, json.find('"', begin) - begin);
    }
    return statuses;
}

// Two adjusting runs started at once, round after round, as root and as
// one other user: each raise is reported as set by exactly one of them, and
// the other finds the row ok once its turn comes.
TEST(CliRootLock, TwoAdjustersReportEachRaiseOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root and as the user nobody";
    TempDatabase db;
    db.Execute(LaggingSchema());
    struct Round {
        const char* who;
        std::vector<std::string> asUser;
        int rounds;
    };
    for (const Round& round : {Round{"root", {}, 40}, Round{"nobody", kAsNobody, 10}}) {
        for (int n = 1; n <= round.rounds; ++n) {
            SCOPED_TRACE(std::string(round.who) + ", round " + std::to_string(n));
            db.Execute({"SET GENERATOR CUST_GEN TO 7", "SET GENERATOR JEDTLNO_GENERATOR TO 100"});
            const std::vector<std::string> args = {"--adjust", "--all", "--format", "json", db.Path()};
            BoundedResult first, second;
            std::thread other([&] { second = Cli(args, round.asUser); });
            first = Cli(args, round.asUser);
            other.join();
            const std::map<std::string, std::string> one = Statuses(first.out), two = Statuses(second.out);
            for (const char* table : {"JEDTL", "CUST"}) {
                SCOPED_TRACE(table);
                const std::string a = one.count(table) ? one.at(table) : "", b = two.count(table) ? two.at(table) : "";
                EXPECT_TRUE((a == "set" && b == "ok") || (a == "ok" && b == "set")) << a << " and " << b << "\n"
                                                                                    << first.out << second.out;
            }
            EXPECT_EQ(db.QueryInt("SELECT GEN_ID(CUST_GEN, 0) FROM RDB$DATABASE"), 8);
            EXPECT_EQ(db.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE"), 120);
        }
    }
}

} // namespace
} // namespace brenka::test
