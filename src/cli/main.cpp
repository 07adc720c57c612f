// brenka-cli: the scan run from a terminal, for scripts, cron and monitoring.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/CliFrontEnd.h"
#include "cli/CliOptions.h"
#include "cli/PasswordPrompt.h"
#include "cli/RowPrinter.h"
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

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : fallback;
}

CliSettings SettingsFrom(const CliOptions& options)
{
    CliSettings settings;
    settings.location = options.database;
    settings.userName = options.userGiven ? options.user : EnvOr("ISC_USER", "SYSDBA");
    settings.adjust = options.adjust;
    if (const char* password = std::getenv("ISC_PASSWORD"))
        settings.password = password;
    else if (auto typed = ReadPasswordFromTerminal("Password for " + settings.userName + ": "))
        settings.password = std::move(*typed);
    return settings;
}

void ShowError(const std::exception& error)
{
    const std::string text = ErrorText(error);
    std::cerr << text;
    if (text.empty() || text.back() != '\n')
        std::cerr << '\n';
    std::cerr << std::flush;
}

int Scan(const CliOptions& options)
{
    const Modules modules;
    const auto printer = MakeRowPrinter(options.format, std::cout);
    CliFrontEnd frontEnd(SettingsFrom(options), *printer, ::isatty(STDERR_FILENO) ? &std::cerr : nullptr);
    Connection connection;
    Transaction transaction(connection);

    printer->Start();
    try {
        TScanner(frontEnd, connection, transaction).Run();
    } catch (const std::exception& error) {
        frontEnd.ClearProgress();
        printer->Finish();
        ShowError(error);
        return kRunFailed;
    }
    frontEnd.ClearProgress();
    printer->Finish();
    return frontEnd.RowCount() ? kRowsListed : kNothingListed;
}

} // namespace

int main(int argc, char** argv)
{
    CliOptions options;
    try {
        options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "brenka-cli: " << error.what() << "\n" << UsageText() << std::flush;
        return kUsageWrong;
    }
    if (options.help) {
        std::cout << UsageText() << std::flush;
        return 0;
    }
    if (options.version) {
        std::cout << "brenka-cli " << BRENKA_VERSION << '\n' << std::flush;
        return 0;
    }

    try {
        return Scan(options);
    } catch (const std::exception& error) {
        ShowError(error);
        return kRunFailed;
    }
}
