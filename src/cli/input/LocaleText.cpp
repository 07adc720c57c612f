/*
 * Makes outside bytes UTF-8. AppendUtf8 keeps bytes that are already valid UTF-8; otherwise it
 * runs them through iconv from the locale's character set into a SecretText, and rolls the output
 * back on failure. ToUtf8 wraps AppendUtf8 for plain strings, and RefusalText words the refusal.
 * The character set is read once, at construction, and the process's LC_CTYPE is then put back as
 * it was.
 */
#include "cli/input/LocaleText.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <utility>

#include <iconv.h>
#include <langinfo.h>

namespace brenka::cli {

namespace {

// The comparison ignores case, '-' and '_', so "utf-8", "UTF_8" and "Utf8" all reduce to "UTF8".
bool IsUtf8Name(const std::string& charset)
{
    std::string plain;
    for (const char c : charset)
        if (c != '-' && c != '_')
            plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return plain == "UTF8";
}

// The locale's character set, read without leaving the program's locale
// changed: everything else runs in the "C" locale as before.
std::string ProcessCharset()
{
    const char* const current = std::setlocale(LC_CTYPE, nullptr);
    // The setlocale result is copied before the next setlocale call, which may overwrite the
    // buffer it points into.
    const std::string saved = current ? current : "C";
    std::setlocale(LC_CTYPE, "");
    const std::string charset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return charset;
}

// An iconv conversion, closed on every path.
class Converter {
public:
    explicit Converter(const std::string& from) : cd_(::iconv_open("UTF-8", from.c_str())) {}
    ~Converter()
    {
        if (IsOpen())
            ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open gives (iconv_t)-1 for a pair it cannot convert, so the destructor closes only a
    // real handle.
    bool IsOpen() const noexcept { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const noexcept { return cd_; }

private:
    iconv_t cd_;
};

// Converts all of `bytes` into `out`. False on a sequence that the
// character set does not know or that is cut short.
bool Convert(const Converter& converter, std::string_view bytes, SecretText& out)
{
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool flushing = false;
    for (;;) {
        // Room for the worst case; grown when a character set needs more.
        const std::size_t used = out.View().size();
        // Each pass appends a chunk sized to the input still left: 10 bytes give 56. The Truncate
        // below trims the chunk back to what iconv wrote, and E2BIG loops for another chunk.
        const std::size_t room = 4 * inLeft + 16;
        char* next = out.Extend(room);
        std::size_t outLeft = room;
        // A call with null input writes only the sequence that returns a stateful character set to
        // its initial shift state.
        const std::size_t done = flushing ? ::iconv(converter.Handle(), nullptr, nullptr, &next, &outLeft)
                                          : ::iconv(converter.Handle(), &in, &inLeft, &next, &outLeft);
        // errno is saved first because Truncate may change it.
        const int error = errno;
        out.Truncate(used + (room - outLeft));
        if (done != static_cast<std::size_t>(-1)) {
            if (flushing)
                return true;
            flushing = true; // the shift state's end, for stateful character sets
            continue;
        }
        // Any other error, such as an unknown byte sequence or one cut off at the end, fails the
        // whole conversion.
        if (error != E2BIG)
            return false;
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t lowest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // A lead byte whose sequence runs past the end, such as a lone E2 as the last byte, is
        // refused.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below the 0x80 floor, and is an overlong form. ED A0 80 gives the
        // surrogate 0xD800, and F4 90 80 80 gives 0x110000, which is past the top.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

LocaleText::LocaleText() : LocaleText(ProcessCharset()) {}

LocaleText::LocaleText(std::string charset) : charsetIsUtf8_(IsUtf8Name(charset)), charset_(std::move(charset)) {}

bool LocaleText::AppendUtf8(std::string_view bytes, SecretText& out) const
{
    if (IsValidUtf8(bytes)) {
        out.Append(bytes);
        return true;
    }
    // When the locale is already UTF-8, no conversion can rescue bytes that failed the check.
    if (charsetIsUtf8_)
        return false;
    const Converter converter(charset_);
    if (!converter.IsOpen())
        return false;
    const std::size_t before = out.View().size();
    if (Convert(converter, bytes, out))
        return true;
    // Convert may have appended part of the text before failing, so the output is cut back to keep
    // `out` unchanged.
    out.Truncate(before);
    return false;
}

std::optional<std::string> LocaleText::ToUtf8(std::string_view bytes) const
{
    SecretText text;
    if (!AppendUtf8(bytes, text))
        return std::nullopt;
    return std::string(text.View());
}

std::string LocaleText::RefusalText(const std::string& what) const
{
    if (charsetIsUtf8_)
        return what + " is not valid UTF-8";
    // With the character set ISO-8859-1 and `what` "argument 2", this gives "argument 2 is neither
    // UTF-8 nor text in the locale's character set (ISO-8859-1)".
    return what + " is neither UTF-8 nor text in the locale's character set (" + charset_ + ")";
}

} // namespace brenka::cli
