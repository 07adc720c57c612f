// --output into what is not a regular file, run as root as cron runs it:
// devices and FIFOs are written in place and stay what they are, links are
// followed only when this user or root owns them, and what cannot be
// written is refused before anything is read or changed. Every device node
// is made in the test's own folder.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

class CliOutputTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "makes device nodes and files of the user nobody: runs as root";
        db_.Execute(LaggingSchema());
    }

    // With `adjust`, a run that went on would raise the lagging generators.
    ProcessResult Run(const std::string& output, bool adjust = true)
    {
        std::vector<std::string> args = {"--format", "tsv", "--output", output, db_.Path()};
        if (adjust)
            args.insert(args.begin(), "--adjust");
        return RunProcess(kCli, args, WithCredentials());
    }
    // The generators as the database holds them: unchanged while both lag.
    bool StillLagging() const
    {
        return db_.QueryInt("SELECT GEN_ID(CUST_GEN, 0) FROM RDB$DATABASE") == 7 &&
               db_.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE") == 100;
    }

    TempDatabase db_;
    TempFolder folder_{"brenka-output-"};
    std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }
};

// A character device is written into and stays the device it was.
TEST_F(CliOutputTarget, ACharacterDeviceIsWrittenInPlace)
{
    struct Case {
        const char* what;
        unsigned minor; // of the memory devices (major 1)
        int status;
        std::string err;
    };
    // The full device first: its failed write stops the run before its
    // first raise, so the null device's run still has rows to write.
    const Case cases[] = {
        {"a full device", 7, 2, "brenka-cli: Cannot write the output: No space left on device.\n"},
        {"a null device", 3, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string node = Path("device");
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, c.minor)), 0);
        const struct stat before = StatOf(node);
        const ProcessResult r = Run(node);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        const struct stat after = StatOf(node);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, ::makedev(1, c.minor));
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"device"});
        EXPECT_EQ(StillLagging(), c.status == 2);
        fs::remove(node);
    }
}

// A FIFO is written into for its reader, and stays a FIFO.
TEST_F(CliOutputTarget, AFifoIsWrittenForItsReader)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0640), 0);
    // Opened without waiting, so that a run that never opens the FIFO
    // cannot hold the test; the output is small enough for the pipe.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ProcessResult r = Run(fifo);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string read;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        read.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(read, kLaggingRows);
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"fifo"});
}

// A link of this user's (root's) is followed: the file it names is replaced
// whole in its own folder, keeping its owner, group and permissions, and the
// link stays. So is a file of another user that root replaces.
TEST_F(CliOutputTarget, ALinkOfOnesOwnLeadsToTheFileItNames)
{
    const fs::path elsewhere = folder_.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    const std::string report = (elsewhere / "report.tsv").string();
    struct Case {
        const char* what;
        std::string output; // what --output names
    };
    fs::create_symlink("elsewhere/report.tsv", Path("relative-link"));
    fs::create_symlink(Path("relative-link"), Path("link-to-link"));
    const Case cases[] = {
        {"a relative link", Path("relative-link")},
        {"a link to a link", Path("link-to-link")},
        {"the file itself", report},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(report, "old content\n");
        ASSERT_EQ(::chown(report.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod(report.c_str(), 0640), 0);
        const ProcessResult r = Run(c.output, false);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFileText(report), kLaggingRows);
        const struct stat after = StatOf(report);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(after.st_gid, kNogroup);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_TRUE(fs::is_symlink(Path("relative-link")));
        EXPECT_TRUE(fs::is_symlink(Path("link-to-link")));
        EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"report.tsv"});
    }
}

// What cannot be written, or may not be followed, is refused with exit 2
// before anything is read: nothing raised, and the thing left as it was.
TEST_F(CliOutputTarget, RefusesWhatItMustNotWrite)
{
    const std::string kept = Path("kept");
    WriteFile(kept, "root's own\n");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string why;
    };
    const Case cases[] = {
        {"a link that the user nobody owns",
         [&](const std::string& at) {
             fs::create_symlink(kept, at);
             ASSERT_EQ(::lchown(at.c_str(), kNobody, kNogroup), 0);
         },
         "it is a symbolic link of user nobody, and only links of this user or root are followed"},
        {"a link to nothing", [&](const std::string& at) { fs::create_symlink(Path("nothing"), at); },
         "it is a symbolic link to nothing"},
        {"a link to a folder", [&](const std::string& at) { fs::create_symlink(folder_.Path(), at); },
         "it is a folder"},
        {"a folder", [](const std::string& at) { fs::create_directory(at); }, "it is a folder"},
        {"a block device",
         [](const std::string& at) { ASSERT_EQ(::mknod(at.c_str(), S_IFBLK | 0600, ::makedev(7, 0)), 0); },
         "it is a block device"},
        {"a socket",
         [](const std::string& at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             at.copy(address.sun_path, sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "it is a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = Path("target");
        c.make(at);
        const struct stat before = StatOf(at);
        const ProcessResult r = Run(at);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "brenka-cli: Cannot write " + at + ": " + c.why + ".\n");
        EXPECT_EQ(r.out, "");
        const struct stat after = StatOf(at);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(ReadFileText(kept), "root's own\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path("nothing"))));
        EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"kept", "target"}));
        fs::remove(at);
    }
    EXPECT_TRUE(StillLagging());
}

