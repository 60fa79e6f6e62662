/*
 * Writes a moment as local date and time through a locale opened and freed within the call,
 * returning an empty string on failure.
 */
#include "DateTimeText.h"

#include <locale.h>
#include <time.h>

namespace {

locale_t OpenLocale(const std::string& name)
{
    locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), locale_t(0));
    if (!loc)
        loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

}  // namespace

std::string LocaleDateTimeText(std::time_t T, const std::string& LocaleName)
{
    std::tm parts{};
    if (!localtime_r(&T, &parts))
        return {};
    locale_t loc = OpenLocale(LocaleName);
    if (!loc)
        return {};
    char buffer[256];
    // A text too long for the buffer gives 0, hence an empty string.
    const size_t n = strftime_l(buffer, sizeof buffer, "%c", &parts, loc);
    freelocale(loc);
    return std::string(buffer, n);
}
