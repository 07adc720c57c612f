// brenka-cli at the edges of its input, on the real server: paths at and
// past the length limit, relative paths, bytes that are not text, and the
// password prompt's end of input and core dumps.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/BoundedRun.h"
#include "support/TempUser.h"
#include "CliTestSupport.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end; the server may read it.
class Folder {
public:
    explicit Folder(const std::string& prefix)
    {
        std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot create a temporary folder");
        path_ = pattern;
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string GeneratorValues(const TempDatabase& db)
{
    return std::to_string(db.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE")) + " " +
           std::to_string(db.QueryInt("SELECT GEN_ID(CUST_GEN, 0) FROM RDB$DATABASE"));
}

// A path of exactly 255 characters names the database; the same path with
// more behind it, which cut to 255 characters would name that database, is
// refused, and nothing is adjusted. The bare path and the network form agree.
TEST(CliEdge, APathPastTheLimitIsRefusedInEveryForm)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const Folder folder("brenka-limit-");
    const std::string at255 = folder.Path() + "/" + std::string(255 - folder.Path().size() - 5, 'p') + ".fdb";
    ASSERT_EQ(at255.size(), 255u);
    fs::create_symlink(db.Path(), at255);
    const std::string past = at255 + ".copy";
    const std::string refusal = "The database path has 260 characters; at most 255 are allowed.\n";

    for (const std::string& prefix : std::vector<std::string>{"", "\\\\localhost\\"}) {
        SCOPED_TRACE(prefix + "...");
        const ProcessResult atLimit = RunProcess(kCli, {"--format", "tsv", prefix + at255}, WithCredentials());
        EXPECT_EQ(atLimit.status, 1) << atLimit.err;
        EXPECT_EQ(atLimit.out, kLaggingRows);

        const ProcessResult pastLimit =
            RunProcess(kCli, {"--adjust", "--format", "tsv", prefix + past}, WithCredentials());
        EXPECT_EQ(pastLimit.status, 2);
        EXPECT_EQ(pastLimit.out, "");
        EXPECT_EQ(pastLimit.err, refusal);
        EXPECT_EQ(GeneratorValues(db), "100 7");
    }

    // The server form needs a colon in the path, which the server on this
    // machine cannot open: at the limit the server's error comes, past it
    // the same refusal.
    const std::string colonAt255 = "/C:" + at255.substr(3);
    const ProcessResult atLimit = RunProcess(kCli, {"localhost:" + colonAt255}, WithCredentials());
    EXPECT_EQ(atLimit.status, 2);
    EXPECT_EQ(atLimit.err.find("at most 255"), std::string::npos) << atLimit.err;
    const ProcessResult pastLimit =
        RunProcess(kCli, {"--adjust", "localhost:" + colonAt255 + ".copy"}, WithCredentials());
    EXPECT_EQ(pastLimit.status, 2);
    EXPECT_EQ(pastLimit.err, refusal);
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
// are (and counted as characters), other bytes are refused without being
// shown, in arguments (exit 64) and in the environment (exit 2).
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
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}},
             {longPath},
             2,
             "The database path has 256 characters; at most 255 are allowed.\n"},
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}}, {"/tmp/d\xE9mu.fdb"}, 64, "brenka-cli: argument 1 "},
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", c.password}},
             {"--user", "d\xE9mu", "/x.fdb"},
             64,
             "brenka-cli: argument 2 "},
            {{{"ISC_USER", c.user}, {"ISC_PASSWORD", "pass\xE9"}}, {"/x.fdb"}, 2, "ISC_PASSWORD is "},
            {{{"ISC_USER", "d\xE9mu"}, {"ISC_PASSWORD", c.password}}, {"/x.fdb"}, 2, "ISC_USER is "},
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
    EXPECT_NE(r.out.find(options.answerAfter + "\r\nThe following connection settings are invalid:"), std::string::npos)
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
