/*
 * Turns the arguments after the program name into CliOptions in one pass from left to right, then
 * checks the combinations that no single option can refuse. An argument that is not an option is a
 * database, and options take their value either as the next argument or after "=". When a database
 * list file is given, the checks that need every database are left to CheckDatabases, which must
 * be called once the list has been read and appended. UsageText gives the help text, whose option
 * names, defaults and bounds match the parser and the CliOptions defaults.
 */
#include "cli/input/CliOptions.h"

#include <cerrno>
#include <cstdlib>

namespace brenka::cli {

namespace {

// The match is exact and case-sensitive, so "JSON" is refused like any unknown name.
OutputFormat ParseFormat(const std::string& name)
{
    if (name == "table")
        return OutputFormat::Table;
    if (name == "tsv")
        return OutputFormat::Tsv;
    if (name == "json")
        return OutputFormat::Json;
    if (name == "sql")
        return OutputFormat::Sql;
    if (name == "openmetrics")
        return OutputFormat::OpenMetrics;
    throw UsageError("unknown format '" + name + "' (use table, tsv, json, sql or openmetrics)");
}

// A whole number from 1 to max, in decimal digits only.
unsigned ParseCount(const std::string& option, const std::string& text, unsigned max)
{
    // The same message serves every refusal, whether the text is malformed or out of range.
    const std::string wanted = "option " + option + " needs a whole number from 1 to " + std::to_string(max);
    // Allowing digits only rules out the signs and leading blanks that stoul would accept, and the
    // cap of 9 digits keeps the value below 10^9, so stoul cannot overflow. Leading zeros pass:
    // "007" gives 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(wanted);
    const unsigned long value = std::stoul(text);
    // "0" passes the digit check but is refused here; for --jobs, whose max is 64, "65" is refused
    // too.
    if (value < 1 || value > max)
        throw UsageError(wanted);
    return static_cast<unsigned>(value);
}

// Takes decimal text from 0 to 100, such as "12.5"; the text may have no sign or exponent, so
// forms that strtod would also take, like "inf", "nan", "1e2" or hex, are refused before
// conversion.
double ParsePercent(const std::string& option, const std::string& text)
{
    const std::string wanted = "option " + option + " needs a number from 0 to 100";
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        throw UsageError(wanted);
    char* end = nullptr;
    // Cleared first, so that a value left over from an earlier call cannot refuse a good number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The check on end catches text that strtod stops early on: "1.2.3" stops at the second dot,
    // and "." converts nothing. A value such as "100.5" is refused by the range.
    if (errno != 0 || *end != '\0' || value < 0 || value > 100)
        throw UsageError(wanted);
    return value;
}

// More would only open more connections than a server should be asked for
// by one run; a day's seconds bound a scan generously.
constexpr unsigned kMaxJobs = 64;
// 86400 has five digits, well within ParseCount's nine-digit limit.
constexpr unsigned kMaxTimeoutSeconds = 86400;

} // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    CliOptions options;
    // Set by "--"; from then on every argument is a database, even one that starts with '-'.
    bool optionsEnded = false;

