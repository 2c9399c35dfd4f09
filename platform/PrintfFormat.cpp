#include "platform/PrintfFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {

// Made once and never freed: threads may format at any time up to the process's end.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Puts the C locale on the calling thread for one call and gives back what was there.
class CLocaleScope {
public:
    CLocaleScope() : previous(cLocale() ? uselocale(cLocale()) : locale_t(nullptr)) {}
    ~CLocaleScope()
    {
        if (previous)
            uselocale(previous);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t previous;
};

} // namespace

QString FormatPrintf(const char *format, ...)
{
    const CLocaleScope inC;
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return QString();
    }
    if (length < int(sizeof small)) {
        va_end(again);
        return QString::fromUtf8(small, length);
    }
    // A huge value in "%f" is hundreds of digits long.
    std::vector<char> large(std::size_t(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return QString::fromUtf8(large.data(), length);
}
