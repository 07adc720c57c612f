#include "cli/RowPrinter.h"

#include "misc/Utf8Text.h"

#include <algorithm>
#include <ostream>

namespace brenka::cli {

namespace {

// Characters, not bytes, decide the padding of UTF-8 text.
std::size_t CharacterCount(const std::string& text)
{
    return Utf8Length(text);
}

std::string PadRight(const std::string& text, std::size_t width)
{
    const std::size_t count = CharacterCount(text);
    return count >= width ? text : text + std::string(width - count, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    const std::size_t count = CharacterCount(text);
    return count >= width ? text : std::string(width - count, ' ') + text;
}

// Rows are printed before the longest name is known, so the columns are as
// wide as the longest names and numbers the database can hold: 31-character
// identifiers and 32-bit numbers. Longer text pushes its line out of line.
constexpr std::size_t kNameWidth = 31;
constexpr std::size_t kNumberWidth = 11;

class TablePrinter : public RowPrinter {
public:
    explicit TablePrinter(std::ostream& out) : out_(out) {}

    void Print(const ResultRow& row) override
    {
        if (!headerDone_) {
            Line({"TableName", "Generator Name", "Max Value", "Gen Value"});
            headerDone_ = true;
        }
        Line(row);
    }

private:
    void Line(const ResultRow& row)
    {
        out_ << PadRight(row.table, kNameWidth) << "  " << PadRight(row.generator, kNameWidth) << "  "
             << PadLeft(row.maxValue, kNumberWidth) << "  " << PadLeft(row.genValue, kNumberWidth) << '\n'
             << std::flush;
    }

    std::ostream& out_;
    bool headerDone_ = false;
};

class TsvPrinter : public RowPrinter {
public:
    explicit TsvPrinter(std::ostream& out) : out_(out) {}

    void Print(const ResultRow& row) override
    {
        out_ << row.table << '\t' << row.generator << '\t' << row.maxValue << '\t' << row.genValue << '\n'
             << std::flush;
    }

private:
    std::ostream& out_;
};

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

class JsonPrinter : public RowPrinter {
public:
    explicit JsonPrinter(std::ostream& out) : out_(out) {}

    void Start() override { out_ << '[' << std::flush; }

    // The two numbers come from 32-bit integers written in decimal, which is
    // also their JSON form.
    void Print(const ResultRow& row) override
    {
        out_ << (rows_++ ? ",\n  " : "\n  ") << "{\"table\": " << JsonString(row.table)
             << ", \"generator\": " << JsonString(row.generator) << ", \"max\": " << row.maxValue
             << ", \"value\": " << row.genValue << '}' << std::flush;
    }

    void Finish() override { out_ << (rows_ ? "\n]\n" : "]\n") << std::flush; }

private:
    std::ostream& out_;
    std::size_t rows_ = 0;
};

} // namespace

std::unique_ptr<RowPrinter> MakeRowPrinter(OutputFormat format, std::ostream& out)
{
    switch (format) {
    case OutputFormat::Tsv:
        return std::make_unique<TsvPrinter>(out);
    case OutputFormat::Json:
        return std::make_unique<JsonPrinter>(out);
    case OutputFormat::Table:
        break;
    }
    return std::make_unique<TablePrinter>(out);
}

} // namespace brenka::cli
