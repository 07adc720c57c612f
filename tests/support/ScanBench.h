#pragma once
// A scan run as the window runs it, against a test database: one connection
// and one transaction object for every run, settings typed into the front
// end, and every statement the scan sends kept in order.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/Transaction.h"
#include "scan/Scanner.h"
#include "support/TempDatabase.h"
#include "support/TestFrontEnd.h"

namespace brenka::test {

struct ScanBench {
    explicit ScanBench(const TempDatabase& db, const Credentials& credentials = ServerCredentials())
    {
        // A bare path: the location rules take "localhost:/path" for a path.
        frontEnd.location = db.Path();
        frontEnd.userName = credentials.user;
        frontEnd.password = credentials.password;
    }

    // A run with the adjust choice as the front end holds it.
    void Run()
    {
        sent.clear();
        TScanner scanner(frontEnd, connection, transaction);
        scanner.OnStatement = [this](const std::string& sql) {
            sent.push_back(sql);
            if (onStatement)
                onStatement(sql);
        };
        scanner.Run();
    }
    void Run(bool adjust)
    {
        frontEnd.adjust = adjust;
        Run();
    }

    bool Sent(const std::string& sql) const { return std::find(sent.begin(), sent.end(), sql) != sent.end(); }
    // Whether any statement sent holds text.
    bool SentContaining(const std::string& text) const
    {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& s) { return s.find(text) != s.npos; });
    }

    TestFrontEnd frontEnd;
    Connection connection;
    Transaction transaction{connection};
    std::vector<std::string> sent;
    // Also told each statement, just before it is sent.
    std::function<void(const std::string&)> onStatement;
};

} // namespace brenka::test
