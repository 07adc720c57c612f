#include "cli/output/SqlScript.h"

#include <ostream>
#include <utility>

#include "db/Errors.h"
#include "scan/CheckStatements.h"
#include "scan/IdentifierCheck.h"
#include "scan/NameText.h"
#include "scan/TableInfo.h"

namespace brenka::cli {

namespace {

// A comment line holds no line break, so nothing in it can end the comment
// and become a statement: control characters are shown escaped.
std::string CommentText(const std::string& text)
{
    return ShownName(text);
}

class SqlScriptPrinter : public RowPrinter {
public:
    SqlScriptPrinter(std::string database, RunStamp stamp, std::ostream& out)
        : database_(std::move(database)), stamp_(std::move(stamp)), out_(out)
    {
    }

    void Start() override
    {
        out_ << "-- Lagging generators of " << CommentText(database_) << ",\n"
             << "-- found by brenka-cli " << stamp_.programVersion << " on " << stamp_.startTime << ".\n"
             << "-- Apply with: isql-fb -i THIS_FILE DATABASE (user and password from -user and\n"
             << "-- -password or ISC_USER and ISC_PASSWORD). Each statement raises its generator\n"
             << "-- to the table's highest key when it runs, only if it still lags then; it never\n"
             << "-- lowers one. Running the script again changes nothing.\n"
             << "\n"
             << "-- Dialect 3 reads and adds the generators' full 64-bit values.\n"
             << "SET SQL DIALECT 3;\n"
             << std::flush;
    }

    void RowHead(std::size_t, const ReportRow&) override {}

    void RowTail(std::size_t, const ReportRow& row) override
    {
        out_ << "\n-- " << CommentText(row.table);
        if (!row.keyColumn.empty())
            out_ << " (" << CommentText(row.keyColumn) << ")";
        if (!row.generator.empty())
            out_ << ", generator " << CommentText(row.generator);
        out_ << ": " << StatusName(row.status);
        if (!row.reason.empty())
            out_ << ", " << row.reason;
        if (row.maxValue)
            out_ << ", highest key " << *row.maxValue;
        if (row.genValue)
            out_ << ", generator at " << *row.genValue;
        if (row.source)
            out_ << "; source " << CommentText(*row.source);
        out_ << ".\n";
        if (row.status == RowStatus::Lagging) {
            out_ << RaiseStatement(row);
            ++statements_;
        }
        out_ << std::flush;
    }

    void EndDatabase(std::size_t, const DatabaseEnd& end) override
    {
        if (end.error)
            out_ << "\n-- The scan did not finish: " << CommentText(*end.error) << "\n"
                 << "-- Generators of the tables after that point are not in this script.\n";
        else if (statements_ == 0)
            out_ << "\n-- No generator lags.\n";
        out_ << "\nCOMMIT;\n" << std::flush;
    }

private:
    std::string database_;
    RunStamp stamp_;
    std::ostream& out_;
    std::size_t statements_ = 0;
};

} // namespace

std::string RaiseStatement(const ReportRow& row)
{
    // The names go into the statement as the database stores them, each
    // after the identifier check, as in the scan; a pair found in the
    // catalog itself is named as stored, whatever its names hold, as there.
    if (!row.discovered) {
        RequireStatementName(row.stored.table);
        RequireStatementName(row.stored.keyColumn);
        RequireStatementName(row.stored.generator);
    }
    const std::string table = DelimitedIdentifier(row.stored.table);
    const std::string keyColumn = DelimitedIdentifier(row.stored.keyColumn);
    const std::string now = GeneratorValue(row.stored.generator);
    // The highest key above the generator, through the key's index; with no
    // key above it, the generator itself (no step), except for an empty
    // table, whose highest key counts as 0, as in the scan. A key stored as
    // DOUBLE PRECISION (a dialect-1 NUMERIC(15,0)) makes the step a double,
    // exact within the 2^53 the scan allows, and GEN_ID takes it as it is: a
    // dialect-1 database refuses a CAST to BIGINT, even in dialect 3.
    const std::string highest = "COALESCE((SELECT MAX(" + keyColumn + ") FROM " + table + " WHERE " + keyColumn +
                                " > " + now + "),\n             IIF(EXISTS(SELECT 1 FROM " + table + "), " + now +
                                ", 0))";
    // Read against the subquery when the script runs, not a value the scan
    // read, unlike the scan's own advance.
    return "SELECT " + RaiseExpression(row.stored.generator, highest, "\n    ") + " AS " +
           DelimitedIdentifier(row.stored.generator) + "\nFROM RDB$DATABASE;\n";
}

std::unique_ptr<RowPrinter> MakeSqlScriptPrinter(const std::string& database, const RunStamp& stamp, std::ostream& out)
{
    return std::make_unique<SqlScriptPrinter>(database, stamp, out);
}

} // namespace brenka::cli
