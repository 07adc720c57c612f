// One table's check against the real server: what it sends, what it lists
// and what it leaves in the database.

#include <algorithm>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "scan/Scanner.h"
#include "support/TempDatabase.h"
#include "support/ScanRecorder.h"

namespace brenka::test {
namespace {

// The highest key above the generator, through the key's index, and the
// generator read after it; the plain maximum only below a negative generator.
// Every name is delimited, as the database stores it.
const std::string kRead =
    "SELECT\n(SELECT MAX(\"K\") FROM \"T\" WHERE \"K\" > GEN_ID(\"G\", 0)), GEN_ID(\"G\", 0)\nFROM RDB$DATABASE";
const std::string kPlainMax = "SELECT MAX(\"K\") FROM \"T\"";

class CheckTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<TempDatabase>();
        db_->Execute(
            {"CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR G", "CREATE GENERATOR OTHER_GEN"});
    }
    static void TearDownTestSuite() { db_.reset(); }

    void SetUp() override
    {
        db_->Open(connection_);
        scanner_.OnStatement = [this](const std::string& sql) { sent_.push_back(sql); };
    }

    // Fills T with `keys` and sets G.
    static void Prepare(const std::vector<int>& keys, int generator)
    {
        std::vector<std::string> sql = {"DELETE FROM T", "SET GENERATOR G TO " + std::to_string(generator)};
        for (int key : keys)
            sql.push_back("INSERT INTO T VALUES (" + std::to_string(key) + ")");
        db_->Execute(sql);
    }
    static int Generator() { return db_->QueryInt("SELECT GEN_ID(G, 0) FROM rdb$database"); }

    static std::unique_ptr<TempDatabase> db_;
    ScanRecorder recorder_;
    ScanRequest request_;
    Connection connection_;
    Transaction transaction_{connection_};
    TScanner scanner_{request_, recorder_, connection_, transaction_};
    std::vector<std::string> sent_;
};
std::unique_ptr<TempDatabase> CheckTableTest::db_;

TEST_F(CheckTableTest, ComparesTheGeneratorWithTheHighestKey)
{
    // The advance that raises G to the highest key by what it still lags by.
    const auto advanceTo = [](const char* highest) {
        return "SELECT GEN_ID(\"G\", MAXVALUE(0, " + std::string(highest) + " - GEN_ID(\"G\", 0))) FROM RDB$DATABASE";
    };
    struct Case {
        const char* name;
        std::vector<int> keys;
        int generator;
        bool adjust;
        std::optional<Row> row;
        int generatorAfter;
        // After the catalog's key types: the read, the plain maximum when no
        // key lies above a negative generator, then the advance. A lagging
        // table is read again once the scanner takes its turn among
        // adjusters, before its first advance: another adjuster may have
        // raised it. The turn is kept for the scanner's life.
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"equal", {100, 120}, 120, true, std::nullopt, 120, {kRead}},
        {"above", {120}, 121, true, std::nullopt, 121, {kRead}},
        {"one below", {100, 120}, 119, false, Row{"T", "G", "120", "119"}, 119, {kRead}},
        {"one below, adjusted",
         {100, 120},
         119,
         true,
         Row{"T", "G", "120", "119"},
         120,
         {kRead, kRead, advanceTo("120")}},
        {"empty table, generator 0", {}, 0, true, std::nullopt, 0, {kRead}},
        {"empty table, negative generator",
         {},
         -1,
         true,
         Row{"T", "G", "0", "-1"},
         0,
         {kRead, kPlainMax, advanceTo("0")}},
        {"negative generator, keys below it", {-9, -7}, -5, false, std::nullopt, -5, {kRead, kPlainMax}},
        {"signed: -5 below 3", {-7, 3}, -5, true, Row{"T", "G", "3", "-5"}, 3, {kRead, advanceTo("3")}},
        {"signed: 3 above -5", {-9, -5}, 3, true, std::nullopt, 3, {kRead}},
        // (The parser takes no -2147483648 literal in dialect 1.)
        {"32-bit extremes",
         {2147483647},
         -2147483647,
         false,
         Row{"T", "G", "2147483647", "-2147483647"},
         -2147483647,
         {kRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.keys, c.generator);
        recorder_.Clear();
        sent_.clear();

        scanner_.CheckTable(TBrenkaTableInfo("t", " k ", "g\t"), c.adjust);

        ASSERT_FALSE(sent_.empty());
        EXPECT_EQ(std::vector<std::string>(sent_.begin() + 1, sent_.end()), c.sent);
        EXPECT_EQ(recorder_.Listed(), c.row ? std::vector<Row>{*c.row} : std::vector<Row>{});
        EXPECT_FALSE(transaction_.Active());
        EXPECT_EQ(Generator(), c.generatorAfter);
    }
}

// A name smuggled in through SYNCTABLEID would, sent as it is, step the
// generator forward; refused, it leaves the database as it was.
TEST_F(CheckTableTest, SendsNothingForANameThatIsNoPlainIdentifier)
{
    Prepare({50}, 10);
    const TBrenkaTableInfo smuggled("T", "K", "G, 1) FROM rdb$database --");
    try {
        scanner_.CheckTable(smuggled, true);
        FAIL() << "no error";
    } catch (const ClientError& e) {
        FAIL() << e.what();
    } catch (const InterBaseError& e) {
        FAIL() << e.what();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"T\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"G, 1) FROM RDB$DATABASE --\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(recorder_.Listed().empty());
    EXPECT_EQ(Generator(), 10);
}

// The failing statement's error reaches the caller unchanged and the check's
// transaction is rolled back: nothing of it stays.
TEST_F(CheckTableTest, RollsBackAndRaisesTheDatabasesError)
{
    Prepare({50}, 10);
    struct Case {
        const char* name;
        TBrenkaTableInfo table;
        std::size_t sentBeforeError;
    };
    const Case cases[] = {
        // The key types from the catalog, then the read that fails.
        {"missing table", TBrenkaTableInfo("NO_SUCH_TABLE", "K", "G"), 2},
        {"missing column", TBrenkaTableInfo("T", "NO_SUCH_COLUMN", "G"), 2},
        {"missing generator", TBrenkaTableInfo("T", "K", "NO_SUCH_GEN"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent_.clear();
        EXPECT_THROW(scanner_.CheckTable(c.table, true), InterBaseError);
        EXPECT_EQ(sent_.size(), c.sentBeforeError);
        EXPECT_FALSE(transaction_.Active());
        EXPECT_TRUE(recorder_.Listed().empty());
    }
    // The connection is still usable for the next check.
    sent_.clear();
    scanner_.CheckTable(TBrenkaTableInfo("T", "K", "G"), true);
    EXPECT_EQ(Generator(), 50);
}

} // namespace
} // namespace brenka::test
