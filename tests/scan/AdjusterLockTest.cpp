// The adjuster lock: one holder per database identity, a wait that asks
// before each try, a lock file that cannot be swapped for a link, and a
// holder that dies letting go.

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scan/AdjusterLock.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

// An identity of this test's own, so that no real run meets its lock file,
// which is removed afterwards.
struct TestIdentity {
    TestIdentity() : text("test site\n/no/such/database-" + std::to_string(::getpid()) + "\n00") {}
    ~TestIdentity()
    {
        std::error_code ignored;
        fs::remove(AdjusterLock::LockFilePath(text), ignored);
    }
    std::string text;
};

// This process as a holder is named.
std::string ThisProcess()
{
    std::string program;
    std::ifstream("/proc/self/comm") >> program;
    const passwd* user = ::getpwuid(::geteuid());
    return program + ", process " + std::to_string(::getpid()) + ", user " + (user ? user->pw_name : "?");
}

TEST(AdjusterLock, OneHolderAtATime)
{
    const TestIdentity identity;
    auto first = std::make_unique<AdjusterLock>(identity.text, AdjusterLock::KeepWaiting());

    // Without waiting, or once the wait is given up: refused.
    EXPECT_THROW(AdjusterLock(identity.text, AdjusterLock::KeepWaiting()), DatabaseBusy);
    int asked = 0;
    std::string holder;
    EXPECT_THROW(AdjusterLock(identity.text,
                              [&](const std::string& told) {
                                  holder = told;
                                  return ++asked < 3;
                              }),
                 DatabaseBusy);
    EXPECT_EQ(asked, 3);
    // The holder is named: this process, its program and its user.
    EXPECT_EQ(holder, ThisProcess());
    try {
        AdjusterLock again(identity.text, AdjusterLock::KeepWaiting());
        ADD_FAILURE() << "taken twice";
    } catch (const DatabaseBusy& busy) {
        EXPECT_EQ(std::string(busy.what()), "Another adjusting run holds this database: " + ThisProcess() + ".");
    }

    // Another database is another lock.
    const TestIdentity other;
    EXPECT_NO_THROW(AdjusterLock(other.text + "x", AdjusterLock::KeepWaiting()));
    std::error_code ignored;
    fs::remove(AdjusterLock::LockFilePath(other.text + "x"), ignored);

    // A waiter takes the lock once the holder lets go.
    std::atomic<bool> waiting{false};
    std::thread release([&] {
        while (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        first.reset();
    });
    EXPECT_NO_THROW(AdjusterLock(identity.text, [&](const std::string&) {
        waiting = true;
        return true;
    }));
    release.join();
    EXPECT_TRUE(waiting);
    // Each holder removes the file when it lets go: nothing is left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(AdjusterLock::LockFilePath(identity.text))));
}

// The kernel lets go of the lock of a process that dies, however it dies.
TEST(AdjusterLock, AHolderThatDiesLetsGo)
{
    const TestIdentity identity;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const AdjusterLock held(identity.text, AdjusterLock::KeepWaiting());
        [[maybe_unused]] const ssize_t written = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_THROW(AdjusterLock(identity.text, AdjusterLock::KeepWaiting()), DatabaseBusy);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_NO_THROW(AdjusterLock(identity.text, AdjusterLock::KeepWaiting()));
}

// A symbolic link or another kind of file in the lock file's place is
// passed by, never followed: the lock is not held, what a link points to is
// left alone, and nothing is removed. The file it makes is this user's
// alone.
TEST(AdjusterLock, TakesOnlyARegularFileOfItsOwnName)
{
    const TestIdentity identity;
    const std::string path = AdjusterLock::LockFilePath(identity.text);
    const std::string target = path + ".target";
    std::ofstream(target) << "keep";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"symbolic link", [&] { fs::create_symlink(target, path); }, " is a symbolic link"},
        {"folder", [&] { fs::create_directory(path); }, " is a folder"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, " is a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::string reason;
        {
            const AdjusterLock passed(identity.text, AdjusterLock::KeepWaiting(),
                                      [&](const std::string& told) { reason = told; });
            EXPECT_FALSE(passed.Held());
        }
        EXPECT_EQ(reason, "the lock file " + path + c.reason);
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
        fs::remove(path);
    }
    std::string kept;
    std::ifstream(target) >> kept;
    EXPECT_EQ(kept, "keep");
    fs::remove(target);

    const AdjusterLock held(identity.text, AdjusterLock::KeepWaiting());
    EXPECT_TRUE(held.Held());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The lock files lie in a folder that only the running user may enter, so
// that no other user can open one: root's is /run/brenka, made with mode
// 0700. A folder in the temporary folder that another user made first is
// passed by, as a whole.
TEST(AdjusterLock, TheFolderIsTheUsersAlone)
{
    const TestIdentity identity;
    const std::string folder = AdjusterLock::LockFolder();
    {
        const AdjusterLock held(identity.text, AdjusterLock::KeepWaiting());
        EXPECT_TRUE(held.Held());
    }
    EXPECT_EQ(fs::path(AdjusterLock::LockFilePath(identity.text)).parent_path(), fs::path(folder));
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
    if (::geteuid() != 0)
        return;
    EXPECT_EQ(folder, "/run/brenka");

    // The user daemon, without a runtime folder, finds /tmp/brenka-UID made
    // by root: it holds nothing there and says why. (Not nobody, whose runs
    // other tests make.)
    const passwd* user = ::getpwnam("daemon");
    ASSERT_NE(user, nullptr);
    const std::string planted = "/tmp/brenka-" + std::to_string(user->pw_uid);
    std::error_code ignored;
    fs::remove_all(planted, ignored);
    ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
    ::chmod(planted.c_str(), 0777);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("XDG_RUNTIME_DIR");
        if (::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0)
            ::_exit(3);
        std::string reason = "held";
        try {
            const AdjusterLock passed(identity.text, AdjusterLock::KeepWaiting(),
                                      [&](const std::string& why) { reason = why; });
        } catch (const std::exception& error) {
            reason = error.what();
        }
        [[maybe_unused]] const ssize_t written = ::write(told[1], reason.data(), reason.size());
        ::_exit(0);
    }
    ::close(told[1]);
    char text[512] = "";
    const ssize_t n = ::read(told[0], text, sizeof text);
    ::close(told[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0),
              "the lock folder " + planted + " belongs to user root");
    EXPECT_TRUE(fs::is_empty(planted));
    fs::remove_all(planted, ignored);
}

} // namespace
} // namespace brenka::test
