#pragma once
// A scan with adjusting that loses its server part-way, and what must hold
// afterwards.

#include <cstddef>
#include <functional>
#include <string>

#include "support/RunProcess.h"
#include "LaggingDatabase.h"
#include "TcpRelay.h"

namespace brenka::test {

// brenka-cli --adjust --format tsv on db through the relay, bounded.
// whileRunning, if given, is called once the program runs.
BoundedResult ScanThroughRelay(const TempDatabase& db, const TcpRelay& relay,
                               const std::function<void(pid_t)>& whileRunning = {});

// Answers in a whole adjusting run on db; the generators are set back
// afterwards, so db is as before.
std::size_t AnswersInWholeRun(const TempDatabase& db);

// The run ended with the client library's error, part-way, and listed the
// rows of the tables it reached, in order. Returns how many it listed.
std::size_t ExpectFailedPartWay(const BoundedResult& run);

// Each listed generator was set (the last one may not have been, if the
// loss came between its row and its commit); nothing else changed.
void ExpectOnlyListedGeneratorsSet(const DatabaseState& before, const DatabaseState& after, std::size_t listed);

// The next run completes, lists and sets exactly what still lags, and the
// one after it finds nothing.
void ExpectNextRunsComplete(const TempDatabase& db, const DatabaseState& before);

} // namespace brenka::test
