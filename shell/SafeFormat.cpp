/*
 * Turns a printf-like format and typed arguments into text, reading the format itself instead of
 * handing it to the C library whole. Parse cuts the format into literal runs and conversions, and
 * Format joins them again, with Apply making the text of one argument for an accepted conversion.
 * Numbers still go through snprintf, but with a conversion rebuilt by CFormatOf so that its length
 * modifier fits the C type passed. FormatText with two texts first compares their conversion
 * letters to choose the one to format.
 */
#include "SafeFormat.h"

#include <cstdio>
#include <vector>

namespace {

constexpr size_t kMaxDigits = 3;

struct Conversion {
    std::string text;  // "%-08.3d" as written
    char conv = 0;     // the letter, '%' for "%%", '!' when not accepted
};

// Splits the format into literal runs and conversion convs.
void Parse(std::string_view f, std::vector<std::string>& literals, std::vector<Conversion>& convs)
{
    // The literal run being gathered. It is pushed before each conversion, even when empty, and
    // once more at the end, so literals holds one entry more than convs: "a %s b" gives {"a ", "
    // b"} and one conversion.
    std::string lit;
    size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            lit += f[i++];
            continue;
        }
        size_t j = i + 1;
        while (j < f.size() && std::string_view("-+ 0#").find(f[j]) != std::string_view::npos) ++j;
        // A width or precision of more than kMaxDigits digits is not accepted: it would only serve
        // to make a text huge.
        bool tooLong = false;
        // An overlong run of digits is still consumed to its end, so "%1234d" becomes one rejected
        // conversion that is shown whole.
        const auto digits = [&] {
            const size_t from = j;
            while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
            if (j - from > kMaxDigits) tooLong = true;
        };
        digits();
        if (j < f.size() && f[j] == '.') {
            ++j;
            digits();
        }
        // Length modifiers of C formats mean nothing for typed arguments: skipped.
        while (j < f.size() && std::string_view("hlLqjzt").find(f[j]) != std::string_view::npos) ++j;
        Conversion s;
        // The format ended inside a conversion, as in "50%" or "%-5": the rest is kept as written.
        if (j >= f.size()) {
            s.conv = '!';
            s.text = std::string(f.substr(i));
            i = f.size();
        } else {
            const char c = f[j];
            // A letter outside the list rejects the conversion. "%*d" stops at the star, so its
            // text is "%*" and the "d" goes on as literal text.
            s.conv = !tooLong && std::string_view("%scdiuxXofeEgG").find(c) != std::string_view::npos ? c : '!';
            s.text = std::string(f.substr(i, j + 1 - i));
            i = j + 1;
        }
        // Folded into the running literal, so it takes no argument: "%u%%" has the one conversion
        // "u" and the literals "" and "%".
        if (s.conv == '%' && s.text == "%%") {
            lit += '%';
            continue;
        }
        literals.push_back(lit);
        lit.clear();
        convs.push_back(s);
    }
    literals.push_back(lit);
}

// The flags, width and precision of a conversion as written (precision -1 when absent).
struct Spec {
    bool left = false;
    int width = 0;
    int precision = -1;
};

// Reads the text of an accepted conversion, where Parse has limited width and precision to three
// digits, so the sums stay within 999. "%-08.3d" gives left, width 8 and precision 3; a point
// without digits gives precision 0.
Spec SpecOf(const std::string& text)
{
    Spec spec;
    size_t i = 1;
    for (; i < text.size() && std::string_view("-+ 0#").find(text[i]) != std::string_view::npos; ++i)
        if (text[i] == '-') spec.left = true;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) spec.width = spec.width * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        spec.precision = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            spec.precision = spec.precision * 10 + (text[i] - '0');
    }
    return spec;
}

// In UTF-8 the bytes after a character's first one have the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Width and precision in characters, not bytes, as texts are UTF-8: the text is cut only between
// characters and padded with spaces.
std::string FitText(const std::string& text, const Spec& spec)
{
    // Here end counts bytes and chars counts characters. With width 3 the two-byte "é" is one
    // character and gets two spaces, before it or, with "-", after it.
    size_t end = 0;
    int chars = 0;
    while (end < text.size()) {
        if (spec.precision >= 0 && chars == spec.precision) break;
        ++end;
        while (end < text.size() && IsContinuation(text[end])) ++end;
        ++chars;
    }
    std::string out = text.substr(0, end);
    if (chars < spec.width) out.insert(spec.left ? out.size() : 0, size_t(spec.width - chars), ' ');
    return out;
}

