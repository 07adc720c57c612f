// brenka-cli at the edges of its input, on the real server: long paths,
// relative paths, bytes that are not text, and the password prompt's end of
// input and core dumps.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/RunProcess.h"
#include "support/TempUser.h"
#include "CliTestSupport.h"
#include "support/TempFolder.h"
#include "TcpRelay.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end; the server may read it.
class Folder {
public:
    explicit Folder(const std::string& prefix) : folder_(prefix), path_(folder_.Path().string())
    {
        folder_.OpenToEveryone();
    }
    const std::string& Path() const { return path_; }

private:
    TempFolder folder_;
    std::string path_;
};

std::string GeneratorValues(const TempDatabase& db)
{
    return std::to_string(db.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE")) + " " +
           std::to_string(db.QueryInt("SELECT GEN_ID(CUST_GEN, 0) FROM RDB$DATABASE"));
}

// Folders below `folder`, each name at most 200 characters (the file
// system allows 255), until the path has `length` characters; the server
// may look into each.
std::string DeepFolder(std::string folder, std::size_t length)
{
    while (folder.size() + 1 < length) {
        folder += "/" + std::string(std::min<std::size_t>(200, length - folder.size() - 1), 'd');
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    }
    return folder;
}

// Paths of about 300 and 800 characters name their database whole, as a
// bare path and in the network form: of two databases whose paths share all
// but their last characters, the one typed is opened and adjusted, the
// other left as it was.
TEST(CliEdge, LongPathsNameTheirDatabaseWholeInEveryForm)
{
    TempDatabase a;
    a.Execute(LaggingSchema());
    TempDatabase b;
    b.Execute(LaggingSchema());
    b.Execute({"SET GENERATOR CUST_GEN TO 5"});
    const std::string rowsA = kLaggingRows;
    const std::string rowsB = "JEDTL\tJEDTLNO_GENERATOR\t120\t100\tJEDETAILNO\nCUST\tCUST_GEN\t8\t5\tCUSTNO\n";
    const Folder folder("brenka-long-");

    for (const std::size_t length : {300u, 800u}) {
        const std::string deep = DeepFolder(folder.Path(), length - 6);
        const std::string pathA = deep + "/A.fdb", pathB = deep + "/B.fdb";
        if (!fs::exists(fs::symlink_status(pathA))) {
            fs::create_symlink(a.Path(), pathA);
            fs::create_symlink(b.Path(), pathB);
        }
        ASSERT_EQ(pathA.size(), length);

        for (const std::string& prefix : std::vector<std::string>{"", "\\\\localhost\\"}) {
            SCOPED_TRACE(std::to_string(length) + " characters, " + (prefix.empty() ? "bare path" : "network form"));
            const ProcessResult listedA = RunProcess(kCli, {"--format", "tsv", prefix + pathA}, WithCredentials());
            EXPECT_EQ(listedA.status, 1) << listedA.err;
            EXPECT_EQ(listedA.out, rowsA);
            const ProcessResult listedB = RunProcess(kCli, {"--format", "tsv", prefix + pathB}, WithCredentials());
            EXPECT_EQ(listedB.status, 1) << listedB.err;
            EXPECT_EQ(listedB.out, rowsB);

            const ProcessResult adjusted =
                RunProcess(kCli, {"--adjust", "--format", "tsv", prefix + pathB}, WithCredentials());
            EXPECT_EQ(adjusted.status, 1) << adjusted.err;
            EXPECT_EQ(adjusted.out, rowsB);
            EXPECT_EQ(GeneratorValues(b), "120 8");
            EXPECT_EQ(GeneratorValues(a), "100 7") << "the other database is untouched";
            b.Execute({"SET GENERATOR JEDTLNO_GENERATOR TO 100", "SET GENERATOR CUST_GEN TO 5"});
        }
    }
}

// The server form needs a colon in the path, and the server on this machine
// opens no path that holds one: at any length the run gets that far, and
// the error is the server's own. The attach, read on its way through a
// relay, holds the whole path: nothing cut it short.
TEST(CliEdge, LongPathsInTheServerFormReachTheServer)
{
    const Folder folder("brenka-long-");
    const std::string colon = folder.Path() + "/C:";
    fs::create_directory(colon);
    for (const std::size_t length : {300u, 800u}) {
        SCOPED_TRACE(length);
        const std::string path = DeepFolder(colon, length - 6) + "/B.fdb";
        ASSERT_EQ(path.size(), length);
        const TcpRelay relay;
        const ProcessResult r =
            RunProcess(kCli, {"127.0.0.1/" + std::to_string(relay.Port()) + ":" + path}, WithCredentials());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "brenka-cli: 127.0.0.1/" + std::to_string(relay.Port()) + ":" + path + ": unavailable database.\n");
        EXPECT_NE(relay.ClientSaid().find(path), std::string::npos) << "the attach did not carry the whole path";
    }
}

// The server would look for a relative path in its own folder.
TEST(CliEdge, TakesARelativePathFromTheCurrentFolder)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const fs::path path = db.Path();
    BoundedRunOptions options;
    options.env = WithCredentials();
    options.workingDirectory = path.parent_path().string();
    for (const std::string& typed : {path.filename().string(), "./" + path.filename().string()}) {
        const BoundedResult r = RunBounded(kCli, {"--format", "tsv", typed}, options);
        EXPECT_EQ(r.status, 1) << typed << ": " << r.err;
        EXPECT_EQ(r.out, kLaggingRows);
    }
    options.workingDirectory = path.parent_path().parent_path().string();
    const std::string typed = (path.parent_path().filename() / path.filename()).string();
    const BoundedResult r = RunBounded(kCli, {"--format", "tsv", typed}, options);
    EXPECT_EQ(r.status, 1) << typed << ": " << r.err;
}

