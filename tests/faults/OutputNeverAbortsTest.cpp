// An output that cannot be written, with one database named eight times
// among others (the sql script's one database alone), whatever the format
// and the jobs: the run ends with exit 2
// and one "Cannot write the output" line, every stderr line its own, never
// by std::terminate; --output leaves no new file behind and the old file as
// it was. Into /dev/full, and into a file on a full 64 KB tmpfs.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/FileText.h"
#include "support/RunProcess.h"
#include "support/TempFolder.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldContent = "the report before\n";
const std::string kFailed = "brenka-cli: Cannot write the output: No space left on device.";

// A tmpfs of 64 KB, filled but for the old file, unmounted with the object.
class FullTmpfs {
public:
    FullTmpfs()
    {
        if (::mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            return;
        mounted_ = true;
        std::ofstream(Report()) << kOldContent;
        std::ofstream filler(folder_.Path() / "filler");
        const std::string block(1024, 'x');
        while (filler << block && filler.flush()) {
        }
    }
    ~FullTmpfs()
    {
        if (mounted_)
            ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Report() const { return (folder_.Path() / "report.out").string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TempFolder folder_{"brenka-full-"};
    bool mounted_ = false;
};

TEST(OutputNeverAborts, AnOutputThatCannotBeWrittenEndsWithExit2)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts a tmpfs: runs as root";
    TempDatabase db;
    db.Execute(LaggingSchema());
    TempDatabase other;
    other.Execute(LaggingSchema());
    // The one database eight times, another between.
    std::vector<std::string> databases(4, db.Path());
    databases.push_back(other.Path());
    databases.insert(databases.end(), 4, db.Path());

    FullTmpfs full;
    ASSERT_TRUE(full.Mounted()) << "cannot mount a tmpfs here";
    const std::vector<std::string> filled = full.Names();

    for (const char* target : {"/dev/full", "tmpfs"}) {
        for (const char* format : {"table", "tsv", "json", "sql", "openmetrics"}) {
            for (const char* jobs : {"1", "4"}) {
                SCOPED_TRACE(std::string(target) + ", " + format + ", --jobs " + jobs);
                std::vector<std::string> args = {"--format", format, "--jobs", jobs};
                BoundedRunOptions options;
                options.env = CliEnvironment(ServerCredentials().password);
                if (std::string(target) == "/dev/full")
                    options.stdoutTo = "/dev/full";
                else
                    args.insert(args.end(), {"--output", full.Report()});
                // The script is written for one database only.
                if (std::string(format) == "sql")
                    args.push_back(db.Path());
                else
                    args.insert(args.end(), databases.begin(), databases.end());
                const BoundedResult r = RunBounded(kCli, args, options);
                ASSERT_FALSE(r.hung);
                EXPECT_EQ(r.signal, 0) << r.err;
                EXPECT_EQ(r.status, 2) << r.err;
                // Every line of stderr is the program's; the failure told once.
                int failures = 0;
                std::istringstream lines(r.err);
                for (std::string line; std::getline(lines, line);) {
                    EXPECT_EQ(line.rfind("brenka-cli: ", 0), 0u) << line;
                    failures += line == kFailed;
                }
                EXPECT_EQ(failures, 1) << r.err;
                EXPECT_EQ(ReadFileText(full.Report()), kOldContent);
                EXPECT_EQ(full.Names(), filled);
            }
        }
    }
}

} // namespace
} // namespace brenka::test
