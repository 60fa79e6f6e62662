#pragma once
// printf-like formatting of user-interface texts that never trusts the text: a translation may only
// use the conversions of its English text, in the same order, and every argument is typed. A
// translation that differs (an extra "%s", "%d" where the English has "%s") is not used; the English
// text is. So a damaged translation file can garble nothing and crash nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One argument: a text, a signed or unsigned integer, or a floating-point number.
class TFormatArg {
public:
    TFormatArg(const char* s) : v_(std::string(s ? s : "")) {}
    TFormatArg(std::string s) : v_(std::move(s)) {}
    TFormatArg(std::string_view s) : v_(std::string(s)) {}
    TFormatArg(int v) : v_(int64_t(v)) {}
    TFormatArg(long v) : v_(int64_t(v)) {}
    TFormatArg(long long v) : v_(int64_t(v)) {}
    TFormatArg(unsigned v) : v_(uint64_t(v)) {}
    TFormatArg(unsigned long v) : v_(uint64_t(v)) {}
    TFormatArg(unsigned long long v) : v_(uint64_t(v)) {}
    TFormatArg(double v) : v_(v) {}
    const std::variant<std::string, int64_t, uint64_t, double>& Value() const { return v_; }

private:
    std::variant<std::string, int64_t, uint64_t, double> v_;
};

// A text to format: the one to show (translated) and the English text that fixes its conversions.
struct TFormatText {
    std::string Text;
    std::string English;
};

// The conversions of a format, as a string of their letters ("sd" for "%s ... %04d"); "%%" is none.
// Conversions that are not accepted ("%n", "%p", "%*d", a width or precision of more than three
// digits, a lone "%" at the end) give "!".
std::string FormatConversions(std::string_view format);

// Formats the text with the arguments. Accepted: "%%" and, with flags "-+ 0#", a width and a
// precision given as digits, s (text), c (integer as a character), d i u x X o (integers) and
// f e g (numbers). For s and c, width and precision count characters, not bytes (texts are UTF-8),
// so a character is never cut in half; no result is cut short. A text whose conversions differ from
// the English text's is replaced by the English text; an argument of the wrong kind or a missing one
// shows as "?" instead of the conversion; extra arguments are ignored.
std::string FormatText(const TFormatText& format, const std::vector<TFormatArg>& args);
// A format that is its own English text (a program constant).
std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args);