// snprintf into a string of the length the conversion needs.
template <class T>
std::string Print(const std::string& cformat, T value)
{
    // The first call only measures. The buffer has one more byte for the null that snprintf
    // writes, which the resize then drops. The value's type must match cformat, as snprintf cannot
    // check it.
    const int n = std::snprintf(nullptr, 0, cformat.c_str(), value);
    if (n < 0) return "?";
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), cformat.c_str(), value);
    out.resize(size_t(n));
    return out;
}

// The conversion as written, without length modifiers, with the C conversion letter given.
std::string CFormatOf(const std::string& text, const char* length, char conv)
{
    // For example "%5hd" with "ll" and 'd' becomes "%5lld".
    std::string out;
    for (char c : text.substr(0, text.size() - 1))
        if (std::string_view("hlLqjzt").find(c) == std::string_view::npos) out += c;
    return out + length + conv;
}

std::string Apply(const Conversion& s, const TFormatArg* arg)
{
    if (!arg) return "?";
    const auto& v = arg->Value();
    switch (s.conv) {
    case 's': {
        const auto* str = std::get_if<std::string>(&v);
        if (!str) return "?";
        if (s.text == "%s") return *str;
        return FitText(*str, SpecOf(s.text));
    }
    case 'c':
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        long long n = 0;
        if (const auto* i = std::get_if<int64_t>(&v))
            n = *i;
        else if (const auto* u = std::get_if<uint64_t>(&v))
            n = static_cast<long long>(*u);
        else
            return "?";
        if (s.conv == 'c') {
            // As unsigned, a negative number becomes huge, so the one upper limit rejects it too.
            const unsigned long long ch = static_cast<unsigned long long>(n);
            if (ch == 0 || ch > 0x10FFFF) return "?";
            std::string out;
            if (ch < 0x80) {
                out += char(ch);
            } else if (ch < 0x800) {
                // UTF-8 by hand, six bits to each following byte: 0xE9 gives 0xC3 0xA9.
                out += char(0xC0 | (ch >> 6));
                out += char(0x80 | (ch & 0x3F));
            } else if (ch < 0x10000) {
                out += char(0xE0 | (ch >> 12));
                out += char(0x80 | ((ch >> 6) & 0x3F));
                out += char(0x80 | (ch & 0x3F));
            } else {
                out += char(0xF0 | (ch >> 18));
                out += char(0x80 | ((ch >> 12) & 0x3F));
                out += char(0x80 | ((ch >> 6) & 0x3F));
                out += char(0x80 | (ch & 0x3F));
            }
            Spec spec = SpecOf(s.text);
            spec.precision = -1;  // a precision means nothing for one character
            return FitText(out, spec);
        }
        return Print(CFormatOf(s.text, "ll", s.conv), n);
    }
    default: {
        // Integers are accepted here too: 3 with "%.1f" shows "3.0".
        double d = 0;
        if (const auto* f = std::get_if<double>(&v))
            d = *f;
        else if (const auto* i = std::get_if<int64_t>(&v))
            d = double(*i);
        else if (const auto* u = std::get_if<uint64_t>(&v))
            d = double(*u);
        else
            return "?";
        return Print(CFormatOf(s.text, "", s.conv), d);
    }
    }
}

std::string Format(std::string_view f, const TFormatArg* first, const TFormatArg* last)
{
    std::vector<std::string> literals;
    std::vector<Conversion> convs;
    Parse(f, literals, convs);
    std::string out = literals[0];
    const TFormatArg* it = first;
    for (size_t k = 0; k < convs.size(); ++k) {
        if (convs[k].conv == '!') {
            out += convs[k].text;  // shown as written, consumes nothing
        } else {
            // Once the arguments run out, Apply gets null and gives "?".
            out += Apply(convs[k], it != last ? it : nullptr);
            if (it != last) ++it;
        }
        // The run after conversion k; Parse's extra literal makes k + 1 a valid index for the last
        // one too.
        out += literals[k + 1];
    }
    return out;
}

}  // namespace

std::string FormatConversions(std::string_view format)
{
    std::vector<std::string> literals;
    std::vector<Conversion> convs;
    Parse(format, literals, convs);
    std::string out;
    for (const Conversion& s : convs) out += s.conv;
    return out;
}

std::string FormatText(const TFormatText& format, const std::vector<TFormatArg>& args)
{
    // Flags, width and precision are not compared, so a translation may have "%5d" where the
    // English has "%d", but not "%i".
    const bool useText = FormatConversions(format.Text) == FormatConversions(format.English);
    return Format(useText ? format.Text : format.English, args.data(), args.data() + args.size());
}

std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args)
{
    return Format(format, args.data(), args.data() + args.size());
}
