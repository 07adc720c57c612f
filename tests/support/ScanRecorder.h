#pragma once
// A scan's events kept as they came: the one receiver of ScanEvents the tests
// use.

#include <cstddef>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "scan/ScanEvents.h"

namespace brenka::test {

// A lagging row as a front end lists it: the table, the generator, the
// highest key and the generator's value, the numbers in decimal.
struct Row {
    std::string table, generator, maxValue, genValue;
    bool operator==(const Row&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.table << " | " << r.generator << " | " << r.maxValue << " | " << r.genValue;
}

struct ScanRecorder : ScanEvents {
    enum class Kind { Started, Identified, Skipped, Decided, Sending, Done, Ended };
    struct Event {
        Kind kind;
        TableRow row;
    };

    std::vector<Event> events;
    std::vector<SkippedTable> skipped;
    std::vector<SourcesDisagree> disagreements;
    std::string identity;
    std::size_t progressCalls = 0;
    std::exception_ptr error;
    bool ended = false;

    void Started() override { events.push_back({Kind::Started, {}}); }
    void DatabaseIdentified(const std::string& id) override
    {
        identity = id;
        events.push_back({Kind::Identified, {}});
    }
    void TableSkipped(const SkippedTable& table) override
    {
        skipped.push_back(table);
        events.push_back({Kind::Skipped, {}});
    }
    void PairsDisagree(const SourcesDisagree& disagreement) override { disagreements.push_back(disagreement); }
    void TableDecided(const TableRow& row) override { events.push_back({Kind::Decided, row}); }
    void AdvanceSending(const TableRow& row) override { events.push_back({Kind::Sending, row}); }
    void AdvanceDone(const TableRow& row) override { events.push_back({Kind::Done, row}); }
    void Progress(std::size_t, std::size_t) override { ++progressCalls; }
    void Ended(const ScanEnd& end) override
    {
        ended = true;
        error = end.error;
        events.push_back({Kind::Ended, {}});
    }

    // Forgets everything told so far.
    void Clear() { *this = ScanRecorder(); }

    // The kinds in order, for comparing a whole course at once.
    std::vector<Kind> Kinds() const
    {
        std::vector<Kind> kinds;
        for (const Event& e : events)
            kinds.push_back(e.kind);
        return kinds;
    }
    // The rows of one kind, in order.
    std::vector<TableRow> Rows(Kind kind) const
    {
        std::vector<TableRow> rows;
        for (const Event& e : events)
            if (e.kind == kind)
                rows.push_back(e.row);
        return rows;
    }
    // How many scans began.
    std::size_t Starts() const { return Rows(Kind::Started).size(); }
    // The lagging rows of the last scan, each once, with its values as read:
    // a table decided lagging, or one whose generator was about to be
    // advanced. An unknown highest key is listed as 0.
    std::vector<Row> Listed() const
    {
        std::vector<Row> rows;
        for (const Event& e : events) {
            if (e.kind == Kind::Started)
                rows.clear();
            const bool lagging =
                e.kind == Kind::Sending || (e.kind == Kind::Decided && e.row.status == TableRow::Status::Lagging);
            if (lagging)
                rows.push_back({e.row.tableName, e.row.generatorName, std::to_string(e.row.maxValue.value_or(0)),
                                std::to_string(e.row.genValue)});
        }
        return rows;
    }
};

} // namespace brenka::test
