// The scan's one catalog statement against the table list's own query, on
// databases that hold what the product's databases hold: it must find the
// same tables, key columns and generators, in the same order, duplicates
// kept.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/Scanner.h"
#include "support/ProductSchema.h"
#include "support/TempDatabase.h"
#include "support/ScanRecorder.h"

namespace brenka::test {
namespace {

// Every name a descriptor keeps, normalised and as stored.
std::vector<std::string> Names(const TBrenkaTableInfo& t)
{
    return {t.Tablename(),       t.FieldName(),       t.GeneratorName(),
            t.StoredTablename(), t.StoredFieldName(), t.GivenGeneratorName()};
}

std::vector<std::vector<std::string>> ByReference(const TempDatabase& db)
{
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    Query query(connection, transaction);
    query.SQL = kTableListQuery;
    query.Open();
    std::vector<std::vector<std::string>> rows;
    while (!query.Eof()) {
        rows.push_back(Names(TBrenkaTableInfo::FromCatalog(query.FieldByNameAsString("TABLENAME"),
                                                           query.FieldByNameAsString("FIELDNAME"),
                                                           query.FieldByNameAsString("GENERATORNAME"))));
        query.Next();
    }
    query.Close();
    transaction.Commit();
    return rows;
}

std::vector<std::vector<std::string>> ByScan(const TempDatabase& db)
{
    ScanRecorder recorder;
    ScanRequest request;
    Connection connection;
    Transaction transaction(connection);
    TScanner scanner(request, recorder, connection, transaction);
    db.Open(connection);
    TTableList list;
    scanner.AddSyncTables(list);
    std::vector<std::vector<std::string>> rows;
    for (const auto& table : list)
        rows.push_back(Names(*table));
    return rows;
}

// Made in dialect 3, so that names in mixed case, with blanks and beyond
// ASCII can be made, then switched to dialect 1 as such databases are.
TEST(ScanCatalog, ListsWhatTheTableListQueryLists)
{
    const auto db = std::make_unique<TempDatabase>(3);
    db->Execute(KeldaSchema());
    db->Execute({
        // Two key columns, in the index in the other order than by name.
        "CREATE TABLE AB (B INTEGER NOT NULL, A INTEGER NOT NULL, U INTEGER NOT NULL UNIQUE, "
        "PRIMARY KEY (B, A))",
        "CREATE TABLE CUST (CUSTNO INTEGER NOT NULL PRIMARY KEY, AB_B INTEGER, AB_A INTEGER, "
        "FOREIGN KEY (AB_B, AB_A) REFERENCES AB (B, A))",
        R"(CREATE TABLE "Mixed" ("Key" INTEGER NOT NULL PRIMARY KEY))",
        R"(CREATE TABLE "MIXED2" (K INTEGER NOT NULL PRIMARY KEY))",
        R"(CREATE TABLE "ÄRGER" ("SCHLÜSSEL" INTEGER NOT NULL PRIMARY KEY))",
        R"(CREATE TABLE "SP ACE" (K INTEGER NOT NULL PRIMARY KEY))",
        "CREATE TABLE NOPK (K INTEGER NOT NULL UNIQUE)",
        "CREATE TABLE VARKEY (K VARCHAR(10) NOT NULL PRIMARY KEY)",
        "INSERT INTO SYNCTABLEID VALUES ('AB', ' ab_gen ', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('JEDTL', 'JEDTLNO_GENERATOR', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('Mixed', 'MixedGen', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('MIXED2', 'mixed2_gen', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('ÄRGER', 'ÄRGER_GEN', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('SP ACE', 'G', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('VARKEY', 'VARKEY_GEN', 'Y')",
        // None of these is listed.
        "INSERT INTO SYNCTABLEID VALUES ('NOPK', 'NOPK_GEN', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', 'N')",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', 'CUST_GEN', NULL)",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', '', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('CUST', NULL, 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('cust', 'CUST_GEN', 'Y')",
        "INSERT INTO SYNCTABLEID VALUES ('GONE', 'GONE_GEN', 'Y')",
    });
    db->SwitchDialect(1);

    const std::vector<std::vector<std::string>> reference = ByReference(*db);
    ASSERT_EQ(reference.size(), 10u) << "the fixture lists what it means to";
    EXPECT_EQ(ByScan(*db), reference);
}

} // namespace
} // namespace brenka::test
