// brenka-cli in a monitoring stack: its metrics as promtool reads them, its
// output file replaced whole, and its databases taken from a list.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cli/input/CliOptions.h"
#include "cli/output/OpenMetricsPrinter.h"
#include "CliTestSupport.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Wraps a temporary folder and gives its path as a string, plus the sorted names of the files it
// holds.
class Folder {
public:
    // path_ is read from folder_ here, which is valid because folder_ is declared first and so is
    // constructed first.
    Folder() : path_(folder_.Path().string()) {}
    const std::string& Path() const { return path_; }
    // Joins with a single "/" and does not normalize, so a name like "missing/report.txt" yields a
    // nested path.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names of the files it holds, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        // directory_iterator yields entries in an unspecified order, so sorting makes the result
        // comparable with a fixed vector.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    // Must stay declared above path_, since the constructor initializes path_ from it.
    TempFolder folder_{"brenka-monitoring-"};
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode writes "\r\n", a byte-order mark and non-UTF-8 bytes exactly as given, and it
    // truncates any earlier content.
    std::ofstream(path, std::ios::binary) << text;
}

// promtool's verdict on a metrics file: its exit status, and what it said.
ProcessResult PromtoolCheck(const std::string& file)
{
    const std::string promtool = "/usr/bin/promtool";
    // Throwing here reports the missing tool itself, rather than an odd exit status from the
    // shell.
    if (!fs::exists(promtool))
        throw std::runtime_error("promtool is missing: install Debian's prometheus package (scripts/install-deps.sh)");
    // promtool reads the metrics on stdin. The tool and file paths reach the shell as $0 and $1,
    // not spliced into the command text, so quotes or spaces in a path cannot change the command.
    return RunProcess("/bin/sh", {"-c", "exec \"$0\" check metrics < \"$1\"", promtool, file}, {});
}

// The sample line of `metric` whose labels hold `labelsPart`, or "".
std::string Sample(const std::string& metrics, const std::string& metric, const std::string& labelsPart)
{
    std::istringstream lines(metrics);
    // Returns the first line that starts with metric followed by "{" and contains labelsPart. The
    // "{" suffix keeps a metric whose name prefixes another's from matching that other's lines.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(metric + "{", 0) == 0 && line.find(labelsPart) != std::string::npos)
            return line;
    return "";
}

std::string Value(const std::string& sample)
{
    // Takes the text after the last space, e.g. "brenka_scan_complete{database=\"a\"} 1" gives
    // "1". A missing sample shows as "(none)", so a failure message tells it apart from an empty
    // value.
    return sample.empty() ? "(none)" : sample.substr(sample.rfind(' ') + 1);
}