// Under a UTF-8 locale and under "C" alike: UTF-8 bytes are taken as they
// are, other bytes are refused without being shown, in arguments (exit 64)
// and in the environment (exit 2).
TEST(CliEdge, TakesUtf8WhateverTheLocaleAndRefusesOtherBytes)
{
    const Credentials c = ServerCredentials();
    std::string longPath = "/tmp/";
    for (int i = 0; i < 251; ++i)
        longPath += "\u00E9"; // 256 characters, 507 bytes
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        struct Case {
            Environment env;
            std::vector<std::string> args;
            int status;
            std::string errStart;
        };
        const Case cases[] = {
            // Taken whole: the server says the file is not there.
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}},
             {longPath},
             2,
             "brenka-cli: " + longPath + ": I/O error during \"open\" operation for file \"" + longPath + "\"\n" +
                 "brenka-cli: " + longPath + ": -Error while trying to open file\n"},
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}}, {"/tmp/d\xE9mu.fdb"}, 64, "brenka-cli: argument 1 "},
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}},
             {"--user", "d\xE9mu", "/x.fdb"},
             64,
             "brenka-cli: argument 2 "},
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", "pass\xE9"}}, {"/x.fdb"}, 2, "brenka-cli: ISC_PASSWORD is "},
            {{{"ISC_USER", "d\xE9mu"}, {"ISC_PASSWORD", c.password}}, {"/x.fdb"}, 2, "brenka-cli: ISC_USER is "},
        };
        for (const Case& k : cases) {
            Environment env = k.env;
            env["LC_ALL"] = locale;
            const ProcessResult r = RunProcess(kCli, k.args, env);
            EXPECT_EQ(r.status, k.status) << r.err;
            EXPECT_EQ(r.err.rfind(k.errStart, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\xE9'), std::string::npos) << "the refused bytes are shown";
            EXPECT_EQ(r.out, "");
        }
    }
}

// A database at a path beyond ASCII, opened by a user whose name and
// password are beyond ASCII too, under the "C" locale and a UTF-8 one, as a
// bare path (the local server's probe attaches with that user) and in the
// network form.
TEST(CliEdge, NonAsciiPathUserAndPasswordInAnyLocale)
{
    // Dialect 3, where the user's name can be written in SQL.
    const TempDatabase db(3, "d\u00E9mu \u00E4\u00F6\u00FC.fdb");
    std::vector<std::string> sql = LaggingSchema();
    const std::vector<std::string> grants = RightsForEveryone({"CUST"}, {"CUST_GEN"});
    sql.insert(sql.end(), grants.begin(), grants.end());
    db.Execute(sql);
    const TempUser user(db, "J\u00DCRGEN_", "p\u00E4ssw\u00F6rd");

    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::string& location : {db.Path(), "\\\\localhost\\" + db.Path()}) {
            SCOPED_TRACE(std::string(locale) + " " + location);
            const Environment env = {
                {"ISC_USER", user.Name()}, {"ISC_PASSWORD", user.Login().password}, {"LC_ALL", locale}};
            const ProcessResult r = RunProcess(kCli, {"--format", "tsv", location}, env);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.out, kLaggingRows);
        }
    }
}

// Ctrl-D at the prompt ends the line it was typed on, so that the error
// that follows starts a line of its own.
TEST(CliEdge, EndOfInputAtThePromptEndsTheLine)
{
    const Credentials c = ServerCredentials();
    TerminalOptions options;
    options.answerAfter = "Password for " + c.user + ": ";
    options.answer = "\x04";
    options.lineEnd = false;
    const ProcessResult r = RunOnTerminal(kCli, {"/nowhere.fdb"}, {{"ISC_USER", c.user}}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(options.answerAfter +
                         "\r\nbrenka-cli: /nowhere.fdb: The following connection settings are invalid:"),
              std::string::npos)
        << ::testing::PrintToString(r.out);
}

bool HoldsACoreDump(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("core", 0) == 0)
            return true;
    return false;
}

// A core dump taken at the prompt would hold what was typed so far (and, on
// the way to the prompt, the environment's password). None is written.
TEST(CliEdge, NoCoreDumpAtThePrompt)
{
    std::ifstream patternFile("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(patternFile, pattern);
    if (pattern.rfind("core", 0) != 0)
        GTEST_SKIP() << "core dumps go to \"" << pattern << "\", not into the working folder";

    // Ctrl-\ sends SIGQUIT, whose default is a core dump.
    const Credentials c = ServerCredentials();
    TerminalOptions options;
    options.answer = "\x1c";
    options.lineEnd = false;
    options.coreDumps = true;

    const Folder control("brenka-core-");
    options.workingDirectory = control.Path();
    options.answerAfter = "ready";
    const ProcessResult dumped = RunOnTerminal("/bin/sh", {"-c", "echo ready; exec cat"}, {}, options);
    EXPECT_EQ(dumped.signal, SIGQUIT);
    if (!HoldsACoreDump(control.Path()))
        GTEST_SKIP() << "this machine writes no core dump even for a plain program";

    const Folder folder("brenka-core-");
    options.workingDirectory = folder.Path();
    options.answerAfter = "Password for " + c.user + ": ";
    const ProcessResult r = RunOnTerminal(kCli, {"/nowhere.fdb"}, {{"ISC_USER", c.user}}, options);
    EXPECT_EQ(r.signal, SIGQUIT) << r.out;
    EXPECT_FALSE(HoldsACoreDump(folder.Path()));
}

} // namespace
} // namespace brenka::test
