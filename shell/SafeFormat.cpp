#include "SafeFormat.h"

#include <cstdio>
#include <vector>

namespace {

struct Conversion {
    std::string text;  // "%-08.3d" as written
    char conv = 0;     // the letter, '%' for "%%", '!' when not accepted
};

// Splits the format into literal runs and conversion convs.
void Parse(std::string_view f, std::vector<std::string>& literals, std::vector<Conversion>& convs)
{
    std::string lit;
    size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            lit += f[i++];
            continue;
        }
        size_t j = i + 1;
        while (j < f.size() && std::string_view("-+ 0#").find(f[j]) != std::string_view::npos) ++j;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        if (j < f.size() && f[j] == '.') {
            ++j;
            while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        }
        // Length modifiers of C formats mean nothing for typed arguments: skipped.
        while (j < f.size() && std::string_view("hlLqjzt").find(f[j]) != std::string_view::npos) ++j;
        Conversion s;
        if (j >= f.size()) {
            s.conv = '!';
            s.text = std::string(f.substr(i));
            i = f.size();
        } else {
            const char c = f[j];
            s.conv = std::string_view("%scdiuxXofeEgG").find(c) != std::string_view::npos ? c : '!';
            s.text = std::string(f.substr(i, j + 1 - i));
            i = j + 1;
        }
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

// The conversion as written, without length modifiers, with the C conversion letter given.
std::string CFormatOf(const std::string& text, const char* length, char conv)
{
    std::string out;
    for (char c : text.substr(0, text.size() - 1))
        if (std::string_view("hlLqjzt").find(c) == std::string_view::npos) out += c;
    return out + length + conv;
}

std::string Apply(const Conversion& s, const TFormatArg* arg)
{
    if (!arg) return "?";
    char buf[512];
    const auto& v = arg->Value();
    switch (s.conv) {
    case 's': {
        const auto* str = std::get_if<std::string>(&v);
        if (!str) return "?";
        // Width and precision count bytes in C; texts here are UTF-8, so only padding is honoured
        // through snprintf when the text is plain ASCII.
        if (s.text == "%s") return *str;
        std::snprintf(buf, sizeof buf, CFormatOf(s.text, "", 's').c_str(), str->c_str());
        return buf;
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
            const unsigned long long ch = static_cast<unsigned long long>(n);
            if (ch == 0 || ch > 0x10FFFF) return "?";
            std::string out;
            if (ch < 0x80) {
                out += char(ch);
            } else if (ch < 0x800) {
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
            return out;
        }
        std::snprintf(buf, sizeof buf, CFormatOf(s.text, "ll", s.conv).c_str(), n);
        return buf;
    }
    default: {
        double d = 0;
        if (const auto* f = std::get_if<double>(&v))
            d = *f;
        else if (const auto* i = std::get_if<int64_t>(&v))
            d = double(*i);
        else if (const auto* u = std::get_if<uint64_t>(&v))
            d = double(*u);
        else
            return "?";
        std::snprintf(buf, sizeof buf, CFormatOf(s.text, "", s.conv).c_str(), d);
        return buf;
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
            out += Apply(convs[k], it != last ? it : nullptr);
            if (it != last) ++it;
        }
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
    const bool useText = FormatConversions(format.Text) == FormatConversions(format.English);
    return Format(useText ? format.Text : format.English, args.data(), args.data() + args.size());
}

std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args)
{
    return Format(format, args.data(), args.data() + args.size());
}
