/*
 * Builds and inspects the test database for lagging generators. LaggingSchema extends KeldaSchema
 * with kLaggingTables numbered tables, each holding IDs 5 and 1000 + n while its generator stands
 * at n, and registers each table in SYNCTABLEID. ResetGenerators restores those generator values
 * between runs. ReadState snapshots generators and table contents into a sorted map, and
 * StateDifferences compares two snapshots as text. LaggingRow and OutputRows let tests match a
 * run's tsv lines against the row expected for each table.
 */
#include "LaggingDatabase.h"

#include <cstdio>
#include <sstream>

#include "support/ProductSchema.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/NameText.h"

namespace brenka::test {

namespace {

std::string Numbered(char prefix, int n)
{
    char text[8];
    // Zero-padded to two digits: 'T' with 7 gives "T07" and 'G' with 40 gives "G40".
    std::snprintf(text, sizeof text, "%c%02d", prefix, n);
    return text;
}

} // namespace

std::string LaggingTable(int n)
{
    return Numbered('T', n);
}
std::string LaggingGenerator(int n)
{
    return Numbered('G', n);
}

std::string LaggingRow(int n)
{
    // For n = 7 this is "T07\tG07\t1007\t7\tID": the table, its generator, its highest ID, the
    // generator's value and the key column, as the schema sets them.
    return LaggingTable(n) + "\t" + LaggingGenerator(n) + "\t" + std::to_string(1000 + n) + "\t" + std::to_string(n) +
           "\tID";
}

std::vector<std::string> LaggingSchema()
{
    std::vector<std::string> sql = KeldaSchema();
    for (int n = 1; n <= kLaggingTables; ++n) {
        const std::string table = LaggingTable(n), generator = LaggingGenerator(n);
        sql.insert(sql.end(),
                   {"CREATE TABLE " + table + " (ID INTEGER NOT NULL PRIMARY KEY)", "CREATE GENERATOR " + generator,
                    "SET GENERATOR " + generator + " TO " + std::to_string(n), "INSERT INTO " + table + " VALUES (5)",
                    "INSERT INTO " + table + " VALUES (" + std::to_string(1000 + n) + ")",
                    "INSERT INTO SYNCTABLEID VALUES ('" + table + "', '" + generator + "', 'Y')"});
    }
    return sql;
}

void ResetGenerators(const TempDatabase& db)
{
    std::vector<std::string> sql;
    for (int n = 1; n <= kLaggingTables; ++n)
        sql.push_back("SET GENERATOR " + LaggingGenerator(n) + " TO " + std::to_string(n));
    db.Execute(sql);
}

DatabaseState ReadState(const TempDatabase& db)
{
    Connection connection;
    db.Open(connection);
    Transaction transaction(connection);
    transaction.StartTransaction();
    auto integer = [&](const std::string& sql) {
        Query query(connection, transaction);
        query.SQL = {sql};
        query.Open();
        // A NULL result counts as 0, as for MAX(ID) of an empty table.
        const long long value = query.FieldAsInt64(0).value_or(0);
        query.Close();
        return value;
    };

    std::vector<std::string> generators;
    {
        Query query(connection, transaction);
        // Only user generators are read; a missing system flag is taken as 0, so such a generator
        // is included.
        query.SQL = {"SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"};
        query.Open();
        for (; !query.Eof(); query.Next())
            generators.push_back(TrimControl(query.FieldByNameAsString("RDB$GENERATOR_NAME")));
        query.Close();
    }
    DatabaseState state;
    for (const std::string& generator : generators)
        state["GEN " + generator] = integer("SELECT GEN_ID(" + generator + ", 0) FROM RDB$DATABASE");
    for (int n = 1; n <= kLaggingTables; ++n) {
        state["COUNT " + LaggingTable(n)] = integer("SELECT COUNT(*) FROM " + LaggingTable(n));
        state["MAX " + LaggingTable(n)] = integer("SELECT MAX(ID) FROM " + LaggingTable(n));
    }
    transaction.Commit();
    return state;
}

std::string StateDifferences(const DatabaseState& actual, const DatabaseState& expected)
{
    std::string text;
    auto value = [](const DatabaseState& state, const std::string& key) {
        const auto found = state.find(key);
        return found == state.end() ? std::string("none") : std::to_string(found->second);
    };
    // Merging both maps gives every key present in either. A key missing from one side shows as
    // "none", as in "GEN G03: 3, expected 1003" or "GEN X: none, expected 0", and lines come out
    // in key order.
    DatabaseState keys = actual;
    keys.insert(expected.begin(), expected.end());
    for (const auto& [key, ignored] : keys)
        if (value(actual, key) != value(expected, key))
            text += key + ": " + value(actual, key) + ", expected " + value(expected, key) + "\n";
    return text;
}

std::vector<std::string> OutputRows(const std::string& out)
{
    std::vector<std::string> rows;
    std::istringstream lines(out);
    // A final newline yields no empty last row, and a last line without one is still returned;
    // empty output gives no rows.
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

} // namespace brenka::test
