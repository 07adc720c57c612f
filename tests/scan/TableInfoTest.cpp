// Table descriptors, the plain-identifier rule and the fixed table list.

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "scan/NameText.h"
#include "scan/GeneratorCheck.h"
#include "scan/Scanner.h"
#include "scan/TableInfo.h"
#include "support/ScanBench.h"

namespace brenka::test {
namespace {

TEST(TableInfo, NormalisesEachNameAndKeepsTheConstructorsOrder)
{
    // Each name given as "in", "f_" + in and "g_" + in.
    struct Case {
        std::string in, stored, field, generator;
    };
    const Case cases[] = {
        {"jedtl", "JEDTL", "F_JEDTL", "G_JEDTL"},
        {"  Sync_Log$1 \t", "SYNC_LOG$1", "F_  SYNC_LOG$1", "G_  SYNC_LOG$1"},
        {"\x01\x1f name \r\n", "NAME", "F_\x01\x1f NAME", "G_\x01\x1f NAME"},
        {"a b", "A B", "F_A B", "G_A B"}, // inside blanks stay
        // A lower-case non-ASCII letter is left alone.
        {"\xc3\xa4rger", "\xc3\xa4RGER", "F_\xc3\xa4RGER", "G_\xc3\xa4RGER"},
        {" \t\n", "", "F_", "G_"}, // only blanks and controls
        {"", "", "F_", "G_"},
        {"\x7f", "\x7f", "F_\x7f", "G_\x7f"}, // DEL is above 32
    };
    for (const Case& c : cases) {
        const TBrenkaTableInfo info(c.in, "f_" + c.in, "g_" + c.in);
        EXPECT_EQ(info.Tablename(), c.stored) << "[" << c.in << "]";
        EXPECT_EQ(info.FieldName(), c.field) << "[" << c.in << "]";
        EXPECT_EQ(info.GeneratorName(), c.generator) << "[" << c.in << "]";
    }
    const TBrenkaTableInfo order("table", "field", "generator");
    EXPECT_EQ(order.Tablename(), "TABLE");
    EXPECT_EQ(order.FieldName(), "FIELD");
    EXPECT_EQ(order.GeneratorName(), "GENERATOR");
}

// A catalog row keeps its names as stored for the statements: case and
// leading characters are part of a name, trailing blanks are CHAR padding.
// The descriptor's own names are normalised as ever.
TEST(TableInfo, CatalogRowsKeepTheStoredNamesBesideTheNormalisedOnes)
{
    const TBrenkaTableInfo row = TBrenkaTableInfo::FromCatalog("Customer   ", " CustNo", "CustGen \t ");
    EXPECT_EQ(row.Tablename(), "CUSTOMER");
    EXPECT_EQ(row.FieldName(), "CUSTNO");
    EXPECT_EQ(row.GeneratorName(), "CUSTGEN");
    EXPECT_EQ(row.StoredTablename(), "Customer");
    EXPECT_EQ(row.StoredFieldName(), " CustNo");
    EXPECT_EQ(row.GivenGeneratorName(), "CustGen \t");
    EXPECT_TRUE(row.MatchesGenerator());

    // The program's own names are the names.
    const TBrenkaTableInfo own("jedtl ", "jedetailno", "jedtlno_generator");
    EXPECT_EQ(own.StoredTablename(), "JEDTL");
    EXPECT_EQ(own.StoredFieldName(), "JEDETAILNO");
    EXPECT_EQ(own.GivenGeneratorName(), "JEDTLNO_GENERATOR");
    EXPECT_FALSE(own.MatchesGenerator());
}

// A row names an object as the descriptor would, unless the database
// stores it under another name: then as stored, delimited.
TEST(TableInfo, RowNamesShowWhatWasChecked)
{
    struct Case {
        std::string stored, shown;
    };
    const Case cases[] = {
        {"WIDGET", "WIDGET"},
        {"CUST_GEN$1", "CUST_GEN$1"},
        {"Widget", "\"Widget\""},
        {"cust_gen", "\"cust_gen\""},
        {" WIDGET", "\" WIDGET\""},
        {"MY TABLE", "MY TABLE"},       // its own normalised form, if no plain identifier
        {"K\xc3\xa4SE", "K\xc3\xa4SE"}, // non-ASCII letters are not upper-cased
        {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowName(c.stored), c.shown) << c.stored;
}

TEST(PlainIdentifier, AcceptsOnlyALetterThenLettersDigitsUnderscoreDollar)
{
    for (const char* good : {"A", "JEDTL", "RDB$DATABASE", "GEN_1", "X9$_"})
        EXPECT_TRUE(IsPlainIdentifier(good)) << good;
    for (const char* bad :
         {"", "1A", "_A", "$A", "A B", "A'B", "A\"B", "A(B", "A)B", "A,B", "A;B", "A-B", "a", "A\tB", "\xc3\x84"})
        EXPECT_FALSE(IsPlainIdentifier(bad)) << bad;
}

TEST(FixedTables, AreTheSevenEntriesInOrder)
{
    ScanBench bench;
    ScanRequest request = bench.Request();
    TScanner scanner(request, bench.recorder, bench.connection, bench.transaction);

    TTableList list;
    list.push_back(std::make_unique<TBrenkaTableInfo>("FIRST", "F", "G"));
    scanner.AddFixedTables(list);

    const std::vector<std::array<std::string, 3>> expected = {
        {"FIRST", "F", "G"},
        {"JEDTL", "JEDETAILNO", "JEDTLNO_GENERATOR"},
        {"SYNCCHANGELOG", "SYNCCHANGELOGNO", "SYNCCHANGELOGNO_GEN"},
        {"SYNCDBGUID", "SYNCDBGUIDNO", "SYNCDBGUIDNO_GEN"},
        {"SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"},
        {"SYNCEXPHISTORY", "SYNCEXPHISTORYNO", "SYNCEXPHISTORYNO_GEN"},
        {"SYNCIMPHISTORY", "SYNCIMPHISTORYNO", "SYNCIMPHISTORYNO_GEN"},
        {"SYNCUNRESOLVEDLOG", "SYNCUNRESOLVEDLOGNO", "SYNCUNRESOLVEDLOGNO_GEN"},
    };
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->Tablename(), expected[i][0]);
        EXPECT_EQ(list[i]->FieldName(), expected[i][1]);
        EXPECT_EQ(list[i]->GeneratorName(), expected[i][2]);
    }
}

// The refusal comes before anything else: the connection here is closed, so
// a transaction start or a statement would fail with another error.
TEST(CheckTable, RefusesANameThatIsNoPlainIdentifierBeforeTouchingTheDatabase)
{
    struct Case {
        std::string table, field, generator, message;
    };
    const Case cases[] = {
        {"ORDER LINE", "ID", "GEN",
         "Cannot check table \"ORDER LINE\": its table name \"ORDER LINE\" is not a plain identifier."},
        {"T", "I'D", "GEN", "Cannot check table \"T\": its key column name \"I'D\" is not a plain identifier."},
        {"T", "ID", "G(1)", "Cannot check table \"T\": its generator name \"G(1)\" is not a plain identifier."},
        {"T", "ID", "G, 1", "Cannot check table \"T\": its generator name \"G, 1\" is not a plain identifier."},
        {"T", "ID", "", "Cannot check table \"T\": its generator name \"\" is not a plain identifier."},
    };
    for (const Case& c : cases) {
        ScanBench bench;
        ScanRequest request = bench.Request();
        TScanner scanner(request, bench.recorder, bench.connection, bench.transaction);
        std::vector<std::string> sent;
        scanner.OnStatement = [&](const std::string& sql) { sent.push_back(sql); };

        try {
            scanner.CheckTable(TBrenkaTableInfo(c.table, c.field, c.generator), true);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ClientError& e) {
            ADD_FAILURE() << "reached the database layer: " << e.what();
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(bench.transaction.Active());
        EXPECT_TRUE(bench.recorder.Listed().empty());
    }
}

// The answer of an advance is checked against the key it raised to: at the
// key or past it (another client took values meanwhile) it stands; below it,
// someone set the generator back in the instant of the advance.
TEST(CheckTable, AnAdvanceMustLeaveTheGeneratorAtLeastAtTheKey)
{
    const TBrenkaTableInfo table("CUST", "CUSTNO", "CUST_GEN");
    struct Case {
        std::int64_t after, highest;
        const char* message; // nullptr: accepted
    };
    const Case cases[] = {
        {120, 120, nullptr},
        {1000, 120, nullptr},
        {-9223372036854775807 - 1, -9223372036854775807 - 1, nullptr},
        {119, 120,
         "Cannot adjust generator \"CUST_GEN\" of table \"CUST\": it stands at 119 after the adjustment, "
         "below the table's highest key 120."},
        {-100, 0,
         "Cannot adjust generator \"CUST_GEN\" of table \"CUST\": it stands at -100 after the adjustment, "
         "below the table's highest key 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.after) + " for " + std::to_string(c.highest));
        if (!c.message) {
            EXPECT_NO_THROW(RequireRaised(table, c.after, c.highest));
            continue;
        }
        try {
            RequireRaised(table, c.after, c.highest);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace brenka::test
