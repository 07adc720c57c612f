// Creates the benchmark database: a dialect-1 KELDA database with the seven
// fixed tables and N tables listed in SYNCTABLEID, each holding R rows, with
// every third generator lagging behind its table's highest key. The second
// form adds big listed tables BIG1, BIG2, ... of the given row counts to such
// a database. The third form gives each of the N listed tables two triggers,
// as a database whose keys are fed by triggers has them: before insert, the
// key from its generator when it is NULL; before update, a column changed.
//
//   make_bench_db DATABASE N R                (credentials from ISC_USER /
//   make_bench_db --big DATABASE ROWS...       ISC_PASSWORD)
//   make_bench_db --triggers DATABASE N

#include "db/Connection.h"
#include "db/DatabaseFile.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "scan/FixedTables.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace brenka;

namespace {

struct Table {
    std::string name, field, generator;
};

std::vector<Table> Tables(int n)
{
    std::vector<Table> tables;
    for (const FixedTable& fixed : kFixedTables)
        tables.push_back({fixed.table, fixed.field, fixed.generator});
    for (int i = 1; i <= n; ++i) {
        const std::string id = std::to_string(i);
        tables.push_back({"BT" + id, "BT" + id + "NO", "BT" + id + "_GEN"});
    }
    return tables;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Configure(Connection& c, const std::string& path)
{
    c.DriverName = "IB";
    c.Params = {"Database=" + path, "Server=localhost", "User_Name=" + Env("ISC_USER"),
                "Password=" + Env("ISC_PASSWORD"), "SQLDialect=1"};
}

void Run(Connection& c, Transaction& t, const std::string& sql)
{
    Query q(c, t);
    q.SQL = {sql};
    q.ExecSQL();
}

// Rows 1..count inserted by the server itself, in one request.
std::string FillBlock(const Table& table, const std::string& columns, const std::string& values, long count)
{
    return "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(count) +
           ") DO BEGIN INSERT INTO " + table.name + " (" + table.field + ", " + columns + ") VALUES (:I, " + values +
           "); I = I + 1; END END";
}

void CreateSmall(const std::string& path, int n, int r)
{
    Connection c;
    Configure(c, path);
    CreateDatabase(c);
    Transaction t(c);
    const std::vector<Table> tables = Tables(n);

    t.StartTransaction();
    Run(c, t, "CREATE ROLE KELDA_USER");
    Run(c, t, "CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, GENERATORNAME VARCHAR(31), ENABLED CHAR(1))");
    for (const Table& table : tables) {
        Run(c, t,
            "CREATE TABLE " + table.name + " (" + table.field + " INTEGER NOT NULL PRIMARY KEY, MEMO VARCHAR(20))");
        Run(c, t, "CREATE GENERATOR " + table.generator);
    }
    t.Commit();

    t.StartTransaction();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Table& table = tables[i];
        if (i >= 7)
            Run(c, t, "INSERT INTO SYNCTABLEID VALUES ('" + table.name + "', '" + table.generator + "', 'Y')");
        Run(c, t, FillBlock(table, "MEMO", "'row'", r));
        const int generator = (i % 3 == 0) ? r / 2 : r;
        Run(c, t, "SET GENERATOR " + table.generator + " TO " + std::to_string(generator));
    }
    t.Commit();
    c.Close();
}

// Big tables look like order lines: a few columns of about 60 bytes a row.
// The key's index is built after the rows are in, which is several times
// faster than keeping it up to date row by row. Their generators cycle
// through lagging a little (10 rows, as after a restore of an old export),
// standing on the highest key, and standing above it (rows deleted).
void AddBig(const std::string& path, const std::vector<long>& rows)
{
    Connection c;
    Configure(c, path);
    c.Open();
    Transaction t(c);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        const Table table{"BIG" + id, "BIG" + id + "NO", "BIG" + id + "_GEN"};
        t.StartTransaction();
        Run(c, t,
            "CREATE TABLE " + table.name + " (" + table.field +
                " INTEGER NOT NULL, MEMO VARCHAR(40), AMOUNT NUMERIC(15,2), CREATED TIMESTAMP)");
        Run(c, t, "CREATE GENERATOR " + table.generator);
        t.Commit();

        t.StartTransaction();
        Run(c, t,
            FillBlock(table, "MEMO, AMOUNT, CREATED", "'order line ' || :I, :I * 0.37, CURRENT_TIMESTAMP", rows[i]));
        t.Commit();

        t.StartTransaction();
        Run(c, t, "ALTER TABLE " + table.name + " ADD PRIMARY KEY (" + table.field + ")");
        t.Commit();

        const long offsets[] = {-10, 0, 5};
        t.StartTransaction();
        Run(c, t, "INSERT INTO SYNCTABLEID VALUES ('" + table.name + "', '" + table.generator + "', 'Y')");
        Run(c, t, "SET GENERATOR " + table.generator + " TO " + std::to_string(rows[i] + offsets[i % 3]));
        t.Commit();
    }
    c.Close();
}

void AddTriggers(const std::string& path, int n)
{
    Connection c;
    Configure(c, path);
    c.Open();
    Transaction t(c);
    const std::vector<Table> tables = Tables(n);
    t.StartTransaction();
    for (std::size_t i = 7; i < tables.size(); ++i) {
        const Table& table = tables[i];
        Run(c, t,
            "CREATE TRIGGER " + table.name + "_BI FOR " + table.name + " BEFORE INSERT AS BEGIN IF (NEW." +
                table.field + " IS NULL) THEN NEW." + table.field + " = GEN_ID(" + table.generator + ", 1); END");
        Run(c, t,
            "CREATE TRIGGER " + table.name + "_BU FOR " + table.name +
                " BEFORE UPDATE AS BEGIN NEW.MEMO = UPPER(NEW.MEMO); END");
    }
    t.Commit();
    c.Close();
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool big = !args.empty() && args[0] == "--big";
    const bool triggers = !args.empty() && args[0] == "--triggers";
    if (big ? args.size() < 3 : args.size() != 3) {
        std::cerr << "usage: make_bench_db DATABASE N R\n"
                     "       make_bench_db --big DATABASE ROWS...\n"
                     "       make_bench_db --triggers DATABASE N\n";
        return 64;
    }
    try {
        if (triggers) {
            AddTriggers(args[1], std::stoi(args[2]));
        } else if (big) {
            std::vector<long> rows;
            for (std::size_t i = 2; i < args.size(); ++i)
                rows.push_back(std::stol(args[i]));
            AddBig(args[1], rows);
        } else {
            CreateSmall(args[0], std::stoi(args[1]), std::stoi(args[2]));
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    return 0;
}
