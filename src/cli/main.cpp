// brenka-cli: the scan run from a terminal, for scripts, cron and monitoring.

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define BRENKA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define BRENKA_LEAK_CHECK 1
#endif
#endif

#include "cli/run/CliFrontEnd.h"
#include "cli/input/CliOptions.h"
#include "cli/input/DatabaseList.h"
#include "cli/run/DatabaseRun.h"
#include "cli/run/Interruption.h"
#include "cli/input/LocalPath.h"
#include "cli/input/LocaleText.h"
#include "cli/output/OutputFile.h"
#include "cli/run/OutputOrder.h"
#include "cli/input/PasswordFile.h"
#include "cli/input/PasswordPrompt.h"
#include "cli/output/OutputTarget.h"
#include "cli/output/RowPrinter.h"
#include "cli/output/StderrText.h"
#include "cli/run/RunAll.h"
#include "cli/run/SameDatabases.h"
#include "cli/input/StandardFiles.h"
#include "db/ClientLibrary.h"
#include "db/Connection.h"
#include "ibutils/IbUtils.h"
#include "misc/CopyrightText.h"
#include "scan/ErrorText.h"
#include "scan/NameText.h"

namespace {

using namespace brenka;
using namespace brenka::cli;

// Exit statuses, as diff has them.
constexpr int kNothingListed = 0;
constexpr int kRowsListed = 1;
constexpr int kRunFailed = 2;
constexpr int kUsageWrong = 64;

// The modules' start-up on construction, their shutdown in reverse order on
// destruction.
class Modules {
public:
    Modules()
    {
        DatabaseLayerStartup();
        try {
            // A command-line tool never touches the X display: it runs from
            // cron and over ssh, and the window looked for is a desktop's.
            IbUtilsStartup(LocalServerProbeSettings{});
        } catch (...) {
            DatabaseLayerShutdown();
            throw;
        }
    }
    ~Modules()
    {
        IbUtilsShutdown();
        DatabaseLayerShutdown();
    }
    Modules(const Modules&) = delete;
    Modules& operator=(const Modules&) = delete;
};

// Neither a core dump nor another process of the user may read the
// password out of this one's memory, from the prompt to the end.
void KeepOutOfCoreDumps()
{
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        throw Exception(std::string("Cannot keep the password out of core dumps: ") + std::strerror(errno) + ".");
}

std::vector<std::string> Arguments(int argc, char** argv, const LocaleText& text)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        auto arg = text.ToUtf8(argv[i]);
        if (!arg)
            throw UsageError(text.RefusalText("argument " + std::to_string(i)));
        args.push_back(std::move(*arg));
    }
    return args;
}

std::optional<std::string> FromEnvironment(const char* name, const LocaleText& text)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    auto converted = text.ToUtf8(value);
    if (!converted)
        throw Exception(text.RefusalText(name) + ".");
    return converted;
}

SecretText Password(const CliOptions& options, const LocaleText& text)
{
    SecretText password;
    if (options.passwordFile) {
        const SecretText line = ReadPasswordFile(*options.passwordFile);
        if (!text.AppendUtf8(line.View(), password))
            throw Exception(text.RefusalText("The password file's line") + ".");
    } else if (const char* value = std::getenv("ISC_PASSWORD")) {
        if (!text.AppendUtf8(value, password))
            throw Exception(text.RefusalText("ISC_PASSWORD") + ".");
    } else if (const auto typed = ReadPasswordFromTerminal("Password for " + options.user + ": ")) {
        if (!text.AppendUtf8(typed->View(), password))
            throw Exception(text.RefusalText("The password typed") + ".");
    } else {
        throw Exception("No password: give --password-file, set ISC_PASSWORD or run on a terminal.");
    }
    return password;
}

void ShowText(const std::string& text)
{
    std::cerr << StderrText(text) << std::flush;
}

void ShowError(const std::exception& error)
{
    ShowText(ErrorText(error));
}

// The scan's start, for the script's header: UTC, to the second.
std::string StartTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32] = "";
    if (::gmtime_r(&now, &utc))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// `replaced`, when the output goes to --output, is committed once the output
