// brenka-cli: the scan run from a terminal, for scripts, cron and monitoring.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#include "cli/CliFrontEnd.h"
#include "cli/CliOptions.h"
#include "cli/LocalPath.h"
#include "cli/LocaleText.h"
#include "cli/OutputFile.h"
#include "cli/PasswordPrompt.h"
#include "cli/RowPrinter.h"
#include "cli/StandardFiles.h"
#include "db/ClientLibrary.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "ibutils/IbUtils.h"
#include "scan/ErrorText.h"
#include "scan/Scanner.h"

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
            LocalServerProbeSettings probe;
            probe.lookForWindow = false;
            IbUtilsStartup(probe);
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

SecretText Password(const std::string& userName, const LocaleText& text)
{
    SecretText password;
    if (const char* value = std::getenv("ISC_PASSWORD")) {
        if (!text.AppendUtf8(value, password))
            throw Exception(text.RefusalText("ISC_PASSWORD") + ".");
    } else if (const auto typed = ReadPasswordFromTerminal("Password for " + userName + ": ")) {
        if (!text.AppendUtf8(typed->View(), password))
            throw Exception(text.RefusalText("The password typed") + ".");
    } else {
        throw Exception("No password: set ISC_PASSWORD or run on a terminal.");
    }
    return password;
}

CliSettings SettingsFrom(const CliOptions& options, const LocaleText& text)
{
    CliSettings settings;
    settings.location = AbsoluteLocation(options.database, text);
    settings.userName = options.userGiven ? options.user : FromEnvironment("ISC_USER", text).value_or("SYSDBA");
    settings.adjust = options.adjust;
    settings.password = Password(settings.userName, text);
    return settings;
}

void ShowText(const std::string& text)
{
    std::cerr << text;
    if (text.empty() || text.back() != '\n')
        std::cerr << '\n';
    std::cerr << std::flush;
}

void ShowError(const std::exception& error)
{
    ShowText(ErrorText(error));
}

// Completes the output of a failed run as far as it can be written, then
// shows the run's error, and after it the output's own if that failed too.
int RunFailed(const std::exception& error, RowPrinter& printer, OutputFile& output)
{
    std::optional<std::string> outputError;
    if (!output.Failed()) {
        try {
            printer.Finish();
            output.Finish();
        } catch (const OutputError& failed) {
            outputError = ErrorText(failed);
        }
    }
    ShowError(error);
    if (outputError)
        ShowText(*outputError);
    return kRunFailed;
}

int Scan(const CliOptions& options, const LocaleText& text, OutputFile& output)
{
    CliSettings settings = SettingsFrom(options, text);
    const Modules modules;
    const auto printer = MakeRowPrinter(options.format, output.Stream());
    CliFrontEnd frontEnd(std::move(settings), *printer, ::isatty(STDERR_FILENO) ? &std::cerr : nullptr);
    Connection connection;
    Transaction transaction(connection);

    try {
        printer->Start();
        TScanner(frontEnd, connection, transaction).Run();
    } catch (const std::exception& error) {
        frontEnd.ClearProgress();
        return RunFailed(error, *printer, output);
    }
    frontEnd.ClearProgress();
    printer->Finish();
    output.Finish();
    return frontEnd.RowCount() ? kRowsListed : kNothingListed;
}

} // namespace

int main(int argc, char** argv)
{
    StandardFiles files;
    try {
        files = OpenStandardFiles();
        KeepOutOfCoreDumps();
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }

    const LocaleText text;
    CliOptions options;
    try {
        options = ParseCliOptions(Arguments(argc, argv, text));
    } catch (const UsageError& error) {
        std::cerr << "brenka-cli: " << error.what() << "\n" << UsageText() << std::flush;
        return kUsageWrong;
    }

    OutputFile output(STDOUT_FILENO);
    try {
        // Whatever was to be shown could not be; with nothing shown, nothing
        // is done either.
        if (files.outputWasClosed)
            throw OutputError(EBADF);
        if (options.help || options.version) {
            output.Stream() << (options.help ? UsageText() : std::string("brenka-cli ") + BRENKA_VERSION + "\n");
            output.Finish();
            return 0;
        }
        return Scan(options, text, output);
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }
}
