#include "cli/output/RowPrinter.h"

#include <ostream>

#include "cli/output/OpenMetricsPrinter.h"
#include "cli/output/SqlScript.h"
#include "misc/Utf8Text.h"
#include "scan/NameText.h"

namespace brenka::cli {

namespace {

std::string PadRight(const std::string& text, std::size_t width)
{
    const std::size_t count = Utf8Length(text);
    return count >= width ? text : text + std::string(width - count, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    const std::size_t count = Utf8Length(text);
    return count >= width ? text : std::string(width - count, ' ') + text;
}

// A skipped row's names come from the product table as stored, so every
// name and location is shown as it may be on a terminal; a plain identifier
// stays as it is. The columns of table and tsv double each backslash too, so
// that a name's escaped byte stays apart from a name that holds its text.
std::string Shown(const std::string& text)
{
    return ShownColumnText(text);
}

std::string Decimal(const std::optional<std::int64_t>& value)
{
    return value ? std::to_string(*value) : std::string();
}

std::string StatusText(const ReportRow& row)
{
    const std::string status = StatusName(row.status);
    return row.reason.empty() ? status : status + ": " + row.reason;
}

// Rows are printed before the longest name is known, so the columns are as
// wide as the longest names and numbers the database can hold: 31-character
// identifiers and 32-bit numbers. Longer text pushes its line out of line.
constexpr std::size_t kNameWidth = 31;
constexpr std::size_t kNumberWidth = 11;

// Where a row's pair came from, as its last column shows it.
std::string SourceText(const ReportRow& row)
{
    return Shown(row.source.value_or(std::string()));
}

// The table column of the table format: a table the run checks more than
// once (a key of several columns) names the key column too, TABLE.KEY, so
// that its rows do not look alike.
std::string TableText(const ReportRow& row)
{
    if (row.tableCheckedAgain && !row.keyColumn.empty())
        return Shown(row.table) + "." + Shown(row.keyColumn);
    return Shown(row.table);
}

// The status column's width when a source column follows it.
constexpr std::size_t kStatusWidth = 12;

class TablePrinter : public RowPrinter {
public:
    TablePrinter(const CliOptions& options, std::ostream& out)
        : all_(options.all), discover_(options.discover), out_(out)
    {
        if (options.databases.size() > 1) {
            databaseWidth_ = Utf8Length("Database");
            for (const std::string& database : options.databases) {
                databases_.push_back(Shown(database));
                databaseWidth_ = std::max(databaseWidth_, Utf8Length(databases_.back()));
            }
        }
    }

    void RowHead(std::size_t database, const ReportRow& row) override
    {
        if (!headerDone_) {
            Head("Database", "TableName", "Generator Name", "Max Value", "Gen Value");
            if (all_)
                out_ << "  " << (discover_ ? PadRight("Status", kStatusWidth) : "Status");
            out_ << (discover_ ? "  Source\n" : "\n");
            headerDone_ = true;
        }
        Head(databases_.empty() ? "" : databases_[database], TableText(row), Shown(row.generator),
             Decimal(row.maxValue), Decimal(row.genValue));
        out_ << std::flush;
    }

    void RowTail(std::size_t, const ReportRow& row) override
    {
        if (all_)
            out_ << "  " << (discover_ ? PadRight(StatusText(row), kStatusWidth) : StatusText(row));
        if (discover_)
            out_ << "  " << SourceText(row);
        out_ << '\n' << std::flush;
    }

private:
    void Head(const std::string& database, const std::string& table, const std::string& generator,
              const std::string& maxValue, const std::string& genValue)
    {
        if (!databases_.empty())
            out_ << PadRight(database, databaseWidth_) << "  ";
        out_ << PadRight(table, kNameWidth) << "  " << PadRight(generator, kNameWidth) << "  "
             << PadLeft(maxValue, kNumberWidth) << "  " << PadLeft(genValue, kNumberWidth);
    }

    bool all_;
    bool discover_;
    std::ostream& out_;
    std::vector<std::string> databases_;
    std::size_t databaseWidth_ = 0;
    bool headerDone_ = false;
};

class TsvPrinter : public RowPrinter {
public:
    TsvPrinter(const CliOptions& options, std::ostream& out) : all_(options.all), discover_(options.discover), out_(out)
    {
        if (options.databases.size() > 1)
            for (const std::string& database : options.databases)
                databases_.push_back(Shown(database));
    }

    void RowHead(std::size_t database, const ReportRow& row) override
    {
        if (!databases_.empty())
            out_ << databases_[database] << '\t';
        out_ << Shown(row.table) << '\t' << Shown(row.generator) << '\t' << Decimal(row.maxValue) << '\t'
             << Decimal(row.genValue) << std::flush;
    }

    void RowTail(std::size_t, const ReportRow& row) override
    {
        if (all_)
            out_ << '\t' << StatusName(row.status) << '\t' << row.reason;
        if (discover_)
            out_ << '\t' << SourceText(row);
        // Last, so that the columns before keep their places.
        out_ << '\t' << Shown(row.keyColumn) << '\n' << std::flush;
    }

private:
    bool all_;
    bool discover_;
    std::ostream& out_;
    std::vector<std::string> databases_;
};

std::string JsonNumber(const std::optional<std::int64_t>& value)
{
    return value ? std::to_string(*value) : "null";
}

// An array with one object per database:
// {"database", "rows": [...], "complete", "error"}, and "same_as" for a
// database not scanned because it is one given before it. The rows come
// before how the scan ended, so that each is written as it is found. Names
// and locations are escaped as everywhere (the error already is), so the
// document is UTF-8 whatever bytes the database holds.
class JsonPrinter : public RowPrinter {
public:
    JsonPrinter(const CliOptions& options, std::ostream& out) : databases_(options.databases), out_(out) {}

    void Start() override { out_ << '[' << std::flush; }

    void RowHead(std::size_t database, const ReportRow& row) override
    {
        Open(database);
        out_ << (rows_++ ? ",\n    " : "\n    ") << "{\"table\": " << JsonString(ShownName(row.table))
             << ", \"generator\": " << JsonString(ShownName(row.generator))
             << ", \"key\": " << (row.keyColumn.empty() ? "null" : JsonString(ShownName(row.keyColumn)))
             << ", \"max\": " << JsonNumber(row.maxValue) << ", \"value\": " << JsonNumber(row.genValue) << std::flush;
    }

    void RowTail(std::size_t, const ReportRow& row) override
    {
        out_ << ", \"status\": " << JsonString(StatusName(row.status));
        if (!row.reason.empty())
            out_ << ", \"reason\": " << JsonString(row.reason);
        if (row.genAfter)
            out_ << ", \"after\": " << *row.genAfter;
        else if (row.status == RowStatus::Unconfirmed)
            out_ << ", \"after\": null";
        out_ << ", \"room\": " << JsonNumber(row.room);
        if (row.source)
            out_ << ", \"source\": " << JsonString(ShownName(*row.source));
        out_ << '}' << std::flush;
    }

    void EndDatabase(std::size_t database, const DatabaseEnd& end) override
    {
        Open(database);
        out_ << (rows_ ? "\n  ]" : "]") << ", \"complete\": " << (end.complete ? "true" : "false")
             << ", \"error\": " << (end.error ? JsonString(*end.error) : "null");
        if (end.sameAs)
            out_ << ", \"same_as\": " << JsonString(*end.sameAs);
        out_ << '}' << std::flush;
        open_ = false;
    }

    void Finish() override { out_ << (opened_ ? "\n]\n" : "]\n") << std::flush; }

private:
    void Open(std::size_t database)
    {
        if (open_)
            return;
        out_ << (opened_++ ? ",\n  " : "\n  ") << "{\"database\": " << JsonString(ShownName(databases_.at(database)))
             << ", \"rows\": [";
        open_ = true;
        rows_ = 0;
    }

    std::vector<std::string> databases_;
    std::ostream& out_;
    std::size_t opened_ = 0;
    bool open_ = false;
    std::size_t rows_ = 0;
};

} // namespace

const char* StatusName(RowStatus status)
{
    switch (status) {
    case RowStatus::Lagging:
        return "lagging";
    case RowStatus::Set:
        return "set";
    case RowStatus::Unconfirmed:
        return "unconfirmed";
    case RowStatus::Skipped:
        return "skipped";
    case RowStatus::Ok:
        break;
    }
    return "ok";
}

std::string JsonString(const std::string& text)
{
    static const char* const kHex = "0123456789abcdef";
    std::string quoted = "\"";
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (code < 0x20) {
            quoted += "\\u00";
            quoted += kHex[code >> 4];
            quoted += kHex[code & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::unique_ptr<RowPrinter> MakeRowPrinter(const CliOptions& options, std::ostream& out, const RunStamp& stamp)
{
    switch (options.format) {
    case OutputFormat::Tsv:
        return std::make_unique<TsvPrinter>(options, out);
    case OutputFormat::Json:
        return std::make_unique<JsonPrinter>(options, out);
    case OutputFormat::Sql:
        return MakeSqlScriptPrinter(options.databases.at(0), stamp, out);
    case OutputFormat::OpenMetrics:
        return MakeOpenMetricsPrinter(options.databases, out);
    case OutputFormat::Table:
        break;
    }
    return std::make_unique<TablePrinter>(options, out);
}

} // namespace brenka::cli
