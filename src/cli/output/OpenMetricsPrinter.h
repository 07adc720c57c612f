#pragma once
// The openmetrics format: the Prometheus text exposition format, as
// node_exporter's textfile collector reads it, for a monitoring system to
// alert on. Every table checked (labelled with its database, table, key
// column and generator) gives its generator's value, its lag, the
// room left in its key type and its highest key where that was read; every
// database gives whether its scan completed, how long it took and when it
// began, so a database that failed still says so with a completion of 0.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/output/RowPrinter.h"

namespace brenka::cli {

// A label value as the format writes it between its double quotes: a
// backslash, a double quote and a line feed escaped with a backslash.
std::string MetricLabelValue(const std::string& text);

// Samples of one family must stand together, and a database's tables come
// before the ends of all databases are known: the printer keeps everything
// and writes the whole document when the run finishes.
// Series are labelled with the databases as given.
std::unique_ptr<RowPrinter> MakeOpenMetricsPrinter(const std::vector<std::string>& databases, std::ostream& out);

} // namespace brenka::cli