// A folder link that another user plants in a sticky folder that everyone
// may write (as /tmp is) leads root's output nowhere, whatever the kernel's
// own protection of links: refused with exit 2, and the file behind it
// unchanged. Links of root's own along the path are followed.
TEST_F(CliOutputTarget, AFolderLinkOfAnotherUserOnThePathIsRefused)
{
    const fs::path sticky = folder_.Path() / "sticky";
    fs::create_directory(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const fs::path victim = folder_.Path() / "victim";
    fs::create_directory(victim);
    const std::string report = (victim / "report.tsv").string();
    WriteFile(report, "root's own\n");
    const fs::path planted = sticky / "plant";
    fs::create_symlink(victim, planted);
    ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNogroup), 0);
    // The same link twice over, and behind a link of root's.
    fs::create_symlink(planted, sticky / "roots-link");

    for (const fs::path& through : {planted, sticky / "roots-link"}) {
        SCOPED_TRACE(through.string());
        const std::string output = (through / "report.tsv").string();
        const ProcessResult r = Run(output);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "brenka-cli: Cannot write " + output + ": " + planted.string() +
                             " is a symbolic link of user nobody, and only links of this user or root are followed.\n");
        EXPECT_EQ(ReadFileText(report), "root's own\n");
        EXPECT_EQ(Names(victim), std::vector<std::string>{"report.tsv"});
        EXPECT_EQ(Names(sticky), (std::vector<std::string>{"plant", "roots-link"}));
    }
    EXPECT_TRUE(StillLagging());

    // Root's own folder links, relative and absolute, lead to the file.
    fs::create_directory(folder_.Path() / "real");
    fs::create_symlink("real", folder_.Path() / "relative");
    fs::create_symlink(folder_.Path() / "relative", sticky / "absolute");
    const std::string through = (sticky / "absolute" / ".." / "real" / "out.tsv").string();
    const ProcessResult r = Run(through, false);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileText(folder_.Path() / "real" / "out.tsv"), kLaggingRows);
}

// --output naming the program's own standard output writes to it as it is:
// into a pipe, appended to a file opened with >>, and onto a terminal.
TEST_F(CliOutputTarget, StandardOutputByName)
{
    const std::string appended = Path("appended");
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> run = {kCli, "--format", "tsv", "--output", name, db_.Path()};
        // bash: the pipeline's status is the program's.
        std::vector<std::string> piped = {"-c", "set -o pipefail; \"$@\" | cat", "bash"};
        piped.insert(piped.end(), run.begin(), run.end());
        const ProcessResult pipe = RunProcess("/bin/bash", piped, WithCredentials());
        EXPECT_EQ(pipe.status, 1) << pipe.err;
        EXPECT_EQ(pipe.out, kLaggingRows);
        EXPECT_EQ(pipe.err, "");

        WriteFile(appended, "kept\n");
        std::vector<std::string> append = {"-c", "\"$@\" >> " + appended, "bash"};
        append.insert(append.end(), run.begin(), run.end());
        const ProcessResult file = RunProcess("/bin/bash", append, WithCredentials());
        EXPECT_EQ(file.status, 1) << file.err;
        EXPECT_EQ(ReadFileText(appended), "kept\n" + kLaggingRows);
        EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"appended"});

        const ProcessResult terminal =
            RunOnTerminal(kCli, {"--format", "tsv", "--output", name, db_.Path()}, WithCredentials());
        EXPECT_EQ(terminal.status, 1) << terminal.out;
        EXPECT_NE(terminal.out.find("JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\r\n"), std::string::npos)
            << terminal.out;
    }
}

} // namespace
} // namespace brenka::test
