#include "cli/CliFrontEnd.h"

#include <ostream>
#include <utility>

namespace brenka::cli {

CliFrontEnd::CliFrontEnd(CliSettings settings, RowPrinter& printer, std::ostream* progress)
    : settings_(std::move(settings)), printer_(printer), progress_(progress)
{
}

void CliFrontEnd::AddResultRow(const std::string& tableName, const std::string& generatorName,
                               const std::string& maxValue, const std::string& genValue)
{
    // stdout may share the terminal with the progress line.
    ClearProgress();
    printer_.Print({tableName, generatorName, maxValue, genValue});
    ++rowCount_;
}

void CliFrontEnd::TableChecked(std::size_t checked, std::size_t total)
{
    if (!progress_)
        return;
    // Counted in checks, one per key column: a table may have several.
    *progress_ << "\rchecked " << checked << " of " << total << "\x1b[K" << std::flush;
    progressShown_ = true;
}

void CliFrontEnd::ClearProgress()
{
    if (progress_ && progressShown_) {
        *progress_ << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }
}

} // namespace brenka::cli
