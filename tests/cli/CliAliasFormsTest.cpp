// Form by form, brenka-cli opens the database that isql-fb opens: an alias
// of the server's databases.conf behind every way of naming a server, the
// path behind a blank, and the texts that open nothing with neither. Runs
// alone: it adds an alias to the server's databases.conf, which every test
// of the server shares, and writes the file back as it was.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "support/ServerAlias.h"

namespace brenka::test {
namespace {

// Whether isql-fb opens `location` as the database at `path`: the file the
// server says it opened.
bool IsqlOpens(const std::string& location, const std::string& path)
{
    const std::string script = "/tmp/brenka-alias-" + std::to_string(::getpid()) + ".sql";
    {
        std::ofstream(script) << "select rdb$get_context('SYSTEM', 'DB_NAME') from rdb$database;\n";
    }
    const ProcessResult r = RunProcess("/usr/bin/isql-fb", {"-q", "-i", script, location}, WithCredentials());
    std::remove(script.c_str());
    return r.status == 0 && r.out.find(path) != std::string::npos;
}

// Whether brenka-cli opens it as that database: the rows it lists are the
// database's own.
bool CliOpens(const std::string& location, std::string& err)
{
    const ProcessResult r = RunProcess(kCli, {"--format", "tsv", location}, WithCredentials());
    err = r.err;
    return r.status == 1 && r.out == kLaggingRows && r.err.empty();
}

TEST(CliAliasForms, EachFormOpensWhatIsqlOpens)
{
    if (!ServerAlias::Writable())
        GTEST_SKIP() << "the server's aliases cannot be written here";
    TempDatabase db;
    db.Execute(LaggingSchema());
    const ServerAlias alias("brenka_forms_", db.Path());
    const std::string& name = alias.Name();
    const std::string& path = db.Path();

    struct Form {
        std::string location;
        bool opens;
    };
    const std::vector<Form> forms = {
        {"localhost:" + name, true},
        {"LocalHost:" + name, true},
        {"127.0.0.1:" + name, true},
        {"127.0.0.1/3050:" + name, true},
        {"localhost/gds_db:" + name, true},
        {"inet://localhost/" + name, true},
        {name, true},
        {"localhost:" + path, true},
        {"localhost: " + path, true},
        {"localhost: " + name, true},
        // Neither opens these: a server form whose name is a server form
        // again, and a drive letter.
        {"localhost:localhost:" + name, false},
        {"C:" + name, false},
        {"localhost:", false},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.location);
        std::string err;
        EXPECT_EQ(IsqlOpens(form.location, path), form.opens);
        EXPECT_EQ(CliOpens(form.location, err), form.opens) << err;
    }
}

// A location taken as a file on this machine that the server calls an
// unavailable database says how it was read; a server form does not.
TEST(CliAliasForms, AnUnavailableBarePathSaysItWasReadAsALocalFile)
{
    const ProcessResult bare = RunProcess(kCli, {"C:kelda"}, WithCredentials());
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err,
              "brenka-cli: C:kelda: unavailable database. The location was read as a file on this machine.\n");
    const ProcessResult host = RunProcess(kCli, {"localhost:localhost:kelda"}, WithCredentials());
    EXPECT_EQ(host.status, 2);
    EXPECT_EQ(host.err, "brenka-cli: localhost:localhost:kelda: unavailable database.\n");
}

} // namespace
} // namespace brenka::test
