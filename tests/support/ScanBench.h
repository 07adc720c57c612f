#pragma once
// A scan run as the window and the command line run it, against a test
// database: one connection and one transaction object for every run, a
// request made afresh for each run from the settings held here, its events
// kept by the one recorder, and every statement the scan sends kept in
// order.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/Transaction.h"
#include "scan/ScanRequest.h"
#include "scan/Scanner.h"
#include "support/ProductSchema.h"
#include "support/ScanRecorder.h"
#include "support/TempDatabase.h"

namespace brenka::test {

struct ScanBench {
    ScanBench() = default;
    explicit ScanBench(const TempDatabase& db, const Credentials& credentials = ServerCredentials())
    {
        // A bare path, opened by the local server.
        location = db.Path();
        userName = credentials.user;
        password = credentials.password;
    }

    // The request the settings make now; its adjust decision answers from
    // adjustPlan, then adjust, and counts every read.
    ScanRequest Request()
    {
        ScanRequest request;
        request.location = location;
        request.userName = userName;
        request.password.Append(password);
        request.adjust = [this] {
            const std::size_t read = adjustReads++;
            return read < adjustPlan.size() ? adjustPlan[read] : adjust;
        };
        request.identifyDatabase = identifyDatabase;
        request.reportSkipped = reportSkipped;
        return request;
    }

    // A run with the adjust choice as held here.
    void Run()
    {
        sent.clear();
        ScanRequest request = Request();
        TScanner scanner(request, recorder, connection, transaction);
        scanner.OnStatement = [this](const std::string& sql) {
            sent.push_back(sql);
            if (onStatement)
                onStatement(sql);
        };
        scanner.Run();
    }
    void Run(bool adjustAll)
    {
        adjust = adjustAll;
        Run();
    }

    bool Sent(const std::string& sql) const { return std::find(sent.begin(), sent.end(), sql) != sent.end(); }
    // Whether any statement sent holds text.
    bool SentContaining(const std::string& text) const
    {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& s) { return s.find(text) != s.npos; });
    }

    // The settings as typed (UTF-8), untrimmed.
    std::string location, userName, password;
    // The answer to the n-th read of the adjust choice; `adjust` after the last.
    std::vector<bool> adjustPlan;
    bool adjust = false;
    std::size_t adjustReads = 0;
    bool identifyDatabase = false;
    bool reportSkipped = false;

    ScanRecorder recorder;
    Connection connection;
    Transaction transaction{connection};
    std::vector<std::string> sent;
    // Also told each statement, just before it is sent.
    std::function<void(const std::string&)> onStatement;
};

} // namespace brenka::test
