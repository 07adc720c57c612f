#pragma once
// The command line of brenka-cli.

#include <string>
#include <vector>

#include "db/Errors.h"

namespace brenka::cli {

enum class OutputFormat { Table, Tsv, Json };

struct CliOptions {
    bool help = false;
    bool version = false;
    bool adjust = false;
    bool userGiven = false;
    std::string user;
    OutputFormat format = OutputFormat::Table;
    std::string database;
};

// A command line that cannot be run; its message says what is wrong.
class UsageError : public Exception {
public:
    using Exception::Exception;
};

// Parses the arguments after the program name. Raises UsageError.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

// The usage text printed by --help.
std::string UsageText();

} // namespace brenka::cli
