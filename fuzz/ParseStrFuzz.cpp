// Fuzzes ParseStr: the parse with any separator and quote setting, field
// reads by number and enumeration. The record is compared with a plain model
// of the parse; limits (1024 fields, 16-bit starts and lengths, fields inside
// the text) are checked on their own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "misc/AnsiCodePage.h"
#include "misc/ParseStr.h"

namespace {

using brenka::ParseStr;
using brenka::TParseStrSlot;

// Texts are grown to at most this many bytes: past the 65534 characters the
// parse looks at, and far past 1024 fields.
constexpr std::size_t kMaxGrownText = 70000;

// The parse, step by step, as plainly as it can be written.
struct ModelRecord {
    std::vector<TParseStrSlot> slots; // slot n at index n - 1
    std::uint16_t count = 0;
};

ModelRecord ModelParse(std::string_view text, std::string_view sepText, std::string_view quoteText)
{
    ModelRecord r;
    if (text.empty()) {
        r.count = 1;
        return r;
    }
    std::size_t end = std::min(text.size(), ParseStr::MaxTextLength);
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\0')
            end = i;
    const bool hasSep = !sepText.empty() && sepText[0] != '\0';
    const bool quoting = !quoteText.empty() && quoteText[0] != '\0';

    std::size_t cursor = 0;
    for (;;) {
        std::size_t start = cursor + 1;
        std::size_t length = 0;
        bool quoted = false;
        if (quoting && cursor < end && text[cursor] == quoteText[0]) {
            quoted = true;
            ++start;
            ++cursor;
            std::size_t close = cursor;
            while (close < end && text[close] != quoteText[0])
                ++close;
            length = close - cursor;
            if (close == end) { // unclosed: runs to the end, and is the last field
                r.slots.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(length)});
                break;
            }
            cursor = close + 1;
        }
        std::size_t sep = cursor;
        while (hasSep && sep < end && text[sep] != sepText[0])
            ++sep;
        const bool found = hasSep && sep < end;
        if (!quoted)
            length = (found ? sep : end) - cursor;
        r.slots.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(length)});
        if (!found || r.slots.size() == ParseStr::MaxFields)
            break;
        cursor = sep + 1;
    }
    r.count = static_cast<std::uint16_t>(r.slots.size());
    return r;
}

std::string ExpectedField(const ParseStr& p, std::size_t i)
{
    const TParseStrSlot slot = p.Slot(i);
    if (slot.Start == 0 || slot.Len == 0)
        return {};
    return p.Text().substr(slot.Start - 1u, slot.Len);
}

void CheckRecord(const ParseStr& p, std::string_view text, const ModelRecord& model)
{
    FUZZ_CHECK(p.Text() == text);
    FUZZ_CHECK(p.NumOfFlds() == model.count);
    FUZZ_CHECK(p.NumOfFlds() >= 1 && p.NumOfFlds() <= ParseStr::MaxFields);
    for (std::size_t n = 1; n <= ParseStr::MaxFields; ++n) {
        const TParseStrSlot slot = p.Slot(n);
        const TParseStrSlot expected = n <= model.slots.size() ? model.slots[n - 1] : TParseStrSlot{};
        FUZZ_CHECK(slot == expected);
        // Every described field lies inside the text and within the limits.
        if (slot.Start != 0) {
            FUZZ_CHECK(slot.Start - 1u + slot.Len <= text.size());
            FUZZ_CHECK(slot.Len <= ParseStr::MaxTextLength);
        }
        FUZZ_CHECK(p.GetField(static_cast<std::uint16_t>(n)) == ExpectedField(p, n));
    }
    FUZZ_CHECK(p.Slot(0) == TParseStrSlot{} && p.Slot(ParseStr::MaxFields + 1) == TParseStrSlot{});
    FUZZ_CHECK(p.GetField(0).empty());
    FUZZ_CHECK(p.GetField(ParseStr::MaxFields + 1).empty());
    FUZZ_CHECK(p.GetField(65535).empty());
}

// Enumeration yields fields 1 to fNumOfFlds in order, as Unicode text.
std::vector<std::string> Enumerated(const ParseStr& p)
{
    std::vector<std::string> fields;
    const std::unique_ptr<brenka::TParseStrEnumerator> e = p.GetEnumerator();
    FUZZ_CHECK(e->Index() == 0 && e->Current().empty());
    while (e->MoveNext()) {
        FUZZ_CHECK(e->Index() == static_cast<std::int32_t>(fields.size() + 1));
        fields.push_back(e->Current());
    }
    FUZZ_CHECK(!e->MoveNext() && e->Index() == static_cast<std::int32_t>(fields.size()));
    return fields;
}

void CheckEnumeration(const ParseStr& p)
{
    const std::vector<std::string> fields = Enumerated(p);
    FUZZ_CHECK(fields.size() == p.NumOfFlds());
    for (std::size_t i = 0; i < fields.size(); ++i)
        FUZZ_CHECK(fields[i] == brenka::AnsiToUnicode(p.GetField(static_cast<std::uint16_t>(i + 1))));
    std::size_t i = 0;
    for (const std::string& field : p) {
        FUZZ_CHECK(i < fields.size() && field == fields[i]);
        ++i;
    }
    FUZZ_CHECK(i == fields.size());
}

std::string Setting(std::uint8_t mode, std::uint8_t character, bool trailing)
{
    std::string text;
    switch (mode & 3u) {
    case 0:
        return text; // empty: no separator, or quoting off
    case 1:
        text = std::string(1, '\0');
        break;
    default:
        text = std::string(1, static_cast<char>(character));
        break;
    }
    if (trailing)
        text += "x;'"; // only the first character counts
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    brenka::fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    const std::string sep = Setting(flags, input.Byte(), (flags & 0x10u) != 0);
    const std::string quote = Setting(static_cast<std::uint8_t>(flags >> 2), input.Byte(), (flags & 0x10u) != 0);
    const std::uint8_t repeats = input.Byte();
    std::string text = input.Rest();
    // A short input can stand for a long text: repeated, up to the cap.
    if ((flags & 0x20u) != 0 && !text.empty()) {
        const std::string unit = text;
        for (std::size_t i = 0; i < repeats * 64u && text.size() + unit.size() <= kMaxGrownText; ++i)
            text += unit;
    }

    ParseStr p;
    FUZZ_CHECK(p.NumOfFlds() == 0 && p.Text().empty() && Enumerated(p).empty());
    p.Parse(text, sep, quote);
    CheckRecord(p, text, ModelParse(text, sep, quote));
    CheckEnumeration(p);

    // A copy and an enumerator taken now keep this parse when the record is
    // parsed again.
    const ParseStr copy = p;
    const std::vector<std::string> before = Enumerated(p);
    const std::unique_ptr<brenka::TParseStrEnumerator> early = p.GetEnumerator();
    const std::string other = text.substr(0, text.size() / 2);
    p.Parse(other, quote, sep);
    CheckRecord(p, other, ModelParse(other, quote, sep));
    CheckRecord(copy, text, ModelParse(text, sep, quote));
    std::size_t n = 0;
    while (early->MoveNext())
        FUZZ_CHECK(n < before.size() && early->Current() == before[n++]);
    FUZZ_CHECK(n == before.size());

    p.Clear();
    FUZZ_CHECK(p.NumOfFlds() == 0 && p.Text().empty() && p.Slot(1) == TParseStrSlot{});
    return 0;
}
