#include "cli/run/RunAll.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/run/Interruption.h"
#include "cli/run/SameDatabases.h"

namespace brenka::cli {

namespace {

// How long interrupted scans, their connections broken off, have to end.
constexpr std::chrono::seconds kGrace{2};

// What the run's threads share; held by each of them, since one that is
// left behind outlives the call.
struct Progress {
    explicit Progress(std::size_t count) : results(count) {}

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t threadsLeft = 0;
    std::vector<DatabaseRunResult> results;
};

// Ends the database in the output, so that those after it are written, when
// its run raised before ending it; one already ended is left as it is.
void EndFailed(OutputOrder& output, std::size_t index) noexcept
{
    try {
        DatabaseEnd end;
        end.error = "The scan failed.";
        output.End(index, end, std::nullopt);
    } catch (...) {
        // The run's error is the one shown; the output's is kept there.
    }
}

} // namespace

RunAllResult RunAll(const RunShared& shared, const std::vector<std::string>& locations, unsigned jobs)
{
    const auto progress = std::make_shared<Progress>(locations.size());
    const auto interrupted = [&] { return shared.interruption && shared.interruption->Interrupted(); };
    if (shared.interruption) {
        shared.interruption->OnInterrupt([progress, same = shared.sameDatabases] {
            if (same)
                same->Interrupt();
            const std::lock_guard lock(progress->mutex);
            progress->changed.notify_all();
        });
    }

    const auto work = [progress, &shared, &locations, interrupted] {
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard lock(progress->mutex);
                if (progress->next >= locations.size() || interrupted())
                    break;
                index = progress->next++;
            }
            DatabaseRunResult result;
            try {
                result = RunDatabase(shared, locations[index], shared.options.databases.at(index), index);
            } catch (...) {
                // Nothing may end the program on a worker thread: the error
                // ends the run with exit 2, shown at its end.
                result.failed = true;
                result.error = std::current_exception();
                EndFailed(shared.output, index);
            }
            const std::lock_guard lock(progress->mutex);
            progress->results[index] = result;
        }
        const std::lock_guard lock(progress->mutex);
        --progress->threadsLeft;
        progress->changed.notify_all();
    };

    std::vector<std::thread> threads;
    const std::size_t count = std::min<std::size_t>(jobs, locations.size());
    progress->threadsLeft = count;
    for (std::size_t t = 0; t < count; ++t)
        threads.emplace_back(work);

    RunAllResult run;
    {
        std::unique_lock lock(progress->mutex);
        progress->changed.wait(lock, [&] { return progress->threadsLeft == 0 || interrupted(); });
        // A second signal cuts the grace short.
        progress->changed.wait_for(lock, kGrace, [&] {
            return progress->threadsLeft == 0 || (shared.interruption && shared.interruption->Hurried());
        });
        run.abandoned = progress->threadsLeft > 0;
        run.results = progress->results;
    }
    for (std::thread& thread : threads) {
        if (run.abandoned)
            thread.detach();
        else
            thread.join();
    }
    return run;
}

} // namespace brenka::cli
