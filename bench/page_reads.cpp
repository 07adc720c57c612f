// Counts the database pages one command makes the server read and fetch: it
// attaches to DATABASE on the local server, runs COMMAND, and prints the
// growth of the database's page counters (MON$IO_STATS) meanwhile as
// "reads=R fetches=F". Holding the attachment keeps the database open, so the
// server's page cache starts cold for the command (the operating system's
// file cache may still hold the pages: reads are pages the server had to ask
// for, not disk reads). The command's exit status is passed on.
//
//   page_reads DATABASE COMMAND [ARGS...]      (credentials from ISC_USER /
//                                                ISC_PASSWORD)

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

using namespace brenka;

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

struct Counters {
    long long reads = 0;
    long long fetches = 0;
};

// The database-wide counters, as seen by a fresh transaction (the monitoring
// tables keep one picture per transaction).
Counters Read(Connection& c)
{
    Transaction t(c);
    t.StartTransaction({.readOnly = true});
    Query q(c, t);
    q.SQL = {"SELECT CAST(MON$PAGE_READS AS VARCHAR(20)) AS R, CAST(MON$PAGE_FETCHES AS VARCHAR(20)) AS F",
             "FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0"};
    q.Open();
    const Counters counters{std::stoll(q.FieldByNameAsString("R")), std::stoll(q.FieldByNameAsString("F"))};
    q.Close();
    t.Commit();
    return counters;
}

int RunCommand(char** argv)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::execvp(argv[0], argv);
        std::perror(argv[0]);
        std::_Exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        throw std::runtime_error("waitpid failed");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: page_reads DATABASE COMMAND [ARGS...]\n";
        return 64;
    }
    try {
        Connection c;
        c.DriverName = "IB";
        c.Params = {"Database=" + std::string(argv[1]), "Server=localhost", "User_Name=" + Env("ISC_USER"),
                    "Password=" + Env("ISC_PASSWORD"), "SQLDialect=1"};
        c.Open();
        const Counters before = Read(c);
        const int status = RunCommand(argv + 2);
        const Counters after = Read(c);
        c.Close();
        std::cout << "reads=" << after.reads - before.reads << " fetches=" << after.fetches - before.fetches
                  << std::endl;
        return status;
    } catch (const std::exception& e) {
        std::cerr << "page_reads: " << e.what() << "\n";
        return 2;
    }
}
