/*
 * Turns the argument list into CliOptions. Options and positional arguments may be mixed, and "--"
 * ends the options. Exactly one DATABASE is required unless help or version was asked for. Every
 * mistake is reported as a UsageError.
 */
#include "cli/CliOptions.h"

namespace brenka::cli {

namespace {

OutputFormat ParseFormat(const std::string& name)
{
    if (name == "table")
        return OutputFormat::Table;
    if (name == "tsv")
        return OutputFormat::Tsv;
    if (name == "json")
        return OutputFormat::Json;
    throw UsageError("unknown format '" + name + "' (use table, tsv or json)");
}

} // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    CliOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or any argument not starting with '-' is positional; after "--" every
        // argument is, so "-- --adjust" names a database "--adjust".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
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
        // Split at the first '=': "--user=a=b" gives name "--user" and value "a=b"; "--adjust="
        // counts as a value, empty or not.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // Without an inline value the next argument is consumed by advancing i, so "--user
        // --adjust" makes "--adjust" the user name.
        const auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= args.size())
                throw UsageError("option " + name + " needs a value");
            return args[++i];
        };
        // Flags reject "=value" but never look at the next argument.
        const auto refuseValue = [&] {
            if (inlineValue)
                throw UsageError("option " + name + " takes no value");
        };

        // Repeating an option is allowed; the last --user or --format given wins.
        if (name == "--help" || name == "-h") {
            refuseValue();
            options.help = true;
        } else if (name == "--version") {
            refuseValue();
            options.version = true;
        } else if (name == "--adjust") {
            refuseValue();
            options.adjust = true;
        } else if (name == "--user") {
            options.user = takeValue();
            options.userGiven = true;
        } else if (name == "--format") {
            options.format = ParseFormat(takeValue());
        } else if (name == "--password") {
            // Refused in both the "--password x" and "--password=x" forms, before any value is
            // read.
            throw UsageError("the password is never an argument; set ISC_PASSWORD or answer the prompt");
        } else {
            throw UsageError("unknown option " + name);
        }
    }

    // Help and version skip the DATABASE count, so "--help a b" succeeds; but an unknown option
    // anywhere has already thrown.
    if (options.help || options.version)
        return options;
    if (positional.empty())
        throw UsageError("missing DATABASE");
    if (positional.size() > 1)
        throw UsageError("more than one DATABASE given");
    // The single positional argument is kept exactly as given.
    options.database = positional.front();
    return options;
}

std::string UsageText()
{
    return "Usage: brenka-cli [--adjust] [--user NAME] [--format table|tsv|json] DATABASE\n"
           "       brenka-cli --help | --version\n"
           "\n"
           "Lists every generator that stands below the highest key of its table.\n"
           "\n"
           "  DATABASE          the database location, as typed in the window\n"
           "                    (server:path, \\\\server\\path or a path on this machine)\n"
           "  --adjust          set each lagging generator to its table's highest key\n"
           "  --user NAME       user name (default: $ISC_USER, else SYSDBA)\n"
           "  --format FORMAT   table (default), tsv or json\n"
           "\n"
           "The password is read from $ISC_PASSWORD, else asked for on the terminal.\n"
           "A relative DATABASE path that names a file in the current folder is\n"
           "taken from the current folder. Arguments, $ISC_USER, $ISC_PASSWORD and\n"
           "the password typed are read as UTF-8, else in the locale's character set.\n"
           "\n"
           "Exit status: 0 nothing lagging, 1 lagging generators listed (set, with\n"
           "--adjust), 2 the run failed or its output could not be written (a\n"
           "generator is set only after its row was written), 64 the command line\n"
           "was wrong, an argument that is neither UTF-8 nor the locale's text among\n"
           "them.\n";
}

} // namespace brenka::cli
