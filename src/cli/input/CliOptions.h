#pragma once
// The command line of brenka-cli.

#include <optional>
#include <string>
#include <vector>

#include "db/Errors.h"

namespace brenka::cli {

enum class OutputFormat { Table, Tsv, Json, Sql, OpenMetrics };

struct CliOptions {
    bool help = false;
    bool version = false;
    bool adjust = false;
    // Every table checked is listed, and every product table row skipped.
    bool all = false;
    // The pairs the catalog itself shows are checked too, and rows say
    // where each pair came from.
    bool discover = false;
    bool userGiven = false;
    // As given; once the run starts, ISC_USER's, else SYSDBA, when none was.
    std::string user;
    // The SQL role the connection asks for.
    std::string role = "KELDA_USER";
    // Where the password is read from, ahead of ISC_PASSWORD and the prompt.
    std::optional<std::string> passwordFile;
    OutputFormat format = OutputFormat::Table;
    // How many databases are scanned at once.
    unsigned jobs = 4;
    // The bound on each database's scan, when one is given.
    std::optional<unsigned> timeoutSeconds;
    // A generator or highest key past this share of its key type's largest
    // value is warned of.
    double headroomPercent = 90;
    // Where the output goes instead of stdout, replaced whole when it is
    // complete.
    std::optional<std::string> outputPath;
    // A file (or "-", stdin) listing more databases, one a line.
    std::optional<std::string> databasesFrom;
    // In the order given; at least one, once the list is read.
    std::vector<std::string> databases;

    // Every table checked and every product table row skipped is told to
    // the printer: asked for, or what the metrics cover.
    bool ListsEveryTable() const { return all || format == OutputFormat::OpenMetrics; }
};

// A command line that cannot be run; its message says what is wrong.
class UsageError : public Exception {
public:
    using Exception::Exception;
};

// Parses the arguments after the program name. Raises UsageError.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

// Checks what needs the whole list of databases: at least one, and one for
// the script. Raises UsageError.
void CheckDatabases(const CliOptions& options);

// The usage text printed by --help.
std::string UsageText();

} // namespace brenka::cli
