#pragma once
// The output of several databases scanned at once, kept in the order the
// databases were given: the first database not yet finished writes straight
// through; every later one keeps what it has to say until its turn, and then
// writes straight through in its turn. Rows of one database never mix with
// another's, and stderr (errors, warnings) follows the same order.
//
// Every call comes from the thread of the database it names; all writing
// happens under one lock. Once a write to the output has failed, nothing more
// is written, and every database's next call raises that error, so that no
// scan goes on to change what it can no longer report.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/output/RowPrinter.h"

namespace brenka::cli {

class OutputOrder {
public:
    // `progress` is where the head database's progress line goes (a
    // terminal), or null. With more than one database, progress and errors
    // name their database.
    OutputOrder(RowPrinter& printer, std::ostream& errors, std::ostream* progress, std::vector<std::string> databases);

    void RowHead(std::size_t database, const ReportRow& row);
    void RowTail(std::size_t database, const ReportRow& row);
    // A line for stderr, e.g. a warning; written as it is given.
    void Note(std::size_t database, const std::string& line);
    // Shown only while the database is the one writing.
    void Progress(std::size_t database, std::size_t checked, std::size_t total);
    // The database's last call: how its scan ended, and the error text for
    // stderr when there is one to show (the output's own error is shown
    // once, by the caller, at the end).
    void End(std::size_t database, const DatabaseEnd& end, const std::optional<std::string>& shownError);

    // Waits until the database writes straight through, everything it kept
    // written. For a change that may only follow its row's being written.
    void WaitForTurn(std::size_t database);

    // For an interrupted run that cannot wait for every database to end:
    // each one that has not ended ends now, as `end` says, a row of its
    // whose tail is still to come marked unconfirmed; a later call of its
    // raises RunInterrupted (and its End does nothing), so that it changes
    // nothing it could no longer report.
    void EndTheRest(const DatabaseEnd& end);

    // The output's error, once a write has failed.
    std::exception_ptr OutputFailure() const;
    // Removes the progress line, if one is shown.
    void ClearProgress();

private:
    struct Event {
        std::function<void()> write;
        // To stdout, which is written no more once a write failed; stderr
        // is written whatever happened to stdout.
        bool toOutput = true;
    };

    // Runs the events now when the database writes straight through, else
    // keeps them; alsoLocked, when given, runs under the same lock. Raises
    // the output's error, if a write failed.
    void Post(std::size_t database, std::vector<Event> events, bool ends, const std::function<void()>& alsoLocked = {});
    // Writes, catching the output's error into failure_.
    void Write(const Event& event);
    // Hands the turn on past every database that has finished.
    void Advance();
    void ClearProgressLocked();

    RowPrinter& printer_;
    std::ostream& errors_;
    std::ostream* progress_;
    std::vector<std::string> databases_;

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::size_t head_ = 0;
    std::vector<std::vector<Event>> kept_;
    std::vector<bool> ended_;
    // Ended by EndTheRest, not by their own End.
    std::vector<bool> cut_;
    // A row whose head is written and whose tail is to come.
    std::vector<std::optional<ReportRow>> openRows_;
    std::exception_ptr failure_;
    bool progressShown_ = false;
};

} // namespace brenka::cli
