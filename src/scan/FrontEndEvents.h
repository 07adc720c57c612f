#pragma once
// The window's interface at the edge of the typed scan: its settings read
// into a request, and the scan's events told as its calls, with a lagging
// row's numbers as decimal text.

#include "scan/ScanEvents.h"
#include "scan/ScanFrontEnd.h"
#include "scan/ScanRequest.h"

namespace brenka {

// The front end's settings and captions as they are now; the adjust
// decision asks the front end each time.
ScanRequest RequestFrom(IScanFrontEnd& frontEnd);

class FrontEndEvents final : public ScanEvents {
public:
    // The front end outlives this.
    explicit FrontEndEvents(IScanFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

    void Started() override;
    void DatabaseIdentified(const std::string& identity) override;
    bool KeepWaitingForDatabase(const std::string& holder) override;
    void TableSkipped(const SkippedTable& skipped) override;
    void TableDecided(const TableRow& row) override;
    void AdvanceSending(const TableRow& row) override;
    void AdvanceDone(const TableRow& row) override;
    void Progress(std::size_t checked, std::size_t total) override;

private:
    void AddRow(const TableRow& row);

    IScanFrontEnd& frontEnd_;
};

} // namespace brenka
