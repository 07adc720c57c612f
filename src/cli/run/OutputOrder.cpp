/*
 * Serializes the output of databases scanned in parallel. Each call wraps its writing in Event
 * closures, and Post either runs them, for the head database, or keeps them in kept_. When the
 * head ends, Advance moves head_ on, writes what the next database kept, and wakes WaitForTurn.
 * RowHead and RowTail track openRows_ so that EndTheRest can close a half-written row as
 * unconfirmed. A failed write is stored in failure_: later stdout events are dropped, and every
 * call but End rethrows it.
 */
#include "cli/run/OutputOrder.h"

#include <ostream>

#include "cli/run/Interruption.h"
#include "cli/output/OutputFile.h"
#include "cli/output/StderrText.h"
#include "scan/NameText.h"

namespace brenka::cli {

OutputOrder::OutputOrder(RowPrinter& printer, std::ostream& errors, std::ostream* progress,
                         std::vector<std::string> databases)
    : printer_(printer), errors_(errors), progress_(progress), databases_(std::move(databases)),
      kept_(databases_.size()), ended_(databases_.size(), false), cut_(databases_.size(), false),
      openRows_(databases_.size())
{
}

void OutputOrder::Write(const Event& event)
{
    // Events for stderr are still written after stdout failed.
    if (failure_ && event.toOutput)
        return;
    try {
        // Clears any progress line first, so that it never mixes with rows or messages.
        ClearProgressLocked();
        event.write();
    } catch (const OutputError&) {
        failure_ = std::current_exception();
    } catch (const std::ios_base::failure&) {
        // A stream that already failed says so in its own words; the
        // first failure is the one to report.
        failure_ = std::current_exception();
    }
}

void OutputOrder::Post(std::size_t database, std::vector<Event> events, bool ends,
                       const std::function<void()>& alsoLocked)
{
    std::unique_lock lock(mutex_);
    // A database cut off by EndTheRest: its End is dropped silently, and any other call raises so
    // that its scan stops.
    if (cut_[database]) {
        if (ends)
            return;
        throw RunInterrupted();
    }
    // Ended once only.
    if (ends && ended_[database])
        return;
    // Runs before writing, so openRows_ changes together with its event as EndTheRest sees it.
    if (alsoLocked)
        alsoLocked();
    if (ends)
        ended_[database] = true;
    for (Event& event : events) {
        if (database == head_)
            Write(event);
        else
            kept_[database].push_back(std::move(event));
    }
    // Only the head's end moves the turn on. For example, with databases 0, 1 and 2, if 2 ends
    // first it is only marked. When 0 ends, Advance writes what 1 kept and stops at 1, which has
    // not ended.
    if (ends && database == head_)
        Advance();
    // Not raised from End, so a database's last call always completes.
    if (failure_ && !ends)
        std::rethrow_exception(failure_);
}

void OutputOrder::Advance()
{
    while (head_ < ended_.size() && ended_[head_]) {
        ++head_;
        // Past the last database there is no kept_ entry to write.
        if (head_ == ended_.size())
            break;
        for (const Event& event : kept_[head_])
            Write(event);
        kept_[head_].clear();
    }
    turn_.notify_all();
}

void OutputOrder::RowHead(std::size_t database, const ReportRow& row)
{
    Post(database, {{[this, database, row] { printer_.RowHead(database, row); }}}, false,
         [&] { openRows_[database] = row; });
}

void OutputOrder::RowTail(std::size_t database, const ReportRow& row)
{
    Post(database, {{[this, database, row] { printer_.RowTail(database, row); }}}, false,
         [&] { openRows_[database].reset(); });
}

void OutputOrder::Note(std::size_t database, const std::string& line)
{
    Post(database, {{[this, text = StderrText(line)] { errors_ << text << std::flush; }, false}}, false);
}

void OutputOrder::End(std::size_t database, const DatabaseEnd& end, const std::optional<std::string>& shownError)
{
    std::vector<Event> events = {{[this, database, end] { printer_.EndDatabase(database, end); }}};
    if (shownError) {
        // Named whether the run has one database or many.
        std::string text = StderrText(*shownError, ShownName(databases_[database]));
        events.push_back({[this, text] { errors_ << text << std::flush; }, false});
    }
    Post(database, std::move(events), true);
}

void OutputOrder::Progress(std::size_t database, std::size_t checked, std::size_t total)
{
    if (!progress_)
        return;
    const std::lock_guard lock(mutex_);
    // Only the head shows progress, and none is shown once the output has failed.
    if (database != head_ || failure_)
        return;
    // Counted in checks, one per key column: a table may have several.
    *progress_ << '\r' << (databases_.size() > 1 ? ShownName(databases_[database]) + ": " : std::string()) << "checked "
               << checked << " of " << total << "\x1b[K" << std::flush;
    progressShown_ = true;
}

void OutputOrder::WaitForTurn(std::size_t database)
{
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return head_ >= database || failure_; });
    if (failure_)
        std::rethrow_exception(failure_);
}

void OutputOrder::EndTheRest(const DatabaseEnd& end)
{
    const std::lock_guard lock(mutex_);
    for (std::size_t database = head_; database < ended_.size(); ++database) {
        if (ended_[database])
            continue;
        // Marking cut_ makes this database's own later calls raise or be ignored.
        ended_[database] = cut_[database] = true;
        // A row cut off between its head and its tail: its generator's
        // advance may have been on its way.
        if (std::optional<ReportRow>& row = openRows_[database]) {
            row->status = RowStatus::Unconfirmed;
            row->reason = kUnconfirmedReason;
            row->genAfter.reset();
            // The copy is marked unconfirmed with no generator value after, since its advance may
            // have happened unseen.
            kept_[database].push_back({[this, database, tail = *row] { printer_.RowTail(database, tail); }});
            row.reset();
        }
        kept_[database].push_back({[this, database, end] { printer_.EndDatabase(database, end); }});
    }
    // The head writes straight through: what it has is what was just added.
    if (head_ < ended_.size()) {
        for (const Event& event : kept_[head_])
            Write(event);
        kept_[head_].clear();
        Advance();
    }
}

std::exception_ptr OutputOrder::OutputFailure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

void OutputOrder::ClearProgress()
{
    const std::lock_guard lock(mutex_);
    ClearProgressLocked();
}

void OutputOrder::ClearProgressLocked()
{
    // progressShown_ avoids writing the clearing sequence when no line is on screen.
    if (progress_ && progressShown_) {
        *progress_ << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }
}

} // namespace brenka::cli
