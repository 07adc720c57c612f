#pragma once
// Writes result rows to an output stream as they come, in one of the three
// formats. Each row is flushed at once, so rows found before an error are
// shown; Finish completes the output whether or not the run succeeded.

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/CliOptions.h"

namespace brenka::cli {

struct ResultRow {
    std::string table;
    std::string generator;
    std::string maxValue;
    std::string genValue;
};

class RowPrinter {
public:
    virtual ~RowPrinter() = default;
    // Called once before the run.
    virtual void Start() {}
    virtual void Print(const ResultRow& row) = 0;
    // Called once after the run, also after a failed one.
    virtual void Finish() {}
};

std::unique_ptr<RowPrinter> MakeRowPrinter(OutputFormat format, std::ostream& out);

} // namespace brenka::cli
