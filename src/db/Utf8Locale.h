#pragma once
// Internal to the database layer: the character set the client library
// takes for "the system's" while a file name, a user name or a password
// passes through it.
//
// The client library converts these texts between UTF-8 and the character
// set of the calling thread's locale (nl_langinfo and iconv), also when the
// parameter block says they are UTF-8. Under the "C" locale that set is
// ASCII, and every byte beyond it fails ("Cannot transliterate character
// between character sets"). The texts here are always UTF-8, so for the span
// of an attach the calling thread's character type is UTF-8: uselocale()
// changes that thread alone and nothing else of the process.

#include <locale.h>

namespace brenka::fb {

class Utf8Texts {
public:
    Utf8Texts() noexcept;
    ~Utf8Texts();
    Utf8Texts(const Utf8Texts&) = delete;
    Utf8Texts& operator=(const Utf8Texts&) = delete;

private:
    locale_t previous_ = nullptr; // nothing when no UTF-8 locale is there
};

} // namespace brenka::fb
