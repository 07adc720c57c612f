// The one escape for everything shown: names, locations and messages, in
// the window, on the terminal and in every output format.

#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "scan/ErrorText.h"
#include "scan/NameText.h"

namespace brenka {
namespace {

// What each form makes of a text: ShownName (a name, one line), ShownMessage
// (line breaks kept) and ShownColumnText (table and tsv columns).
struct EscapeCase {
    const char* what;
    std::string text;
    std::string name, message, column;
};

// clang-format off
const EscapeCase kCases[] = {
    {"plain identifier", "CUST_GEN", "CUST_GEN", "CUST_GEN", "CUST_GEN"},
    {"letters beyond ASCII", "K\u00C4SE \u65E5", "K\u00C4SE \u65E5", "K\u00C4SE \u65E5", "K\u00C4SE \u65E5"},
    {"four-byte character", "\U0001F600", "\U0001F600", "\U0001F600", "\U0001F600"},
    {"empty", "", "", "", ""},
    {"C0 controls: escape, bell, tab, NUL", std::string("A\x1B]0;x\x07\t\0B", 10),
     "A\\x1B]0;x\\x07\\x09\\x00B", "A\\x1B]0;x\\x07\\x09\\x00B", "A\\x1B]0;x\\x07\\x09\\x00B"},
    {"DEL", "A\x7F", "A\\x7F", "A\\x7F", "A\\x7F"},
    {"C1 control CSI, U+009B", "G\u009B2J", "G\\xC2\\x9B2J", "G\\xC2\\x9B2J", "G\\xC2\\x9B2J"},
    {"last C1 control, U+009F", "\u009F", "\\xC2\\x9F", "\\xC2\\x9F", "\\xC2\\x9F"},
    {"first character past C1, U+00A0", "\u00A0", "\u00A0", "\u00A0", "\u00A0"},
    {"right-to-left override, U+202E", "T\u202EXAM", "T\\xE2\\x80\\xAEXAM", "T\\xE2\\x80\\xAEXAM", "T\\xE2\\x80\\xAEXAM"},
    {"embeddings and overrides, U+202A to U+202D", "\u202A\u202B\u202C\u202D",
     "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD",
     "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD",
     "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
    {"isolates, U+2066 to U+2069", "\u2066\u2067\u2068\u2069",
     "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9",
     "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9",
     "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
    {"marks, U+200E, U+200F and U+061C", "\u200E\u200F\u061C", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C",
     "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
    // Their neighbours: U+200D (zero-width joiner) and U+206A are format
    // characters too; the others are ordinary characters.
    {"neighbours of the bidirectional controls", "\u200D\u2010\u2029\u202F\u2065\u206A\u061B",
     "\\xE2\\x80\\x8D\u2010\u2029\u202F\u2065\\xE2\\x81\\xAA\u061B",
     "\\xE2\\x80\\x8D\u2010\u2029\u202F\u2065\\xE2\\x81\\xAA\u061B",
     "\\xE2\\x80\\x8D\u2010\u2029\u202F\u2065\\xE2\\x81\\xAA\u061B"},
    // The format characters that hide in a name: zero-width space, non-joiner
    // and joiner, word joiner to invisible plus, the deprecated format
    // controls U+206A to U+206F, and the byte-order mark.
    {"zero-width space after a name, U+200B", "CUST\u200B", "CUST\\xE2\\x80\\x8B", "CUST\\xE2\\x80\\x8B",
     "CUST\\xE2\\x80\\x8B"},
    {"zero-width non-joiner and joiner, U+200C and U+200D", "A\u200CB\u200DC",
     "A\\xE2\\x80\\x8CB\\xE2\\x80\\x8DC", "A\\xE2\\x80\\x8CB\\xE2\\x80\\x8DC",
     "A\\xE2\\x80\\x8CB\\xE2\\x80\\x8DC"},
    {"word joiner to invisible plus, U+2060 and U+2064", "\u2060\u2064", "\\xE2\\x81\\xA0\\xE2\\x81\\xA4",
     "\\xE2\\x81\\xA0\\xE2\\x81\\xA4", "\\xE2\\x81\\xA0\\xE2\\x81\\xA4"},
    {"deprecated format controls, U+206A and U+206F", "\u206A\u206F", "\\xE2\\x81\\xAA\\xE2\\x81\\xAF",
     "\\xE2\\x81\\xAA\\xE2\\x81\\xAF", "\\xE2\\x81\\xAA\\xE2\\x81\\xAF"},
    {"byte-order mark before a name, U+FEFF", "\uFEFFCUST", "\\xEF\\xBB\\xBFCUST", "\\xEF\\xBB\\xBFCUST",
     "\\xEF\\xBB\\xBFCUST"},
    // The rest of the category, at the edges of its ranges: soft hyphen,
    // Arabic number signs, interlinear annotation, shorthand format
    // controls, musical formatting, language tags.
    {"soft hyphen, U+00AD", "A\u00ADB", "A\\xC2\\xADB", "A\\xC2\\xADB", "A\\xC2\\xADB"},
    {"Arabic number signs, U+0600 and U+0605", "\u0600\u0605", "\\xD8\\x80\\xD8\\x85", "\\xD8\\x80\\xD8\\x85",
     "\\xD8\\x80\\xD8\\x85"},
    {"Mongolian vowel separator, U+180E", "\u180E", "\\xE1\\xA0\\x8E", "\\xE1\\xA0\\x8E", "\\xE1\\xA0\\x8E"},
    {"interlinear annotation, U+FFF9 and U+FFFB", "\uFFF9\uFFFB", "\\xEF\\xBF\\xB9\\xEF\\xBF\\xBB",
     "\\xEF\\xBF\\xB9\\xEF\\xBF\\xBB", "\\xEF\\xBF\\xB9\\xEF\\xBF\\xBB"},
    {"Egyptian hieroglyph format controls, U+13430 and U+1343F", "\U00013430\U0001343F",
     "\\xF0\\x93\\x90\\xB0\\xF0\\x93\\x90\\xBF", "\\xF0\\x93\\x90\\xB0\\xF0\\x93\\x90\\xBF",
     "\\xF0\\x93\\x90\\xB0\\xF0\\x93\\x90\\xBF"},
    {"musical formatting, U+1D173 and U+1D17A", "\U0001D173\U0001D17A",
     "\\xF0\\x9D\\x85\\xB3\\xF0\\x9D\\x85\\xBA", "\\xF0\\x9D\\x85\\xB3\\xF0\\x9D\\x85\\xBA",
     "\\xF0\\x9D\\x85\\xB3\\xF0\\x9D\\x85\\xBA"},
    {"language tags, U+E0001, U+E0020 and U+E007F", "\U000E0001\U000E0020\U000E007F",
     "\\xF3\\xA0\\x80\\x81\\xF3\\xA0\\x80\\xA0\\xF3\\xA0\\x81\\xBF",
     "\\xF3\\xA0\\x80\\x81\\xF3\\xA0\\x80\\xA0\\xF3\\xA0\\x81\\xBF",
     "\\xF3\\xA0\\x80\\x81\\xF3\\xA0\\x80\\xA0\\xF3\\xA0\\x81\\xBF"},
    // Just outside those ranges: a space, punctuation, letters and symbols.
    {"neighbours of the format characters",
     "\u00AC\u00AE\u0606\u200A\u2010\u205F\u2070\uFEFE\uFFFC\U0001342F\U0001D172\U0001D17B\U000E0002",
     "\u00AC\u00AE\u0606\u200A\u2010\u205F\u2070\uFEFE\uFFFC\U0001342F\U0001D172\U0001D17B\U000E0002",
     "\u00AC\u00AE\u0606\u200A\u2010\u205F\u2070\uFEFE\uFFFC\U0001342F\U0001D172\U0001D17B\U000E0002",
     "\u00AC\u00AE\u0606\u200A\u2010\u205F\u2070\uFEFE\uFFFC\U0001342F\U0001D172\U0001D17B\U000E0002"},
    {"Latin-1 byte, no UTF-8", "KUNDEN\xC4", "KUNDEN\\xC4", "KUNDEN\\xC4", "KUNDEN\\xC4"},
    {"lone continuation and 0xFF", "\x80x\xFF", "\\x80x\\xFF", "\\x80x\\xFF", "\\x80x\\xFF"},
    {"overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
    {"UTF-16 surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
    {"cut-off sequence at the end", "A\xE2\x80", "A\\xE2\\x80", "A\\xE2\\x80", "A\\xE2\\x80"},
    {"line feed", "a\nb", "a\\x0Ab", "a\nb", "a\\x0Ab"},
    {"carriage return and line feed", "a\r\nb\r\n", "a\\x0D\\x0Ab\\x0D\\x0A", "a\r\nb\r\n", "a\\x0D\\x0Ab\\x0D\\x0A"},
    {"carriage return alone", "a\rb\r", "a\\x0Db\\x0D", "a\\x0Db\\x0D", "a\\x0Db\\x0D"},
    {"backslash", "C:\\x\\\\", "C:\\x\\\\", "C:\\x\\\\", "C:\\\\x\\\\\\\\"},
    {"the escape's own text", "A\\x1B", "A\\x1B", "A\\x1B", "A\\\\x1B"},
};
// clang-format on

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.what;
}

class Escape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, EachFormShowsTheText)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(ShownName(c.text), c.name);
    EXPECT_EQ(ShownMessage(c.text), c.message);
    EXPECT_EQ(ShownColumnText(c.text), c.column);
    // Shown once more, an escaped text stays as it is: a message that holds
    // names already shown is safe to pass through again.
    EXPECT_EQ(ShownName(c.name), c.name);
    EXPECT_EQ(ShownMessage(c.message), c.message);
}

INSTANTIATE_TEST_SUITE_P(Texts, Escape, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A server's message echoes what it was given, a path say: shown escaped,
// its lines kept, with the full-stop rule after the escape.
TEST(ErrorText, ShowsTheServersMessageEscaped)
{
    const std::runtime_error error("I/O error during \"open\" operation for file \"/tmp/\x1B]0;x\x07\x1B[2J.fdb\"\n"
                                   "-Error while trying to open file\n-No such file or directory");
    EXPECT_EQ(ErrorText(error), "I/O error during \"open\" operation for file \"/tmp/\\x1B]0;x\\x07\\x1B[2J.fdb\"\n"
                                "-Error while trying to open file\n-No such file or directory.");
    EXPECT_EQ(ErrorText(std::runtime_error("table \u202E")), "table \\xE2\\x80\\xAE.");
}

} // namespace
} // namespace brenka
