#pragma once
// The scan run: validate the settings, open the connection, list the tables,
// check each one's generator against its highest key. A request goes in and
// typed events come out; nothing else enters or leaves.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/ConnectSettings.h"
#include "scan/DatabaseIdentity.h"
#include "scan/ScanCatalog.h"
#include "scan/ScanEvents.h"
#include "scan/ScanRequest.h"
#include "scan/TableInfo.h"

namespace brenka {

class AdjusterLock;
class Connection;
class Transaction;
class Query;

// The names the refusal of blank settings gives the three settings.
struct SettingNames {
    std::string location = "DB Path";
    std::string userName = "Username";
    std::string password = "Password";
};

class TScanner {
public:
    // The request, the events' receiver, the connection and the transaction
    // outlive the scanner. The request's password is wiped once the
    // connection has opened or failed to.
    TScanner(ScanRequest& request, ScanEvents& events, Connection& connection, Transaction& transaction);
    ~TScanner();
    TScanner(const TScanner&) = delete;
    TScanner& operator=(const TScanner&) = delete;

    // The whole Run Scan operation, told to the events up to its end. Errors
    // leave it unchanged after clean-up.
    void Run();

    // Raises Exception naming every blank setting of the request, by the
    // names given (a window passes its labels' captions).
    void ValidateSettings(const SettingNames& names = {}) const;
    // Fills the connection's driver, login prompt and parameter lines (the
    // run itself opens with the same settings typed).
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
    // when the request asks for them, the product table's rows that lead to
    // no check, which it is then told of. Then every table of the list is
    // checked in order, many tables' values read at a time; the adjust
    // choice is read before each table's decision. A table that fails stops
    // the check with its error.
    void ScanTables(TTableList& tables);

    // Told the text of every statement just before it goes to the database;
    // lets tests see exactly what a run sends.
    std::function<void(const std::string& sql)> OnStatement;

private:
    void RunSteps();
    ConnectSettings SettingsFor(const std::string& location) const;
    // Sets the query's SQL lines and reports the statement they make.
    void SetStatement(Query& query, std::vector<std::string> lines);
    // What the server says the open database is; read once per run.
    const DatabaseIdentity& Identity();
    // Before a generator is advanced: the database's adjuster lock, taken
    // at the first advance and held to the end of the run (or, outside
    // Run, while the scanner lives), so that adjusting runs of one database
    // take turns. True when it was taken just now (or passed by).
    bool HoldAdjusterLock();
    // Lets go of the run's identity and lock.
    void EndRunState() noexcept;
    // Runs the catalog statement of the given parts.
    ScanCatalog ReadCatalog(CatalogParts parts);
    // The scan's catalog statement, with the listed tables appended to the
    // list (the fixed ones before them). On a database without the product
    // table: MissingProductTable, or, when the pairs are discovered, the
    // catalog without the product's tables and an empty list.
    ScanCatalog ReadTableCatalog(TTableList& tables);
    // Appends the discovered pairs that the list does not hold yet, tells
    // where two sources disagree, and adds the catalog's skipped candidates.
    void AddDiscoveredTables(TTableList& tables, ScanCatalog& catalog);

    ScanRequest& request_;
    ScanEvents& events_;
    Connection& connection_;
    Transaction& transaction_;
    std::optional<DatabaseIdentity> identity_;
    std::unique_ptr<AdjusterLock> adjusterLock_;
};

} // namespace brenka
