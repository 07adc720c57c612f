/*
 * Gathers one sample per checked table and one per database while the scan runs, then writes them
 * all as OpenMetrics gauge families when the run finishes. RowTail turns each reported row into a
 * TableSample, and seen_ drops any row whose labels were already used. EndDatabase records how
 * each database's scan ended. Finish writes four table families, then three database families,
 * then the closing "# EOF".
 */
#include "cli/output/OpenMetricsPrinter.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <ostream>
#include <vector>

#include "scan/NameText.h"

namespace brenka::cli {

namespace {

// The shortest decimal text that reads back as the same double.
std::string Number(double value)
{
    // to_chars with no format gives the shortest round-trip form, which for a double is at most 24
    // characters.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// labels is the whole label text of the series and also the key that seen_ deduplicates on.
struct TableSample {
    std::string labels;
    std::int64_t generator = 0;
    std::int64_t lag = 0;
    // Left empty when the room or the key type's maximum is unknown; that series is then absent
    // from key_room_ratio only.
    std::optional<double> roomRatio;
    std::optional<std::int64_t> highestKey;
};

struct DatabaseSample {
    std::string labels;
    bool complete = false;
    std::optional<double> startTime;
    std::optional<double> durationSeconds;
};

// Every name is escaped for showing first (control characters and bytes that
// are not UTF-8 become \xNN), so the document is UTF-8 whatever the database
// holds.
std::string Label(const char* name, const std::string& value)
{
    return std::string(name) + "=\"" + MetricLabelValue(ShownName(value)) + "\"";
}

class OpenMetricsPrinter : public RowPrinter {
public:
    OpenMetricsPrinter(const std::vector<std::string>& databases, std::ostream& out) : databases_(databases), out_(out)
    {
    }

    void RowHead(std::size_t, const ReportRow&) override {}

    void RowTail(std::size_t database, const ReportRow& row) override
    {
        // A product table row that leads to no check has no generator read.
        const std::optional<std::int64_t> generator = row.genValue;
        // Skipped rows and rows without a generator value give no sample at all, so they appear in
        // no table family.
        if (row.status == RowStatus::Skipped || !generator)
            return;
        TableSample sample;
        // A table with a key of several columns is checked once per column,
        // and a table may be listed twice: a series is named once, for its
        // first check.
        sample.labels = Label("database", databases_.at(database)) + "," + Label("table", row.table) + "," +
                        Label("key", row.keyColumn) + "," + Label("generator", row.generator);
        if (row.source)
            sample.labels += "," + Label("source", *row.source);
        // insert returns false in second for labels already present, so the first row with a given
        // label set wins.
        if (!seen_.insert(sample.labels).second)
            return;
        sample.generator = *generator;
        sample.highestKey = row.maxValue;
        // A lag is recorded only when the row is not Ok and the highest key exceeds the generator.
        // For example, highest key 120 and generator 100 give a lag of 20; any other case keeps 0.
        if (row.status != RowStatus::Ok && sample.highestKey && *sample.highestKey > *generator)
            sample.lag = *sample.highestKey - *generator;
        // The positive-maximum test avoids dividing by zero. For example, room 1073741823 over a
        // maximum of 2147483647 gives about 0.5.
        if (row.room && row.keyTypeMax && *row.keyTypeMax > 0)
            sample.roomRatio = static_cast<double>(*row.room) / static_cast<double>(*row.keyTypeMax);
        tables_.push_back(std::move(sample));
    }

    void EndDatabase(std::size_t database, const DatabaseEnd& end) override
    {
        databaseEnds_.push_back(
            {Label("database", databases_.at(database)), end.complete, end.startTime, end.durationSeconds});
    }

    void Finish() override
    {
        Family("generator_value", "The generator's value as the scan read it.",
               [&](auto sample) { return tables_[sample].generator; });
        Family("generator_lag", "How far the generator stands below its table's highest key; 0 when it does not lag.",
               [&](auto sample) { return tables_[sample].lag; });
        Family("key_room_ratio",
               "The share of the key type's range left above the generator and the table's highest key.",
               [&](auto sample) { return tables_[sample].roomRatio; });
        Family("table_max_key",
               "The table's highest key, where the scan read it (only keys above the generator are read).",
               [&](auto sample) { return tables_[sample].highestKey; });
        DatabaseFamily("scan_complete", "1 when the database's scan completed, 0 when it failed or timed out.",
                       [](const DatabaseSample& end) -> std::optional<double> { return end.complete ? 1 : 0; });
        DatabaseFamily("scan_duration_seconds", "How long the database's scan took.",
                       [](const DatabaseSample& end) { return end.durationSeconds; });
        DatabaseFamily("scan_start_time_seconds", "When the database's scan began, in seconds since the epoch.",
                       [](const DatabaseSample& end) { return end.startTime; });
        // OpenMetrics requires a document to end with this line.
        out_ << "# EOF\n" << std::flush;
    }

private:
    static constexpr const char* kPrefix = "brenka_";

    void Header(const std::string& name, const char* help)
    {
        out_ << "# HELP " << kPrefix << name << ' ' << help << "\n# TYPE " << kPrefix << name << " gauge\n";
    }

    template <typename Value> void Family(const std::string& name, const char* help, Value value)
    {
        Header(name, help);
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            // Optional is used only to test presence. The text is then made by Text from the
            // accessor's own type, so int64 values are printed exactly rather than through a
            // double.
            const std::optional<double> sample = Optional(value(i));
            if (sample)
                out_ << kPrefix << name << '{' << tables_[i].labels << "} " << Text(value(i)) << '\n';
        }
    }

    template <typename Value> void DatabaseFamily(const std::string& name, const char* help, Value value)
    {
        Header(name, help);
        for (const DatabaseSample& end : databaseEnds_)
            if (const std::optional<double> sample = value(end))
                out_ << kPrefix << name << '{' << end.labels << "} " << Number(*sample) << '\n';
    }

    // These overloads are picked by the accessor's return type: a plain int64 is always present.
    static std::optional<double> Optional(std::int64_t value) { return static_cast<double>(value); }
    static std::optional<double> Optional(const std::optional<std::int64_t>& value)
    {
        return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
    }
    static std::optional<double> Optional(const std::optional<double>& value) { return value; }

    // Whole numbers are written whole, so a 64-bit value keeps its digits.
    static std::string Text(std::int64_t value) { return std::to_string(value); }
    // This overload is reached only after Optional found a value.
    static std::string Text(const std::optional<std::int64_t>& value) { return std::to_string(*value); }
    static std::string Text(const std::optional<double>& value) { return Number(*value); }

    std::vector<std::string> databases_;
    std::ostream& out_;
    std::vector<TableSample> tables_;
    std::set<std::string> seen_;
    std::vector<DatabaseSample> databaseEnds_;
};

} // namespace

// Only these three characters are escaped; every other byte passes unchanged. Label has already
// run the value through ShownName.
std::string MetricLabelValue(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

// The printer copies the database names, and the database indexes passed to RowTail and
// EndDatabase are looked up in that copy with at().
std::unique_ptr<RowPrinter> MakeOpenMetricsPrinter(const std::vector<std::string>& databases, std::ostream& out)
{
    return std::make_unique<OpenMetricsPrinter>(databases, out);
}

} // namespace brenka::cli
