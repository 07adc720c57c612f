// The refusal of a name that is no plain identifier shows the name to the
// user: on a terminal (brenka-cli) or in a message box. A name from the
// database may hold control characters; they must not reach the screen as
// they are (an escape sequence would be obeyed by the terminal, a NUL would
// cut the message short), nor may bytes that are no UTF-8, while the rest of
// the name stays readable.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "scan/Scanner.h"
#include "support/ScanBench.h"

namespace brenka::test {
namespace {

// The names below are ASCII apart from what must be escaped, so the whole
// message must be printable ASCII.
bool IsPrintableAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return false;
    return true;
}

// The message with every byte outside printable ASCII written as \xNN, for
// reports.
std::string Visible(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) {
            const char* digits = "0123456789ABCDEF";
            shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

TEST(RefusalMessage, ControlCharactersInANameAreNotShownAsTheyAre)
{
    struct Case {
        const char* what;
        std::string generator;
        std::vector<std::string> visible; // parts of the name the message must show
    };
    const Case cases[] = {
        {"terminal escape sequence", "G\x1b]2;owned\x07\x1b[2J", {"G", "]2;OWNED", "[2J"}},
        {"NUL inside", std::string("G1\0TAIL", 7), {"G1", "TAIL"}},
        {"carriage return over the table name", "G1\rFAKE MESSAGE", {"G1", "FAKE MESSAGE"}},
        // U+009B, the C1 control sequence introducer, does what ESC [ does.
        {"C1 control", std::string("G\xC2\x9B") + "2J", {"G\\xC2\\x9B2J"}},
        {"C1 control at the end", "G1\xC2\x85", {"G1\\xC2\\x85"}},
        {"byte that is no UTF-8", "G\xFFX", {"G\\xFFX"}},
        {"cut multi-byte sequence", "G\xC3", {"G\\xC3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanBench bench;
        ScanRequest request = bench.Request();
        TScanner scanner(request, bench.recorder, bench.connection, bench.transaction);
        try {
            scanner.CheckTable(TBrenkaTableInfo("CUST", "CUSTNO", c.generator), true);
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            const std::string message = e.what();
            EXPECT_TRUE(IsPrintableAscii(message)) << Visible(message);
            EXPECT_NE(message.find("CUST"), std::string::npos) << Visible(message);
            for (const std::string& part : c.visible)
                EXPECT_NE(message.find(part), std::string::npos) << part << " missing from: " << Visible(message);
        }
    }
}

} // namespace
} // namespace brenka::test
