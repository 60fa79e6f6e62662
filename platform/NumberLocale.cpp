#include "NumberLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

std::string DecimalSeparatorOf(const std::string& posixName)
{
    if (posixName.empty() || posixName == "C" || posixName == "POSIX")
        return ".";
    // Loading a locale reads its files; keep each name's answer.
    static std::mutex mutex;
    static std::map<std::string, std::string> known;
    std::lock_guard lock(mutex);
    if (auto it = known.find(posixName); it != known.end())
        return it->second;
    std::string sep = ".";
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, posixName.c_str(), static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        if (radix && *radix)
            sep = radix;
        freelocale(loc);
    }
    known.emplace(posixName, sep);
    return sep;
}

std::string UserDecimalSeparator()
{
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return DecimalSeparatorOf(value);
    }
    return ".";
}

std::string FormatFixed(double Value, int Digits, std::string_view Sep)
{
    if (Digits < 0)
        Digits = 0;
    if (Digits > 18)
        Digits = 18;
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Digits);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    if (Sep != ".")
        if (auto dot = text.find('.'); dot != std::string::npos)
            text.replace(dot, 1, Sep);
    return text;
}

bool ParseLocaleNumber(std::string_view Text, std::string_view Sep, double& Value)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    if (Text.empty() || Sep.empty())
        return false;
    std::string plain;
    for (size_t i = 0; i < Text.size();) {
        if (Text.compare(i, Sep.size(), Sep) == 0) {
            plain += '.';
            i += Sep.size();
        } else if (Text[i] == '.') {
            return false;  // another locale's separator
        } else {
            plain += Text[i++];
        }
    }
    size_t start = 0;
    bool negative = false;
    if (plain[0] == '+' || plain[0] == '-') {
        negative = plain[0] == '-';
        start = 1;
    }
    if (start >= plain.size() || plain[start] == '+' || plain[start] == '-')
        return false;
    double v = 0;
    const char* first = plain.data() + start;
    const char* last = plain.data() + plain.size();
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(v))
        return false;
    Value = negative ? -v : v;
    return true;
}