TEST(CliMetrics, PromtoolAcceptsTheScanOfALaggingACleanAndAFailedDatabase)
{
    TempDatabase lagging;
    lagging.Execute(LaggingSchema());
    TempDatabase clean;
    clean.Execute(KeldaSchema());
    // Names a file beside the clean database that is never created, so opening it fails and the
    // run ends with status 2.
    const std::string missing = "localhost:" + fs::path(clean.Path()).parent_path().string() + "/missing.fdb";
    Folder folder;

    struct Case {
        std::string name;
        std::vector<std::string> databases;
        int status;
    };
    // Status 2 wins as soon as any database fails, even with a lagging one in the same run.
    const Case cases[] = {
        {"lagging", {lagging.Path()}, 1},
        {"clean", {clean.Path()}, 0},
        {"failed", {missing}, 2},
        {"all three", {lagging.Path(), clean.Path(), missing}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same file, so each check reads only that run's output.
        std::vector<std::string> args = {"--format", "openmetrics", "--output", folder / "brenka.prom"};
        args.insert(args.end(), c.databases.begin(), c.databases.end());
        const auto epochSeconds = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
        // before and after bracket the whole process, so the reported start time and duration can
        // be checked against them.
        const double before = epochSeconds();
        const ProcessResult r = RunProcess(kCli, args, WithCredentials());
        const double after = epochSeconds();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string metrics = ReadFileText(folder / "brenka.prom");
        const ProcessResult check = PromtoolCheck(folder / "brenka.prom");
        EXPECT_EQ(check.status, 0) << check.out << check.err << metrics;
        EXPECT_EQ(check.out + check.err, "");
        // A complete OpenMetrics exposition ends with the 6-byte "# EOF\n" line.
        EXPECT_EQ(metrics.substr(metrics.size() - 6), "# EOF\n");

        for (const std::string& database : c.databases) {
            // The brace is left open, so the selector also matches samples that carry more labels
            // after database.
            const std::string label = "{database=\"" + database + "\"";
            const bool failed = database == missing;
            EXPECT_EQ(Value(Sample(metrics, "brenka_scan_complete", label)), failed ? "0" : "1");
            EXPECT_NE(Sample(metrics, "brenka_scan_duration_seconds", label), "");
            EXPECT_NE(Sample(metrics, "brenka_scan_start_time_seconds", label), "");
            // The scan began within the run, in seconds since the epoch, and
            // took no longer than the run (a clock's second either way).
            const double start = std::stod(Value(Sample(metrics, "brenka_scan_start_time_seconds", label)));
            const double duration = std::stod(Value(Sample(metrics, "brenka_scan_duration_seconds", label)));
            // The one-second slack allows for clock granularity on each side of the run.
            EXPECT_GE(start, before - 1) << std::fixed << before;
            EXPECT_LE(start, after + 1) << std::fixed << after;
            EXPECT_GE(duration, 0);
            EXPECT_LE(duration, after - before + 1);
            EXPECT_LE(start + duration, after + 1) << std::fixed << after;
            // Every table checked, lagging or not; none of a failed database.
            const std::string jedtl = label + ",table=\"JEDTL\",key=\"JEDETAILNO\",generator=\"JEDTLNO_GENERATOR\"}";
            const std::string sync =
                label + ",table=\"SYNCDBGUID\",key=\"SYNCDBGUIDNO\",generator=\"SYNCDBGUIDNO_GEN\"}";
            if (failed) {
                EXPECT_EQ(Sample(metrics, "brenka_generator_value", label), "");
            } else if (database == lagging.Path()) {
                EXPECT_EQ(Value(Sample(metrics, "brenka_generator_value", jedtl)), "100");
                // The lag is the highest key minus the generator value, 120 - 100 = 20.
                EXPECT_EQ(Value(Sample(metrics, "brenka_generator_lag", jedtl)), "20");
                EXPECT_EQ(Value(Sample(metrics, "brenka_table_max_key", jedtl)), "120");
                // The room ratio is the remaining room over the key type's maximum: (2147483647 -
                // 120) / 2147483647.
                EXPECT_DOUBLE_EQ(std::stod(Value(Sample(metrics, "brenka_key_room_ratio", jedtl))),
                                 2147483527.0 / 2147483647.0);
                EXPECT_EQ(Value(Sample(metrics, "brenka_generator_lag", label + ",table=\"CUST\"")), "1");
                EXPECT_EQ(Value(Sample(metrics, "brenka_generator_lag", sync)), "0");
            } else {
                EXPECT_EQ(Value(Sample(metrics, "brenka_generator_value", jedtl)), "0");
                EXPECT_EQ(Value(Sample(metrics, "brenka_generator_lag", jedtl)), "0");
                // An empty table has no highest key to read.
                EXPECT_EQ(Sample(metrics, "brenka_table_max_key", jedtl), "");
                // With no keys the whole range is free, so the ratio is 1.
                EXPECT_EQ(Value(Sample(metrics, "brenka_key_room_ratio", jedtl)), "1");
            }
        }
    }
}

// Names a database may hold and locations a DBA may give: quotes,
// backslashes, line breaks and bytes that are not UTF-8 all end up as label
// values promtool reads, each series apart from the others.
TEST(CliMetrics, HostileNamesMakeValidLabels)
{
    using namespace brenka::cli;
    // Drives the printer directly, with no CLI process or server. The database argument of
    // RowHead, RowTail and EndDatabase is an index into settings.databases.
    CliOptions settings;
    settings.format = OutputFormat::OpenMetrics;
    settings.databases = {"srv:C:\\db\\\"k\".fdb", "line\nbreak.fdb"};
    std::ostringstream out;
    const auto printer = MakeRowPrinter(settings, out);
    printer->Start();
    // These names cover a quote, a backslash, a newline, a byte that is not UTF-8 (E9) and a
    // terminal escape sequence.
    const std::string names[] = {"\"Quoted\"", "BACK\\SLASH", "LINE\nFEED", "LATIN\xE9", "ESC\x1b[31m"};
    for (std::size_t database = 0; database < 2; ++database) {
        for (const std::string& name : names) {
            ReportRow row;
            row.table = name;
            row.generator = name + "_GEN";
            row.keyColumn = name + "NO";
            row.genValue = 5;
            row.maxValue = 9;
            row.status = RowStatus::Lagging;
            row.room = 10;
            row.keyTypeMax = 32767;
            printer->RowHead(database, row);
            printer->RowTail(database, row);
        }
        // Only database 0 completes, so the newline-named database must report
        // brenka_scan_complete 0.
        printer->EndDatabase(database, {.complete = database == 0, .error = std::nullopt, .sameAs = std::nullopt});
    }
    printer->Finish();
    Folder folder;
    WriteFile(folder / "names.prom", out.str());
    const ProcessResult check = PromtoolCheck(folder / "names.prom");
    EXPECT_EQ(check.status, 0) << check.out << check.err << out.str();
    EXPECT_NE(out.str().find("database=\"srv:C:\\\\db\\\\\\\"k\\\".fdb\",table=\"\\\"Quoted\\\"\""), std::string::npos)
        << out.str();
    // The byte E9 is first written as the text \xE9, and the label escaping then doubles its
    // backslash.
    EXPECT_NE(out.str().find("table=\"LATIN\\\\xE9\""), std::string::npos) << out.str();
    // In a database name a newline first becomes the text \x0A, then its backslash is doubled.
    // MetricLabelValue alone would turn a raw newline into \n instead.
    EXPECT_NE(out.str().find("brenka_scan_complete{database=\"line\\\\x0Abreak.fdb\"} 0"), std::string::npos)
        << out.str();
}

TEST(CliMetrics, LabelValuesEscapeWhatTheFormatSays)
{
    const struct {
        std::string text, label;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"two\nlines", "two\\nlines"},
        {"tab\tstays", "tab\tstays"},
        {"K\xc3\x84SE", "K\xc3\x84SE"},
    };
    // Only backslash, quote and newline are escaped. A tab and valid UTF-8 (C3 84) pass through
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(cli::MetricLabelValue(c.text), c.label) << c.text;
}

