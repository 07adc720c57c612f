#include "db/Utf8Locale.h"

namespace brenka::fb {

namespace {

// "C" in every respect, with UTF-8 as its character type; made once and
// kept for the life of the process.
class Utf8Ctype {
public:
    Utf8Ctype() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~Utf8Ctype()
    {
        if (locale_)
            freelocale(locale_);
    }
    Utf8Ctype(const Utf8Ctype&) = delete;
    Utf8Ctype& operator=(const Utf8Ctype&) = delete;
    locale_t Get() const noexcept { return locale_; }

private:
    locale_t locale_;
};

locale_t Utf8Locale() noexcept
{
    static const Utf8Ctype locale;
    return locale.Get();
}

} // namespace

Utf8Texts::Utf8Texts() noexcept
{
    // Without a UTF-8 locale on the machine the thread keeps its own, and
    // the library's error tells of a text it cannot convert.
    if (const locale_t utf8 = Utf8Locale())
        previous_ = uselocale(utf8);
}

Utf8Texts::~Utf8Texts()
{
    if (previous_)
        uselocale(previous_);
}

} // namespace brenka::fb
