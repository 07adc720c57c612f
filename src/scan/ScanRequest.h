#pragma once
// What a scan is asked to do: which database, as whom, and whether to raise
// the lagging generators it finds.

#include <functional>
#include <string>

#include "misc/SecretText.h"

namespace brenka {

// The captions that name the three settings in the refusal of blank ones.
struct SettingCaptions {
    std::string location = "DB Path";
    std::string userName = "Username";
    std::string password = "Password";
};

struct ScanRequest {
    // As typed (UTF-8), untrimmed.
    std::string location;
    std::string userName;
    // Wiped when the request goes away; the scan wipes every copy it makes
    // once the connection has opened or failed to.
    SecretText password;
    // The adjust decision, asked before each table's decision; no when unset.
    std::function<bool()> adjust;
    SettingCaptions captions;
    // Whether the scan tells the database's identity (DatabaseIdentified)
    // and the product table rows that lead to no check (TableSkipped).
    bool identifyDatabase = false;
    bool reportSkipped = false;
    // Whether the pairs the catalog itself shows (identity columns, keys fed
    // by triggers) are checked too, and every row tells its source.
    bool discover = false;

    bool Adjust() const { return adjust && adjust(); }
};

} // namespace brenka
