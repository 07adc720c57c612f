/*
 * Checks that a text is exactly one JSON value. JsonReader walks the text once with a single
 * position; each grammar rule consumes characters from pos_ and returns false at the first
 * mismatch, so no value is ever built. Value dispatches on the first character to objects, arrays,
 * strings and the three words, and to Number for anything else. Members and Value recurse into
 * each other, bounded by depth_, and Document then requires that only blanks remain.
 */
#include "JsonCheck.h"

#include <cctype>
#include <cstring>

namespace brenka::test {

namespace {

// A recursive-descent reader that only says whether the grammar holds.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    bool Document()
    {
        Blanks();
        if (!Value())
            return false;
        Blanks();
        // Anything after the value, as in "1 2" or "{} x", leaves pos_ short of the end and fails.
        return pos_ == text_.size();
    }

private:
    bool Value()
    {
        // Nesting deeper than 64 fails instead of recursing further; once a value is read, the
        // count is undone below.
        if (++depth_ > 64)
            return false;
        bool ok = false;
        switch (Peek()) {
        case '{':
            ok = Members('}', true);
            break;
        case '[':
            ok = Members(']', false);
            break;
        case '"':
            ok = String();
            break;
        case 't':
            ok = Word("true");
            break;
        case 'f':
            ok = Word("false");
            break;
        case 'n':
            ok = Word("null");
            break;
        default:
            // Also reached at the end of the text or on an embedded NUL, where Peek gives a NUL
            // and Number fails for want of a digit.
            ok = Number();
        }
        --depth_;
        return ok;
    }

    // An object's "name": value pairs or an array's values.
    bool Members(char close, bool named)
    {
        ++pos_; // the opening bracket
        Blanks();
        if (Peek() == close) {
            ++pos_;
            return true;
        }
        // After a comma the loop demands another member, so a trailing comma, as in [1,], fails.
        for (;;) {
            Blanks();
            if (named) {
                if (Peek() != '"' || !String())
                    return false;
                Blanks();
                if (Peek() != ':')
                    return false;
                ++pos_;
                Blanks();
            }
            if (!Value())
                return false;
            Blanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() != close)
                return false;
            ++pos_;
            return true;
        }
    }

    bool String()
    {
        ++pos_; // the opening quote
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"')
                return true;
            // JSON requires raw control characters below 0x20 to be escaped, so one here ends the
            // string as invalid.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (pos_ >= text_.size())
                    return false;
                const char escaped = text_[pos_++];
                if (escaped == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (pos_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_++])))
                            return false;
                } else if (escaped == '\0' || !std::strchr("\"\\/bfnrt", escaped)) {
                    return false;
                }
            }
        }
        // Reaching the end without a closing quote fails.
        return false;
    }

    bool Number()
    {
        const std::size_t start = pos_;
        if (Peek() == '-')
            ++pos_;
        if (!Digits())
            return false;
        // This catches a first digit, past any minus, of 0 with more digits after it. "012" gives
        // pos_ - start = 3, above 1, and fails, while "-0" gives 2, not above 1 + 1, and passes.
        if (text_[start + (text_[start] == '-')] == '0' && pos_ - start > 1u + (text_[start] == '-'))
            return false; // a leading zero
        if (Peek() == '.') {
            ++pos_;
            if (!Digits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-')
                ++pos_;
            if (!Digits())
                return false;
        }
        return true;
    }

    bool Digits()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        return pos_ > start;
    }

    bool Word(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (text_.compare(pos_, length, word) != 0)
            return false;
        pos_ += length;
        return true;
    }

    void Blanks()
    {
        // The NUL test is needed because strchr counts the terminating NUL of its set as found,
        // which would let an embedded NUL pass as a blank.
        while (pos_ < text_.size() && text_[pos_] != '\0' && std::strchr(" \t\r\n", text_[pos_]))
            ++pos_;
    }

    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // A reference, so the text must outlive the reader; IsOneJsonDocument keeps both within one
    // expression.
    const std::string& text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

bool IsOneJsonDocument(const std::string& text)
{
    return JsonReader(text).Document();
}

} // namespace brenka::test