    // i also advances inside takeValue when an option consumes the next argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Arguments shorter than two characters are databases, so "-" and an empty argument are
        // kept as locations.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.databases.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name value" or "--name=value" for the options that take one.
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        // The split is at the first '=': "--format=json" gives the name "--format" and the value
        // "json". "--user=" gives an empty value, which counts as given.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // The next argument is consumed whatever it looks like: "--user --adjust" sets the user to
        // "--adjust" and does not turn on adjusting.
        const auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= args.size())
                throw UsageError("option " + name + " needs a value");
            return args[++i];
        };
        // Flags written with "=", such as "--adjust=1", are refused instead of having the value
        // ignored.
        const auto refuseValue = [&] {
            if (inlineValue)
                throw UsageError("option " + name + " takes no value");
        };

        // "-h" is the only short form; other single-letter options fall through to "unknown
        // option". Repeating a flag is harmless, and a repeated valued option keeps its last
        // value.
        if (name == "--help" || name == "-h") {
            refuseValue();
            options.help = true;
        } else if (name == "--version") {
            refuseValue();
            options.version = true;
        } else if (name == "--adjust") {
            refuseValue();
            options.adjust = true;
        } else if (name == "--all") {
            refuseValue();
            options.all = true;
        } else if (name == "--discover") {
            refuseValue();
            options.discover = true;
        } else if (name == "--user") {
            options.user = takeValue();
            // This separates an empty user given as "--user=" from no --user at all.
            options.userGiven = true;
        } else if (name == "--role") {
            options.role = takeValue();
            // An empty role would come only from "--role=" or an empty next argument.
            if (options.role.empty())
                throw UsageError("option --role needs a role name");
        } else if (name == "--password-file") {
            options.passwordFile = takeValue();
            if (options.passwordFile->empty())
                throw UsageError("option --password-file needs a file name");
        } else if (name == "--format") {
            options.format = ParseFormat(takeValue());
        } else if (name == "--jobs") {
            options.jobs = ParseCount(name, takeValue(), kMaxJobs);
        } else if (name == "--timeout") {
            options.timeoutSeconds = ParseCount(name, takeValue(), kMaxTimeoutSeconds);
        } else if (name == "--headroom") {
            options.headroomPercent = ParsePercent(name, takeValue());
        } else if (name == "--output") {
            options.outputPath = takeValue();
            if (options.outputPath->empty())
                throw UsageError("option --output needs a file name");
        } else if (name == "--databases-from") {
            options.databasesFrom = takeValue();
            if (options.databasesFrom->empty())
                throw UsageError("option --databases-from needs a file name or -");
        } else if (name == "--password") {
            // Refused in every form, with or without a value, so no password can be taken from the
            // command line.
            throw UsageError("the password is never an argument; use --password-file, set ISC_PASSWORD or "
                             "answer the prompt");
        } else {
            throw UsageError("unknown option " + name);
        }
    }

    // These return before the combination checks, but only after the whole loop has run: "--help
    // --bogus" is still refused as an unknown option.
    if (options.help || options.version)
        return options;
    // With a list file given, the file may supply every database, so no argument is needed yet.
    if (options.databases.empty() && !options.databasesFrom)
        throw UsageError("missing DATABASE");
    // The script is for someone to read and apply later; nothing is changed
    // now.
    if (options.format == OutputFormat::Sql && options.adjust)
        throw UsageError("--format sql writes a script to apply later, and --adjust changes the database now: "
                         "give one of them");
    // The metrics are written whole at the end, so a raise could not be
    // reported before it is made.
    if (options.format == OutputFormat::OpenMetrics && options.adjust)
        throw UsageError("--format openmetrics reports the databases as they are, and --adjust changes them: "
                         "give one of them");
    // The listed databases are not read yet, so the checks on the whole list wait until the caller
    // has appended them.
    if (!options.databasesFrom)
        CheckDatabases(options);
    return options;
}

// Relies on databases holding the arguments and any listed entries together. For example, --format
// sql with one database argument and a list that adds a second is refused here rather than during
// parsing.
void CheckDatabases(const CliOptions& options)
{
    if (options.databases.empty())
        throw UsageError("missing DATABASE");
    // isql applies a script to the one database it is given.
    if (options.format == OutputFormat::Sql && options.databases.size() > 1)
        throw UsageError("--format sql writes the script of one database: give one DATABASE");
}

