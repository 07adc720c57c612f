// How the databases of one brenka-cli run meet: which of them are one and
// the same, and how an interrupted run's output is finished.

#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "cli/run/Interruption.h"
#include "cli/run/OutputOrder.h"
#include "cli/run/SameDatabases.h"

namespace brenka::cli {
namespace {

using namespace std::chrono_literals;

// The first mention of a database is the one scanned, whatever order the
// identities arrive in: each waits for every database given before it.
TEST(SameDatabases, TheFirstMentionWinsWhateverArrivesFirst)
{
    SameDatabases same(4);
    auto third = std::async(std::launch::async, [&] { same.Identify(2, "X"); });
    auto fourth = std::async(std::launch::async, [&] { same.Identify(3, "Y"); });
    EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout) << "did not wait for the ones before it";

    // The second fails before it is identified: it names no database.
    same.Ended(1);
    EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout);
    same.Identify(0, "X");
    same.Ended(0);
    try {
        third.get();
        ADD_FAILURE() << "the third is the first one again";
    } catch (const SameDatabase& e) {
        EXPECT_EQ(e.First(), 0u);
    }
    same.Ended(2);
    EXPECT_NO_THROW(fourth.get());
}

TEST(SameDatabases, AnInterruptionEndsTheWait)
{
    SameDatabases same(2);
    auto second = std::async(std::launch::async, [&] { same.Identify(1, "X"); });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    same.Interrupt();
    EXPECT_THROW(second.get(), RunInterrupted);
}

ReportRow Row(const std::string& table)
{
    ReportRow row;
    row.table = table;
    row.generator = table + "_GEN";
    row.keyColumn = "ID";
    row.maxValue = 8;
    row.genValue = 7;
    row.status = RowStatus::Set;
    row.genAfter = 8;
    return row;
}

// Interrupted with scans that cannot be waited for: the first is cut between
// its row's head and tail (its advance may have been on its way), the second
// has rows kept for its turn, the third never started. The document is
// finished all the same, and the cut scans can change nothing afterwards.
TEST(OutputOrder, AnInterruptedRunEndsTheDatabasesLeft)
{
    std::ostringstream out, errors;
    CliOptions settings;
    settings.format = OutputFormat::Json;
    settings.databases = {"a", "b", "c"};
    const auto printer = MakeRowPrinter(settings, out);
    OutputOrder order(*printer, errors, nullptr, settings.databases);
    printer->Start();
    order.RowHead(0, Row("A"));
    order.RowHead(1, Row("B"));
    order.RowTail(1, Row("B"));

    DatabaseEnd interrupted;
    interrupted.error = "Interrupted.";
    order.EndTheRest(interrupted);
    EXPECT_THROW(order.RowTail(0, Row("A")), RunInterrupted);
    EXPECT_THROW(order.Note(1, "late"), RunInterrupted);
    EXPECT_NO_THROW(order.End(0, {true, std::nullopt, std::nullopt}, std::string("late")));
    printer->Finish();

    EXPECT_EQ(out.str(),
              "[\n  {\"database\": \"a\", \"rows\": [\n"
              "    {\"table\": \"A\", \"generator\": \"A_GEN\", \"key\": \"ID\", \"max\": 8, \"value\": 7, \"status\": "
              "\"unconfirmed\", \"reason\": \"the raise was sent but its answer never came\", \"after\": "
              "null, \"room\": null}\n"
              "  ], \"complete\": false, \"error\": \"Interrupted.\"},\n"
              "  {\"database\": \"b\", \"rows\": [\n"
              "    {\"table\": \"B\", \"generator\": \"B_GEN\", \"key\": \"ID\", \"max\": 8, \"value\": 7, \"status\": "
              "\"set\", \"after\": 8, \"room\": null}\n"
              "  ], \"complete\": false, \"error\": \"Interrupted.\"},\n"
              "  {\"database\": \"c\", \"rows\": [], \"complete\": false, \"error\": \"Interrupted.\"}\n]\n");
    EXPECT_EQ(errors.str(), "");
}

} // namespace
} // namespace brenka::cli