// is complete: a file takes the place of the old one, and an interrupted run
// leaves the old file as it was.
int Scan(CliOptions options, const LocaleText& text, OutputFile& output, OutputTarget* replaced)
{
    std::vector<std::string> locations;
    for (const std::string& database : options.databases)
        locations.push_back(AbsoluteLocation(database, text));
    if (!options.userGiven)
        options.user = FromEnvironment("ISC_USER", text).value_or("SYSDBA");
    const SecretText password = Password(options, text);

    // Made before the interruption, whose thread may reach it until the end.
    std::optional<SameDatabases> same;
    if (options.databases.size() > 1)
        same.emplace(options.databases.size());
    // After the prompt, which restores the terminal on a signal of its own,
    // and before the client library starts a thread that could take one.
    Interruption interruption;
    const Modules modules;
    const auto printer = MakeRowPrinter(options, output.Stream(), {BRENKA_VERSION, StartTime()});
    OutputOrder order(*printer, std::cerr, ::isatty(STDERR_FILENO) ? &std::cerr : nullptr, options.databases);
    const RunShared shared{options, password, order, same ? &*same : nullptr, &interruption};

    // Written before anything is opened: output that cannot be written
    // stops the run before it starts.
    printer->Start();
    const RunAllResult run = RunAll(shared, locations, options.jobs);
    order.ClearProgress();
    // A scan left behind on its thread, or an attach or detach given up at
    // the bound, still runs inside the client library: nothing may be taken
    // down under it, so the program ends without unwinding once its output
    // is done, a new file for FILE removed unless it took FILE's place.
    const auto endNow = [&](int status) {
        if (!run.abandoned && !Connection::CallsLeftRunning())
            return;
        std::cerr << std::flush;
        if (replaced)
            replaced->Discard();
        std::_Exit(status);
    };
    if (interruption.Interrupted()) {
        DatabaseEnd interrupted;
        interrupted.error = RunInterrupted().what();
        order.EndTheRest(interrupted);
    }
    try {
        if (const std::exception_ptr failure = order.OutputFailure())
            std::rethrow_exception(failure);
        printer->Finish();
        output.Finish();
        if (replaced && !interruption.Interrupted())
            replaced->Commit();
    } catch (const std::exception& error) {
        ShowError(error);
        if (!interruption.Interrupted()) {
            endNow(kRunFailed);
            return kRunFailed;
        }
    }
    if (interruption.Interrupted()) {
        ShowText(RunInterrupted().what());
        endNow(interruption.ExitStatus());
        return interruption.ExitStatus();
    }

    bool failed = false;
    bool lagging = false;
    for (const DatabaseRunResult& result : run.results) {
        if (result.error) {
            try {
                std::rethrow_exception(result.error);
            } catch (const std::exception& error) {
                ShowError(error);
            } catch (...) {
                ShowText("The scan failed.");
            }
        }
        failed = failed || result.failed;
        lagging = lagging || result.lagging > 0;
    }
    const int status = failed ? kRunFailed : lagging ? kRowsListed : kNothingListed;
    endNow(status);
    return status;
}

int Run(int argc, char** argv);

// SIGINT and SIGTERM wait from before the libraries' own start-up: a
// program's pre-initialisation functions run before any library's
// initialisation. Only the loading of the libraries comes earlier.
extern "C" void HoldInterruptionsEarly(int, char**, char**)
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGINT);
    ::sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const kHoldInterruptionsEarly)(int, char**,
                                                                                    char**) = HoldInterruptionsEarly;

int Run(int argc, char** argv)
{
    StandardFiles files;
    try {
        files = OpenStandardFiles();
        KeepOutOfCoreDumps();
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }

    // A write past the file size limit fails as any other write does, and
    // the file in place stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);

    const LocaleText text;
    CliOptions options;
    try {
        options = ParseCliOptions(Arguments(argc, argv, text));
        if (options.databasesFrom && !options.help && !options.version) {
            for (std::string& database : ReadDatabaseList(*options.databasesFrom, text))
                options.databases.push_back(std::move(database));
            CheckDatabases(options);
        }
    } catch (const UsageError& error) {
        std::cerr << UsageErrorText(ShownMessage(error.what())) << std::flush;
        return kUsageWrong;
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }

    std::optional<OutputTarget> replaced;
    try {
        if (options.outputPath)
            replaced.emplace(*options.outputPath);
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }
    OutputFile output(replaced ? replaced->Descriptor() : STDOUT_FILENO);
    try {
        // Whatever was to be shown could not be; with nothing shown, nothing
        // is done either.
        if (files.outputWasClosed && !replaced)
            throw OutputError(EBADF);
        if (options.help || options.version) {
            output.Stream() << (options.help ? UsageText()
                                             : std::string("brenka-cli ") + BRENKA_VERSION + "\n" + kCopyrightLines);
            output.Finish();
            if (replaced && !UnwatchedInterruption())
                replaced->Commit();
            return 0;
        }
        return Scan(options, text, output, replaced ? &*replaced : nullptr);
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }
}

int RunWithInterruptionsHeld(int argc, char** argv)
{
    // SIGINT and SIGTERM wait from the first instant for the run's
    // Interruption, which takes them once it watches (the password prompt
    // lets them end the program at once, the terminal restored).
    try {
        BlockInterruptions();
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }
    const int status = Run(argc, argv);
    // One that came while nothing watched ends the run as interrupted: it
    // ended before its scan could start, and --output's file is as it was.
    if (const int signal = UnwatchedInterruption()) {
        ShowText(RunInterrupted().what());
        return 128 + signal;
    }
    return status;
}

// Ends the process without the client library's shutdown: once any
// connection has been made, the library's exit handler waits 50 ms before it
// closes connections that are all closed by then. Called when the program
// is done: every connection closed, the output written and committed or
// discarded, every object of the run gone. Standard output and error are
// flushed. Under the leak checker the program ends through exit, so that
// the leaks are looked for as at any exit.
[[noreturn]] void EndWithoutLibraryShutdown(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifdef BRENKA_LEAK_CHECK
    std::exit(status);
#else
    std::_Exit(status);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    EndWithoutLibraryShutdown(RunWithInterruptionsHeld(argc, argv));
}
