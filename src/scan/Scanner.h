#pragma once
// The scan run: validate the settings, open the connection, list the tables,
// check each one's generator against its highest key.

#include <functional>
#include <string>
#include <vector>

#include "scan/ScanCatalog.h"
#include "scan/ScanFrontEnd.h"
#include "scan/TableInfo.h"

namespace brenka {

class Connection;
class Transaction;
class Query;

class TScanner {
public:
    // The front end, the connection and the transaction outlive the scanner.
    TScanner(IScanFrontEnd& frontEnd, Connection& connection, Transaction& transaction);

    // The whole Run Scan operation. Errors leave it unchanged after clean-up.
    void Run();

    // Raises Exception naming every blank setting.
    void ValidateSettings();
    // Fills the connection's driver, login prompt and parameter lines.
    void ConfigureConnection(Connection& connection, const std::string& location);

    void AddFixedTables(TTableList& list);
    // Appends the tables the product table lists, read with the catalog
    // statement in a transaction of its own.
    void AddSyncTables(TTableList& list);
    // Checks one table in a transaction of its own.
    void CheckTable(const TBrenkaTableInfo& table, bool adjust);
    // The scan's reads and checks, in one read-only, read-committed
    // transaction: one catalog statement appends the tables the product
    // table lists to the list and gives the key types, the generators and,
    // when the front end wants them, the product table's rows that lead to
    // no check, which it is then told of. Then every table of the list is
    // checked in order, many tables' values read at a time; the adjust
    // choice is read before each table's decision. A table that fails stops
    // the check with its error.
    void ScanTables(TTableList& tables);

    // Told the text of every statement just before it goes to the database;
    // lets tests see exactly what a run sends.
    std::function<void(const std::string& sql)> OnStatement;

private:
    // Sets the query's SQL lines and reports the statement they make.
    void SetStatement(Query& query, std::vector<std::string> lines);
    // Runs the catalog statement of the given parts.
    ScanCatalog ReadCatalog(CatalogParts parts);

    IScanFrontEnd& frontEnd_;
    Connection& connection_;
    Transaction& transaction_;
};

} // namespace brenka
