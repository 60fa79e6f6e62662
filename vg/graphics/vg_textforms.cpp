/*
 * Converts floats, points and rectangles to text and back without using the locale. Writing goes
 * through vgFloatToStr for each coordinate. Reading splits the text at brackets and commas and
 * passes each piece to vgStrToFloat, whose exception ReadNumbers turns into false, so points and
 * rectangles fall back to zeros while a single number throws.
 */
#include "vg_textforms.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
// trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// The next token up to one of ",()" (consumed), trimmed.
std::string_view NextToken(std::string_view& s) {
    const size_t stop = s.find_first_of(",()");
    std::string_view token = s.substr(0, stop);
    // Without a delimiter the rest is used up, so a further call yields an empty token, which
    // vgStrToFloat rejects.
    s = stop == std::string_view::npos ? std::string_view() : s.substr(stop + 1);
    return Trim(token);
}

// Reads `count` numbers after the skipped first token; false when any is not a number.
bool ReadNumbers(std::string_view text, float* out, int count) {
    // In "(266,265)" the first token is the empty text before the bracket; the next two are 266
    // and 265.
    NextToken(text);
    try {
        for (int i = 0; i < count; ++i) out[i] = vgStrToFloat(NextToken(text));
    } catch (const EvgConvertError&) {
        // Part of out may already be filled here, so callers use it only after true.
        return false;
    }
    return true;
}

}  // namespace

std::string vgFloatToStr(float value) {
    char buffer[64];
    const double v = value;
    std::to_chars_result r;
    // 1.5 gives "1.500" and 2 gives "2"; the 9e18 limit below keeps the cast within long long.
    if (std::isfinite(v) && v - std::trunc(v) != 0) {
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    } else if (std::isfinite(v) && std::fabs(v) < 9e18) {
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(v));
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 0);
    }
    return std::string(buffer, r.ptr);
}

float vgStrToFloat(std::string_view text) {
    std::string_view s = Trim(text);
    const std::string_view original = s;
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // from_chars also reads "inf", "nan" and hexadecimal forms, which are not numbers here.
    const bool plain = !s.empty() && s.find_first_not_of("0123456789.-+eE") == std::string_view::npos &&
                       s.find_first_of("0123456789") != std::string_view::npos;
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (!plain || r.ec != std::errc() || r.ptr != s.data() + s.size() ||
        std::fabs(value) > std::numeric_limits<float>::max())
        throw EvgConvertError("'" + std::string(original) + "' is not a valid floating point value");
    return static_cast<float>(value);
}

std::string vgPointToString(TvgPoint p) {
    std::string text(1, '(');
    text += vgFloatToStr(p.X);
    text += ',';
    text += vgFloatToStr(p.Y);
    text += ')';
    return text;
}

std::string vgRectToString(const TvgRect& r) {
    std::string text(1, '(');
    for (float v : {r.Left, r.Top, r.Right, r.Bottom}) {
        text += vgFloatToStr(v);
        text += ',';
    }
    // Turns the comma after the last number into the closing bracket.
    text.back() = ')';
    return text;
}

TvgPoint vgStringToPoint(std::string_view text) {
    float v[2];
    return ReadNumbers(text, v, 2) ? TvgPoint{v[0], v[1]} : TvgPoint{};
}

TvgRect vgStringToRect(std::string_view text) {
    float v[4];
    return ReadNumbers(text, v, 4) ? TvgRect{v[0], v[1], v[2], v[3]} : TvgRect{};
}