// The output file is replaced whole once the output is complete, with the
// old file's permissions, and never half written: a write that fails midway
// (past the file size limit here) leaves the old content and no other file.
TEST(CliOutputFile, ReplacesTheFileOnlyWhenComplete)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    Folder folder;
    const std::string file = folder / "report.json";
    // The 0640 mode set next must survive the replacement.
    WriteFile(file, "old content\n");
    ::chmod(file.c_str(), 0640);

    const ProcessResult done = RunProcess(kCli, {"--format", "json", "--output", file, db.Path()}, WithCredentials());
    EXPECT_EQ(done.status, 1) << done.err;
    EXPECT_EQ(done.out, "");
    const std::string report = ReadFileText(file);
    EXPECT_NE(report.find("\"generator\": \"CUST_GEN\""), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "]\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits and keeps only the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file may be left beside the report.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"report.json"});

    // Every format is written the same way; the full report is well past
    // the limit, each of its rows is not.
    for (const std::string format : {"json", "tsv", "table", "openmetrics"}) {
        SCOPED_TRACE(format);
        WriteFile(file, "old content\n");
        // prlimit caps file size at 300 bytes, and --all makes the report longer than that, so the
        // write fails with EFBIG ("File too large").
        const ProcessResult cut = RunProcess(
            "/usr/bin/prlimit", {"--fsize=300", kCli, "--all", "--format", format, "--output", file, db.Path()},
            WithCredentials());
        EXPECT_EQ(cut.status, 2) << cut.err;
        EXPECT_NE(cut.err.find("Cannot write the output: File too large."), std::string::npos) << cut.err;
        // The failed write leaves the old content untouched.
        EXPECT_EQ(ReadFileText(file), "old content\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"report.json"});
    }

    // A folder that cannot be written stops the run before it starts.
    const ProcessResult nowhere =
        RunProcess(kCli, {"--output", folder / "missing/report.txt", db.Path()}, WithCredentials());
    // The missing folder is reported with status 2, before any database is scanned.
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find("Cannot write " + folder.Path() + "/missing/report.txt: No such file or directory."),
              std::string::npos)
        << nowhere.err;
}