std::string UsageText()
{
    // The defaults stated here (role KELDA_USER, 4 jobs at most 64, timeout 1 to 86400, headroom
    // 90) are the same as those in CliOptions and in the parser's bounds.
    return "Usage: brenka-cli [--adjust] [--all] [--user NAME] [--role NAME]\n"
           "                  [--password-file FILE]\n"
           "                  [--format table|tsv|json|sql|openmetrics] [--output FILE]\n"
           "                  [--jobs N] [--timeout SECONDS] [--headroom PERCENT]\n"
           "                  [--discover] [--databases-from FILE|-] DATABASE...\n"
           "       brenka-cli --help | --version\n"
           "\n"
           "Lists every generator that stands below the highest key of its table.\n"
           "\n"
           "  DATABASE            a database location, as typed in the window:\n"
           "                      host:NAME (host[/port], [IPv6 address]), NAME an alias\n"
           "                      of the server's databases.conf or a path on it;\n"
           "                      inet:// URLs, server:C:\\path, \\\\server\\path, or a\n"
           "                      path or alias on this machine's server;\n"
           "                      several are scanned in the order given, the same user\n"
           "                      and password for all\n"
           "  --adjust            raise each lagging generator to its table's highest key\n"
           "  --all               list every table checked (ok, lagging, set) and every\n"
           "                      SYNCTABLEID row that leads to no check (skipped, and why)\n"
           "  --discover          check too the generators the catalog shows feeding keys:\n"
           "                      identity columns, and one-column primary keys that an\n"
           "                      active before-insert trigger sets from GEN_ID(g, n > 0)\n"
           "                      or NEXT VALUE FOR g; scans a database without\n"
           "                      SYNCTABLEID; rows say where each pair came from\n"
           "  --user NAME         user name (default: $ISC_USER, else SYSDBA)\n"
           "  --role NAME         SQL role to connect with (default KELDA_USER)\n"
           "  --password-file FILE\n"
           "                      read the password from FILE's first line, as\n"
           "                      isql-fb -fetch_password does; refused when other\n"
           "                      users can read or write FILE\n"
           "  --format FORMAT     table (default), tsv, json, or sql: a script for\n"
           "                      isql-fb that raises each lagging generator when it is\n"
           "                      run, if it still lags (one DATABASE, not with --adjust);\n"
           "                      openmetrics: the Prometheus text format for\n"
           "                      node_exporter's textfile collector, every table\n"
           "                      checked and every database's end (not with --adjust)\n"
           "  --output FILE       write to FILE instead of stdout: to a new file beside\n"
           "                      it, renamed over FILE once complete; FILE keeps its\n"
           "                      old content when the output fails or is interrupted;\n"
           "                      a device or FIFO is written in place; only links of\n"
           "                      this user or root are followed\n"
           "  --databases-from FILE\n"
           "                      scan the databases FILE lists too (- for stdin), one\n"
           "                      a line, after those given as arguments; blank lines\n"
           "                      and lines starting with # are left out\n"
           "  --jobs N            scan up to N databases at once (default 4, at most 64);\n"
           "                      the output keeps the order given\n"
           "  --timeout SECONDS   end a database's scan that runs longer, its connection's\n"
           "                      opening included (1 to 86400, a day; exit status 2\n"
           "                      for it); the rest go on\n"
           "  --headroom PERCENT  warn on stderr of a generator or highest key past\n"
           "                      PERCENT of its key type's largest value (default 90)\n"
           "\n"
           "The password is read from --password-file, else $ISC_PASSWORD, else asked\n"
           "for on the terminal.\n"
           "A relative DATABASE path that names a file in the current folder is\n"
           "taken from the current folder. Arguments, $ISC_USER, $ISC_PASSWORD and\n"
           "the password typed are read as UTF-8, else in the locale's character set.\n"
           "\n"
           "A database given twice or under two names (a link, an alias, the network\n"
           "and the bare form) is scanned once. Adjusting runs of one database on this\n"
           "machine take turns: a run waits only for one of its own user or root, and\n"
           "passes by, with a warning, a lock file that another user made or holds.\n"
           "\n"
           "Exit status: 0 nothing lagging, 1 lagging generators listed (set, with\n"
           "--adjust), 2 a database's run failed or the output could not be written\n"
           "(a generator is set only after its row was written), 64 the command line\n"
           "was wrong, an argument or a line of the --databases-from list that is\n"
           "neither UTF-8 nor the locale's text among them, 130 or 143 interrupted\n"
           "by SIGINT or SIGTERM. A failed database does not stop the others; 2\n"
           "wins over 1.\n";
}

} // namespace brenka::cli
