// Brenka - general utilities: the field parser ParseStr and its
// enumerator TParseStrEnumerator.
//
// ParseStr splits single-byte text (SingleByteText, see misc/AnsiCodePage.h) at a
// separator character, honouring an optional quote character at the start of
// a field, and records where each field starts and how long it is instead of
// copying it. It is a value type of fixed size: 1024 slots of a 16-bit start
// and a 16-bit length, the field count and one shared, immutable reference to
// the text of the last parse (copying a ParseStr copies the slots and shares
// the text; a later parse replaces the reference and never changes a text
// that a copy still holds).
//
// Limits and corner cases, decided here:
//   * More than 1024 fields: the first 1024 fields are recorded exactly as
//     without the limit (field 1024 ends at its own separator) and the rest
//     of the text is not looked at; fNumOfFlds is 1024.
//   * Texts of more than 65534 characters: the parse sees only the first
//     65534 characters, as if the text ended there (the same rule as for a
//     NUL). The whole text is still stored; no start exceeds 65535 and no
//     length exceeds 65534.
//   * An empty FieldSepChar, or a NUL separator: there is no separator (a NUL
//     ends the text, so it can never be found); the text is one field, with
//     quoting as usual.
//   * A NUL quote character turns quoting off, as an empty FieldDelimChar does.
//   * A ParseStr that was never parsed (or was cleared) has no text, no fields
//     (fNumOfFlds 0) and zero slots; enumerating it yields nothing.
// No operation raises an error of its own; none reads or writes outside the
// record or its text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "misc/AnsiCodePage.h"

namespace brenka {

class TParseStrEnumerator;
class ParseStrIterator;
struct ParseStrSentinel {};

// One slot of ParseStr: the 1-based start of a field in the text and its
// length; start 0 describes no field.
struct TParseStrSlot {
    std::uint16_t Start = 0;
    std::uint16_t Len = 0;
    friend bool operator==(const TParseStrSlot&, const TParseStrSlot&) = default;
};

class ParseStr {
public:
    static constexpr std::size_t MaxFields = 1024;
    static constexpr std::size_t MaxTextLength = 65534;

    ParseStr() noexcept = default;

    // Splits ParseString at the first character of FieldSepChar; the first
    // character of FieldDelimChar is the quote character (empty: no quoting).
    // Replaces the whole content of the record. One pass; copies no field.
    void Parse(std::string_view ParseString, std::string_view FieldSepChar, std::string_view FieldDelimChar);

    // Field i (1-based) of the last parse; empty for 0, above 1024, or a field
    // that the last parse did not record. Found through its slot, no scan.
    SingleByteText GetField(std::uint16_t i) const;

    // A new enumerator over a copy of this record; the caller owns it.
    std::unique_ptr<TParseStrEnumerator> GetEnumerator() const;

    // Range-for support: `for (const std::string& f : p)` calls GetEnumerator,
    // then MoveNext and Current in turn, yields Unicode (UTF-8) text and frees
    // the enumerator when the loop ends.
    ParseStrIterator begin() const;
    ParseStrSentinel end() const noexcept { return {}; }

    // Read access to the record's fields (fNumOfFlds, fPosArray, fS).
    std::uint16_t NumOfFlds() const noexcept { return fNumOfFlds; }
    // Slot n, numbered 1 to 1024; a zero slot for any other n.
    TParseStrSlot Slot(std::size_t n) const noexcept
    {
        return (n >= 1 && n <= MaxFields) ? fPosArray[n - 1] : TParseStrSlot{};
    }
    // The text of the last parse (empty when there is none).
    const SingleByteText& Text() const noexcept;

    // Back to the never-parsed state, releasing the text.
    void Clear() noexcept;

private:
    std::array<TParseStrSlot, MaxFields> fPosArray{}; // fPosArray[n-1] is slot n
    std::shared_ptr<const SingleByteText> fS;         // null for the empty text
    std::uint16_t fNumOfFlds = 0;
};

static_assert(sizeof(TParseStrSlot) == 4, "a slot is a 16-bit start and a 16-bit length");

class TParseStrEnumerator {
public:
    // Create(AParseStr): holds its own copy of the record, fIndex 0.
    explicit TParseStrEnumerator(const ParseStr& AParseStr);

    // Steps to the next field: true, or false (fIndex unchanged) when every
    // field has been visited.
    bool MoveNext() noexcept;
    // The current field converted to Unicode (UTF-8); empty before MoveNext.
    std::string GetCurrent() const;
    std::string Current() const { return GetCurrent(); }

    // fIndex: the number of the current field, 0 before the first step.
    std::int32_t Index() const noexcept { return fIndex; }

private:
    std::int32_t fIndex = 0;
    ParseStr fParseStr;
};

// The iterator behind range-for over a ParseStr; owns its enumerator.
class ParseStrIterator {
public:
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;

    ParseStrIterator() = default;
    explicit ParseStrIterator(std::unique_ptr<TParseStrEnumerator> aEnumerator);

    std::string operator*() const { return fEnumerator ? fEnumerator->Current() : std::string(); }
    ParseStrIterator& operator++()
    {
        fMore = fEnumerator && fEnumerator->MoveNext();
        return *this;
    }
    void operator++(int) { ++*this; }

    friend bool operator==(const ParseStrIterator& it, ParseStrSentinel) noexcept { return !it.fMore; }

private:
    std::unique_ptr<TParseStrEnumerator> fEnumerator;
    bool fMore = false;
};

} // namespace brenka
