// Names read from the database that are no plain identifiers: quotes,
// semicolons, comments, parentheses, blanks inside, non-ASCII letters. The
// check refuses each before anything is sent, naming the table and the name,
// and a run that meets them leaves the database as it was.
//
// The database is dialect 3, so that such names can be created as quoted
// identifiers; the scan still talks dialect 1 to it.

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "support/ScanRecorder.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/NameText.h"
#include "scan/Scanner.h"
#include "support/RunProcess.h"
#include "support/ProductSchema.h"

namespace brenka::test {
namespace {

struct HostileCase {
    const char* what;
    std::string table;     // as stored in the descriptor
    std::string offending; // the name the check must name
    std::string refusal;   // the check's message
};

// Each hostile table has a lagging generator of a plain name, so that a
// name that got through would change something.
const std::vector<HostileCase> kCases = {
    {"quote in a table name", "CU'ST", "CU'ST",
     "Cannot check table \"CU'ST\": its table name \"CU'ST\" is not a plain identifier."},
    {"double quote in a table name", "CU\"ST", "CU\"ST",
     "Cannot check table \"CU\"ST\": its table name \"CU\"ST\" is not a plain identifier."},
    {"semicolon in a table name", "T1;DROP", "T1;DROP",
     "Cannot check table \"T1;DROP\": its table name \"T1;DROP\" is not a plain identifier."},
    {"line comment in a table name", "T2--", "T2--",
     "Cannot check table \"T2--\": its table name \"T2--\" is not a plain identifier."},
    {"block comment in a table name", "T3/**/X", "T3/**/X",
     "Cannot check table \"T3/**/X\": its table name \"T3/**/X\" is not a plain identifier."},
    {"parentheses in a table name", "T4()", "T4()",
     "Cannot check table \"T4()\": its table name \"T4()\" is not a plain identifier."},
    {"blank inside a table name", "MY TABLE", "MY TABLE",
     "Cannot check table \"MY TABLE\": its table name \"MY TABLE\" is not a plain identifier."},
    {"non-ASCII capital in a table name", "K\xC3\x84SE", "K\xC3\x84SE",
     "Cannot check table \"K\xC3\x84SE\": its table name \"K\xC3\x84SE\" is not a plain identifier."},
    {"non-ASCII small letter in a table name", "K\xC3\xA4SE2", "K\xC3\xA4SE2",
     "Cannot check table \"K\xC3\xA4SE2\": its table name \"K\xC3\xA4SE2\" is not a plain identifier."},
    {"semicolon in a key column name", "KEYED", "ID;X",
     "Cannot check table \"KEYED\": its key column name \"ID;X\" is not a plain identifier."},
    {"generator name that is a statement", "G_STATEMENT", "G1; DELETE FROM G_STATEMENT",
     "Cannot check table \"G_STATEMENT\": its generator name \"G1; DELETE FROM G_STATEMENT\" is not a plain "
     "identifier."},
    {"generator name that increments", "G_CALL", "GEN_ID(G1,1000)",
     "Cannot check table \"G_CALL\": its generator name \"GEN_ID(G1,1000)\" is not a plain identifier."},
    // The line break is escaped: the message stays on one line.
    {"line break inside a generator name", "G_BREAK", "G1\nX",
     "Cannot check table \"G_BREAK\": its generator name \"G1\\x0AX\" is not a plain identifier."},
};

std::string Quoted(const std::string& name)
{
    std::string text = "\"";
    for (char c : name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

std::string Literal(const std::string& text)
{
    std::string literal = "'";
    for (char c : text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

std::vector<std::string> HostileSchema()
{
    std::vector<std::string> sql = KeldaSchema();
    // Names may hold any character: the product table says so too.
    sql.insert(sql.end(), {"DROP TABLE SYNCTABLEID",
                           "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) CHARACTER SET UTF8 NOT NULL, "
                           "GENERATORNAME VARCHAR(63) CHARACTER SET UTF8, ENABLED CHAR(1))",
                           "CREATE GENERATOR G1", "SET GENERATOR G1 TO 1"});
    for (const HostileCase& c : kCases) {
        const bool hostileKey = c.offending == "ID;X";
        const bool hostileGenerator = c.offending != c.table && !hostileKey;
        const std::string key = hostileKey ? Quoted("ID;X") : "ID";
        sql.push_back("CREATE TABLE " + Quoted(c.table) + " (" + key + " INTEGER NOT NULL PRIMARY KEY)");
        sql.push_back("INSERT INTO " + Quoted(c.table) + " VALUES (50)");
        sql.push_back("INSERT INTO SYNCTABLEID VALUES (" + Literal(c.table) + ", " +
                      Literal(hostileGenerator ? c.offending : "G1") + ", 'Y')");
    }
    return sql;
}

// Every generator's value and every table's row count and highest key.
std::map<std::string, long long> DatabaseContents(const TempDatabase& db)
{
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    auto names = [&](const std::string& sql) {
        std::vector<std::string> found;
        Query query(connection, transaction);
        query.SQL = {sql};
        query.Open();
        for (; !query.Eof(); query.Next())
            found.push_back(TrimControl(query.FieldByNameAsString("NAME")));
        return found;
    };
    auto integer = [&](const std::string& sql) {
        Query query(connection, transaction);
        query.SQL = {sql};
        query.Open();
        return static_cast<long long>(query.FieldAsInt64(0).value_or(0));
    };
    std::map<std::string, long long> contents;
    for (const std::string& g : names("SELECT RDB$GENERATOR_NAME NAME FROM RDB$GENERATORS "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        contents["generator " + g] = integer("SELECT GEN_ID(" + Quoted(g) + ", 0) FROM RDB$DATABASE");
    for (const std::string& t : names("SELECT RDB$RELATION_NAME NAME FROM RDB$RELATIONS "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        contents["rows of " + t] = integer("SELECT COUNT(*) FROM " + Quoted(t));
    transaction.Commit();
    return contents;
}

class HostileNames : public ::testing::Test {
protected:
    HostileNames() : db_(3)
    {
        db_.Execute(HostileSchema());
        const Credentials c = ServerCredentials();
        request_.location = db_.Path();
        request_.userName = c.user;
        request_.password.Append(c.password);
        request_.adjust = [] { return true; };
        scanner_.OnStatement = [this](const std::string& sql) { statements_.push_back(sql); };
    }

    TempDatabase db_;
    ScanRecorder recorder_;
    ScanRequest request_;
    Connection connection_;
    Transaction transaction_{connection_};
    TScanner scanner_{request_, recorder_, connection_, transaction_};
    std::vector<std::string> statements_;
};

TEST_F(HostileNames, EachIsRefusedBeforeAnythingIsSent)
{
    scanner_.ConfigureConnection(connection_, db_.Path());
    connection_.Open();
    TTableList listed;
    scanner_.AddSyncTables(listed);
    ASSERT_EQ(listed.size(), kCases.size()) << "every hostile row comes back from the database";

    for (const auto& table : listed) {
        const HostileCase* c = nullptr;
        for (const HostileCase& candidate : kCases)
            if (candidate.table == table->Tablename())
                c = &candidate;
        ASSERT_NE(c, nullptr) << table->Tablename();
        SCOPED_TRACE(c->what);
        statements_.clear();
        try {
            scanner_.CheckTable(*table, true);
            ADD_FAILURE() << "checked without a refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(typeid(e), typeid(Exception)) << e.what();
            EXPECT_EQ(std::string(e.what()), c->refusal);
        }
        EXPECT_TRUE(statements_.empty()) << statements_.front();
        EXPECT_FALSE(transaction_.Active());
    }
    EXPECT_TRUE(recorder_.Listed().empty());
    connection_.Close();
}

TEST_F(HostileNames, AdjustingRunLeavesTheDatabaseUnchanged)
{
    const auto before = DatabaseContents(db_);
    try {
        scanner_.Run();
        ADD_FAILURE() << "the run met no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), typeid(Exception)) << "not the check's refusal: " << e.what();
    }
    EXPECT_FALSE(connection_.Connected());
    EXPECT_TRUE(recorder_.Listed().empty());
    for (const std::string& sql : statements_)
        EXPECT_EQ(sql.find("G1"), std::string::npos) << "sent: " << sql;
    EXPECT_EQ(DatabaseContents(db_), before);
}

// Names that a terminal would obey, or that are no text at all, reach
// brenka-cli's stderr in the refusal: a C1 control (U+009B, a terminal's
// CSI) and a lone 0xFF byte. Each byte of them is shown as \xNN and none
// raw. The generator names are stored as octets, so that the database
// hands them over byte for byte.
TEST(HostileNamesOnTheTerminal, ControlAndInvalidBytesAreEscapedOnStderr)
{
    struct Case {
        const char* what;
        const char* octets; // the generator name, in hex
        std::string raw;    // its bytes, which must not reach stderr
        std::string shown;  // how stderr must show it
    };
    const Case cases[] = {
        {"C1 control sequence introducer", "47C29B324A", "\xC2\x9B", "\"G\\xC2\\x9B2J\""},
        {"lone 0xFF byte", "47FF58", "\xFF", "\"G\\xFFX\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDatabase db(3);
        std::vector<std::string> sql = KeldaSchema();
        sql.insert(sql.end(), {"DROP TABLE SYNCTABLEID",
                               "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, "
                               "GENERATORNAME VARCHAR(63) CHARACTER SET OCTETS, ENABLED CHAR(1))",
                               "CREATE TABLE HOSTILE (ID INTEGER NOT NULL PRIMARY KEY)",
                               std::string("INSERT INTO SYNCTABLEID VALUES ('HOSTILE', x'") + c.octets + "', 'Y')"});
        db.Execute(sql);

        BoundedRunOptions options;
        options.env = CliEnvironment(ServerCredentials().password);
        const BoundedResult r = RunBounded(kCli, {db.Path()}, options);
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("\"HOSTILE\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.raw), std::string::npos) << "raw bytes on stderr";
    }
}

} // namespace
} // namespace brenka::test
