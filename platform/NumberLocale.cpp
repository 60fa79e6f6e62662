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
    // -0 and a negative value rounded to nothing are shown as 0: a sign on zero reads as a fault.
    if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    if (Sep != ".")
        if (auto dot = text.find('.'); dot != std::string::npos)
            text.replace(dot, 1, Sep);
    return text;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A blank a person may write between groups of digits: space, no-break space, narrow no-break space.
size_t GroupBlankAt(std::string_view Text, size_t i)
{
    if (Text[i] == ' ')
        return 1;
    if (Text.compare(i, 2, "\xC2\xA0") == 0)
        return 2;
    if (Text.compare(i, 3, "\xE2\x80\xAF") == 0)
        return 3;
    return 0;
}

}  // namespace

bool ParseLocaleNumber(std::string_view Text, std::string_view Sep, double& Value)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    if (Text.empty() || Sep.empty())
        return false;
    // The point and the comma are both read as the decimal separator: a person who types the one
    // the locale does not use means a fraction, not a number ten or a thousand times larger. Only
    // one separator may occur, so a grouped "1.234,5" is no number rather than a wrong one.
    const std::string_view other = Sep == "," ? "." : Sep == "." ? "," : "";
    std::string plain;
    bool separated = false;
    for (size_t i = 0; i < Text.size();) {
        size_t len = 0;
        if (Text.compare(i, Sep.size(), Sep) == 0)
            len = Sep.size();
        else if (!other.empty() && Text.compare(i, other.size(), other) == 0)
            len = other.size();
        if (len) {
            if (separated)
                return false;
            separated = true;
            plain += '.';
            i += len;
            continue;
        }
        // Digits grouped by blanks ("1 234") are one number.
        if (const size_t blank = GroupBlankAt(Text, i);
            blank && !plain.empty() && IsDigit(plain.back()) && i + blank < Text.size() && IsDigit(Text[i + blank])) {
            i += blank;
            continue;
        }
        plain += Text[i++];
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
