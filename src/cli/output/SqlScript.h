#pragma once
// The sql format: a script for isql-fb, to read and apply later, that raises
// each generator found lagging, when it is run, to its table's highest key
// at that moment, and only if it still lags then.

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/output/RowPrinter.h"

namespace brenka::cli {

// The statement for one lagging generator: in one read of the generator
// and the key, it advances the generator by what it lags by then, and by 0
// when it lags no more, so that it never lowers it, whatever another client
// did since. The statement names the objects as the database stores them,
// in double quotes; each of those names, normalised, must be a plain
// identifier (Exception otherwise), as the scan requires.
std::string RaiseStatement(const ReportRow& row);

// The script of one database, given as `database`; its rows come with their
// status.
std::unique_ptr<RowPrinter> MakeSqlScriptPrinter(const std::string& database, const RunStamp& stamp, std::ostream& out);

} // namespace brenka::cli
