// Creates the benchmark database: a dialect-1 KELDA database with the seven
// fixed tables and N tables listed in SYNCTABLEID, each holding R rows, with
// every third generator lagging behind its table's highest key.
//
//   make_bench_db DATABASE N R      (credentials from ISC_USER / ISC_PASSWORD)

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: make_bench_db DATABASE N R\n";
        return 64;
    }
    const std::string path = argv[1];
    const int n = std::atoi(argv[2]);
    const int r = std::atoi(argv[3]);
    try {
        Connection c;
        c.DriverName = "IB";
        c.Params = {"Database=" + path, "Server=localhost", "User_Name=" + Env("ISC_USER"),
                    "Password=" + Env("ISC_PASSWORD"), "SQLDialect=1"};
        CreateDatabase(c);
        Transaction t(c);
        auto run = [&](const std::string& sql) {
            Query q(c, t);
            q.SQL = {sql};
            q.ExecSQL();
        };
        const std::vector<Table> tables = Tables(n);

        t.StartTransaction();
        run("CREATE ROLE KELDA_USER");
        run("CREATE TABLE SYNCTABLEID (TABLENAME VARCHAR(31) NOT NULL, GENERATORNAME VARCHAR(31), ENABLED CHAR(1))");
        for (const Table& table : tables) {
            run("CREATE TABLE " + table.name + " (" + table.field + " INTEGER NOT NULL PRIMARY KEY, MEMO VARCHAR(20))");
            run("CREATE GENERATOR " + table.generator);
        }
        t.Commit();

        t.StartTransaction();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Table& table = tables[i];
            if (i >= 7)
                run("INSERT INTO SYNCTABLEID VALUES ('" + table.name + "', '" + table.generator + "', 'Y')");
            run("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(r) +
                ") DO BEGIN INSERT INTO " + table.name + " (" + table.field +
                ", MEMO) VALUES (:I, 'row'); I = I + 1; END END");
            const int generator = (i % 3 == 0) ? r / 2 : r;
            run("SET GENERATOR " + table.generator + " TO " + std::to_string(generator));
        }
        t.Commit();
        c.Close();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    return 0;
}