// The databases of a list file, after those given as arguments; blank
// lines and comments left out, blanks around a location too.
TEST(CliDatabaseList, ScansTheListedDatabasesAfterTheArguments)
{
    TempDatabase first;
    first.Execute(LaggingSchema());
    TempDatabase second;
    second.Execute(KeldaSchema());
    Folder folder;
    const std::string list = folder / "databases";
    // The list holds a comment, an empty line, a whitespace-only line, second's path padded with
    // blanks and ending in "\r\n", and a tab-indented comment. Only second's path may be taken
    // from it.
    WriteFile(list, "# the sites\n\n   \n  " + second.Path() + "  \r\n\t# not this one: /nowhere.fdb\n");

    const ProcessResult both =
        RunProcess(kCli, {"--format", "json", "--databases-from", list, first.Path()}, WithCredentials());
    EXPECT_EQ(both.status, 1) << both.err;
    const auto firstAt = both.out.find("\"database\": \"" + first.Path() + "\"");
    const auto secondAt = both.out.find("\"database\": \"" + second.Path() + "\"");
    EXPECT_NE(firstAt, std::string::npos) << both.out;
    EXPECT_NE(secondAt, std::string::npos) << both.out;
    // Databases given as arguments come before those from the list, whatever the list order.
    EXPECT_LT(firstAt, secondAt);
    // The location inside a comment is never opened, so it appears nowhere in the output.
    EXPECT_EQ(both.out.find("nowhere"), std::string::npos);

    // From stdin, and alone.
    const ProcessResult fromStdin = RunProcess(
        "/bin/sh", {"-c", "exec \"$0\" --format tsv --databases-from - < \"$1\"", kCli, list}, WithCredentials());
    // Reading "-" takes the list from stdin. It names only the clean database, which gives status
    // 0 and no tsv rows.
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, "");

    // A list saved by an editor that starts UTF-8 with a byte-order mark,
    // with Windows line ends.
    WriteFile(list, "\xEF\xBB\xBF" + second.Path() + "\r\n" + first.Path() + "\r\n");
    const ProcessResult marked = RunProcess(kCli, {"--format", "tsv", "--databases-from", list}, WithCredentials());
    EXPECT_EQ(marked.status, 1) << marked.err;
    // With two databases, each tsv row is prefixed by its database path. Only first lags, so the
    // two rows of kLaggingRows appear, each prefixed.
    EXPECT_EQ(marked.out, first.Path() + "\t" + kLaggingRows.substr(0, kLaggingRows.find('\n') + 1) + first.Path() +
                              "\t" + kLaggingRows.substr(kLaggingRows.find('\n') + 1));
    EXPECT_EQ(marked.err, "");

    struct Refusal {
        std::string text, message;
    };
    const Refusal refusals[] = {
        {"# nothing but a comment\n", "brenka-cli: missing DATABASE\n"},
        {first.Path() + "\n\n/ok.fdb\nbad\xff\xfe.fdb\n", "brenka-cli: " + list + ", line 4 is not valid UTF-8\n"},
        {"/ok.fdb\nnul\0byte\n"s, "brenka-cli: " + list + ", line 2 is not valid UTF-8\n"},
    };
    for (const Refusal& refusal : refusals) {
        WriteFile(list, refusal.text);
        Environment utf8 = WithCredentials();
        utf8["LC_ALL"] = "C.UTF-8";
        const ProcessResult r = RunProcess(kCli, {"--databases-from", list}, utf8);
        // A list that cannot be used gives status 64 and a hint to run --help, with nothing on
        // stdout.
        EXPECT_EQ(r.status, 64) << r.err;
        EXPECT_EQ(r.err, refusal.message + "Try 'brenka-cli --help'.\n");
        EXPECT_EQ(r.out, "");
    }
    const ProcessResult unreadable = RunProcess(kCli, {"--databases-from", folder / "none"}, WithCredentials());
    // A list file that cannot be read is a run failure with status 2, not a usage error.
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.err,
              "brenka-cli: Cannot read the database list " + folder.Path() + "/none: No such file or directory.\n");
}

TEST(CliMonitoringOptions, RefusesWhatCannotBeDone)
{
    using cli::ParseCliOptions;
    using cli::UsageError;
    // Refused at parse time: openmetrics together with --adjust, an empty --output or
    // --databases-from, --output with no value, and an unknown format.
    const std::vector<std::string> refused[] = {
        {"--format", "openmetrics", "--adjust", "db.fdb"},
        {"--output", "", "db.fdb"},
        {"--output"},
        {"--databases-from=", "db.fdb"},
        {"--format", "prometheus", "db.fdb"},
    };
    for (const auto& args : refused)
        EXPECT_THROW(ParseCliOptions(args), UsageError) << ::testing::PrintToString(args);

    // The list may stand for every database; what needs them all is checked
    // once it is read.
    const cli::CliOptions fromList = ParseCliOptions({"--format", "sql", "--databases-from", "-"});
    EXPECT_EQ(fromList.databasesFrom, "-");
    EXPECT_TRUE(fromList.databases.empty());
    cli::CliOptions two = fromList;
    two.databases = {"a.fdb", "b.fdb"};
    // With sql output, both two databases and none are refused. The list is not read during
    // parsing, so this check runs once its databases are known.
    EXPECT_THROW(cli::CheckDatabases(two), UsageError);
    EXPECT_THROW(cli::CheckDatabases(fromList), UsageError);

    // The --opt=value form is accepted. Only positional arguments fill databases, and "list" stays
    // in databasesFrom without being read.
    const cli::CliOptions metrics =
        ParseCliOptions({"--format=openmetrics", "--output=/var/lib/x.prom", "--databases-from", "list", "db.fdb"});
    EXPECT_EQ(metrics.format, cli::OutputFormat::OpenMetrics);
    EXPECT_EQ(metrics.outputPath, "/var/lib/x.prom");
    EXPECT_EQ(metrics.databases, std::vector<std::string>{"db.fdb"});
}

} // namespace
} // namespace brenka::test
