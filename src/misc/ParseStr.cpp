#include "misc/ParseStr.h"

#include <algorithm>
#include <ranges>

namespace brenka {

static_assert(std::input_iterator<ParseStrIterator>);
static_assert(std::sentinel_for<ParseStrSentinel, ParseStrIterator>);
static_assert(std::ranges::input_range<const ParseStr>);

namespace {
const SingleByteText kEmptyText;
}

void ParseStr::Parse(std::string_view ParseString, std::string_view FieldSepChar, std::string_view FieldDelimChar)
{
    // Step 1: clear every slot and store the text.
    fPosArray.fill(TParseStrSlot{});
    fNumOfFlds = 0;
    fS = ParseString.empty() ? nullptr : std::make_shared<const SingleByteText>(ParseString);

    // Step 2: the empty text has one empty field whose slot stays zero.
    if (ParseString.empty()) {
        fNumOfFlds = 1;
        return;
    }

    // Step 3: the text ends at its first NUL, and the parse never looks past
    // character 65534 (so every start and length fits in 16 bits).
    std::string_view text = *fS;
    text = text.substr(0, std::min({text.find('\0'), text.size(), MaxTextLength}));

    // A NUL separator or quote could never be found inside the text.
    const bool hasSep = !FieldSepChar.empty() && FieldSepChar.front() != '\0';
    const char sep = hasSep ? FieldSepChar.front() : '\0';
    const bool quoting = !FieldDelimChar.empty() && FieldDelimChar.front() != '\0';
    const char quote = quoting ? FieldDelimChar.front() : '\0';

    const std::size_t end = text.size();
    std::size_t cursor = 0; // 0-based; may stand one past the end
    std::size_t n = 0;      // fields recorded so far
    for (;;) {
        // Step 4: the field starts under the cursor.
        std::size_t start = cursor;
        std::size_t len = 0;
        bool quoted = false;
        bool last = false;

        // Step 5: a quote character as the field's first character.
        if (quoting && cursor < end && text[cursor] == quote) {
            quoted = true;
            ++start;
            ++cursor;
            const std::size_t close = text.find(quote, cursor);
            if (close == std::string_view::npos) {
                len = end - cursor; // an unclosed quote runs to the end of the text
                last = true;
            } else {
                len = close - cursor;
                cursor = close + 1;
            }
        }

        // Step 6: the next separator.
        std::size_t sepPos = std::string_view::npos;
        if (!last) {
            if (hasSep)
                sepPos = text.find(sep, cursor);
            if (!quoted)
                len = (sepPos == std::string_view::npos ? end : sepPos) - cursor;
            if (sepPos == std::string_view::npos)
                last = true;
        }

        // start + 1 <= end + 1 <= 65535 and len <= end <= 65534.
        fPosArray[n].Start = static_cast<std::uint16_t>(start + 1);
        fPosArray[n].Len = static_cast<std::uint16_t>(len);
        ++n;

        if (last || n == MaxFields)
            break; // at most 1024 fields are recorded
        // Step 7: past the separator, next field.
        cursor = sepPos + 1;
    }
    // Step 8.
    fNumOfFlds = static_cast<std::uint16_t>(n);
}

SingleByteText ParseStr::GetField(std::uint16_t i) const
{
    if (i == 0 || i > MaxFields)
        return {};
    const TParseStrSlot slot = fPosArray[i - 1];
    if (slot.Start == 0 || slot.Len == 0 || !fS)
        return {};
    const SingleByteText& s = *fS;
    const std::size_t start = slot.Start - 1u;
    if (start >= s.size())
        return {};
    return s.substr(start, std::min<std::size_t>(slot.Len, s.size() - start));
}

std::unique_ptr<TParseStrEnumerator> ParseStr::GetEnumerator() const
{
    return std::make_unique<TParseStrEnumerator>(*this);
}

ParseStrIterator ParseStr::begin() const
{
    return ParseStrIterator(GetEnumerator());
}

const SingleByteText& ParseStr::Text() const noexcept
{
    return fS ? *fS : kEmptyText;
}

void ParseStr::Clear() noexcept
{
    fPosArray.fill(TParseStrSlot{});
    fS.reset();
    fNumOfFlds = 0;
}

TParseStrEnumerator::TParseStrEnumerator(const ParseStr& AParseStr) : fIndex(0), fParseStr(AParseStr) {}

bool TParseStrEnumerator::MoveNext() noexcept
{
    if (fIndex < fParseStr.NumOfFlds()) {
        ++fIndex;
        return true;
    }
    return false;
}

std::string TParseStrEnumerator::GetCurrent() const
{
    if (fIndex <= 0 || fIndex > static_cast<std::int32_t>(ParseStr::MaxFields))
        return {};
    return AnsiToUnicode(fParseStr.GetField(static_cast<std::uint16_t>(fIndex)));
}

ParseStrIterator::ParseStrIterator(std::unique_ptr<TParseStrEnumerator> aEnumerator)
    : fEnumerator(std::move(aEnumerator))
{
    ++*this; // the first MoveNext
}

} // namespace brenka
