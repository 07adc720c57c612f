// Fuzzes the table descriptor and the identifier check in front of the
// generator check. Stored names must come out upper-cased (a to z) and
// trimmed; the check must let through only plain identifiers and refuse
// every other name before anything is sent: it runs here against a
// connection that was never opened, so a name that got past the check would
// end in the database layer's error instead of the refusal. The refusal,
// and every name passed through ShownName, must be safe to put on a
// terminal: well-formed UTF-8 without control characters, bidirectional
// ones included.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "FuzzSupport.h"
#include "UnicodeFormat.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Transaction.h"
#include "scan/NameText.h"
#include "scan/ScanEvents.h"
#include "scan/ScanRequest.h"
#include "scan/Scanner.h"
#include "scan/TableInfo.h"

namespace {

bool IsLowControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// A plain model of well-formed UTF-8: decodes one code point at a time and
// rejects overlong forms, surrogates and code points above U+10FFFF.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& codePoints)
{
    codePoints.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        codePoints.push_back(code);
        i += length;
    }
    return true;
}

// Unicode's format characters (general category Cf, as the installed
// UnicodeData.txt lists them), which take in the bidirectional controls, the
// zero-width characters and the byte-order mark: invisible, so never shown as
// they are.
bool IsFormatCodePoint(char32_t c)
{
    return std::binary_search(std::begin(kUnicodeFormat), std::end(kUnicodeFormat), c);
}

bool IsControlCodePoint(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsFormatCodePoint(c);
}

// Text that a terminal shows as it is: well-formed UTF-8 without C0, DEL or
// C1 controls, nor the controls that turn text around.
bool IsSafeToShow(std::string_view text)
{
    std::vector<char32_t> codePoints;
    if (!DecodeUtf8(text, codePoints))
        return false;
    for (const char32_t c : codePoints)
        if (IsControlCodePoint(c))
            return false;
    return true;
}

// Undoes the \xNN escapes, and with doubledBackslash the doubled backslash
// of the columns' form.
std::string Unescaped(std::string_view shown, bool doubledBackslash = false)
{
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (doubledBackslash && shown.substr(i, 2) == "\\\\") {
            text += '\\';
            ++i;
        } else if (shown.substr(i, 2) == "\\x" && i + 4 <= shown.size()) {
            text += static_cast<char>(std::stoi(std::string(shown.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            text += shown[i];
        }
    }
    return text;
}

// Every name comes out safe to show; a name that already is comes out
// unchanged; and nothing is lost: where the name holds no backslash of its
// own, undoing the escapes gives it back.
void CheckShownName(const std::string& name)
{
    const std::string shown = brenka::ShownName(name);
    FUZZ_CHECK(IsSafeToShow(shown));
    if (IsSafeToShow(name))
        FUZZ_CHECK(shown == name);
    if (name.find('\\') == std::string::npos)
        FUZZ_CHECK(Unescaped(shown) == name);

    // The columns' form gives every name back, backslashes and all.
    const std::string column = brenka::ShownColumnText(name);
    FUZZ_CHECK(IsSafeToShow(column));
    FUZZ_CHECK(Unescaped(column, true) == name);

    // A message keeps its line breaks, and each line is safe to show.
    const std::string message = brenka::ShownMessage(name);
    for (std::string_view rest = message;;) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        FUZZ_CHECK(IsSafeToShow(line));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    if (name.find('\n') == std::string::npos)
        FUZZ_CHECK(message == shown);
}

std::string ModelNormalised(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::size_t first = upper.find_first_not_of(std::string_view("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"
                                                                       "\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14"
                                                                       "\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e"
                                                                       "\x1f\x20",
                                                                       33));
    if (first == std::string::npos)
        return {};
    std::size_t last = upper.size();
    while (IsLowControl(upper[last - 1]))
        --last;
    return upper.substr(first, last - first);
}

bool ModelPlain(std::string_view name)
{
    if (name.empty() || name[0] < 'A' || name[0] > 'Z')
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            return false;
    return true;
}

void CheckStoredName(const std::string& stored, const std::string& given)
{
    FUZZ_CHECK(stored == ModelNormalised(given));
    FUZZ_CHECK(stored.empty() || (!IsLowControl(stored.front()) && !IsLowControl(stored.back())));
    FUZZ_CHECK(stored.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    FUZZ_CHECK(brenka::IsPlainIdentifier(stored) == ModelPlain(stored));
    // Nothing that could change a statement's meaning passes the check.
    if (brenka::IsPlainIdentifier(stored))
        FUZZ_CHECK(stored.find_first_of("'\";-/*()[], \t\r\n\\") == std::string::npos);
}

// Counts whatever row the check might tell.
struct RowCounter : brenka::ScanEvents {
    void TableDecided(const brenka::TableRow&) override { ++rows; }
    void AdvanceSending(const brenka::TableRow&) override { ++rows; }
    void AdvanceDone(const brenka::TableRow&) override { ++rows; }
    int rows = 0;
};

void CheckRefusal(const brenka::TBrenkaTableInfo& table)
{
    const std::string* offending = nullptr;
    for (const std::string* name : {&table.Tablename(), &table.FieldName(), &table.GeneratorName()})
        if (!offending && !brenka::IsPlainIdentifier(*name))
            offending = name;

    RowCounter events;
    brenka::ScanRequest request;
    request.adjust = [] { return true; };
    brenka::Connection connection;
    brenka::Transaction transaction(connection);
    brenka::TScanner scanner(request, events, connection, transaction);
    int statements = 0;
    scanner.OnStatement = [&](const std::string&) { ++statements; };
    try {
        scanner.CheckTable(table, true);
        ::brenka::fuzz::Fail("a check on a closed connection returned normally", __FILE__, __LINE__);
    } catch (const brenka::Exception& e) {
        const std::string message = e.what();
        if (offending) {
            // The check's own refusal, naming the table and the name.
            FUZZ_CHECK(typeid(e) == typeid(brenka::Exception));
            FUZZ_CHECK(IsSafeToShow(message));
            FUZZ_CHECK(message.find(brenka::ShownName(table.Tablename())) != std::string::npos);
            FUZZ_CHECK(message.find(brenka::ShownName(*offending)) != std::string::npos);
        } else {
            // Plain names reach the database layer, which finds no connection.
            FUZZ_CHECK(typeid(e) == typeid(brenka::ClientError));
        }
    }
    FUZZ_CHECK(statements == 0 && events.rows == 0 && !transaction.Active());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    brenka::fuzz::FuzzInput input(data, size);
    const std::string table = input.Piece();
    const std::string field = input.Piece();
    const std::string generator = input.Rest();

    const brenka::TBrenkaTableInfo info(table, field, generator);
    CheckStoredName(info.Tablename(), table);
    CheckStoredName(info.FieldName(), field);
    CheckStoredName(info.GeneratorName(), generator);
    CheckRefusal(info);
    CheckShownName(table);
    CheckShownName(generator);
    return 0;
}
