#pragma once
// A scan's events kept as they came, for tests of the typed scan.

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "scan/ScanEvents.h"

namespace brenka::test {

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
};

} // namespace brenka::test
