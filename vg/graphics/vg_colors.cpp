/*
 * Works on 32-bit colours that hold alpha, red, green and blue from the top byte down: to and from
 * text, to and from hue, saturation and lightness, and channel by channel for mixing, opacity and
 * premultiplying. Channel takes a colour apart and WithChannels puts it together, so the byte
 * order rests on those two and on the few functions that mask bits directly. Text is read in two
 * ways: vgStrToColor yields 0 for what it cannot read, while vgTryStrToColor reports failure and
 * applies its own rules to numbers. Both look names up in the same constant table and decode its
 * values through ReadInteger32. No state is kept between calls.
 */
#include "vg_colors.h"
#include "vg_colortext.h"

#include <algorithm>
#include <cmath>
#include <optional>

// Both readers skip the first character of a value and put "$" in its place, so each value must
// keep its one-character prefix and all eight digits, alpha first. Some names share a value (Aqua
// and Cyan, the gray and grey spellings), so a colour does not lead back to a single name. The
// array size has to change along with the entries.
const std::array<TvgColorIdent, 147> ColorIdents = {{
    {"Aliceblue", "#FFF0F8FF"},
    {"Antiquewhite", "#FFFAEBD7"},
    {"Aqua", "#FF00FFFF"},
    {"Aquamarine", "#FF7FFFD4"},
    {"Azure", "#FFF0FFFF"},
    {"Beige", "#FFF5F5DC"},
    {"Bisque", "#FFFFE4C4"},
    {"Black", "#FF000000"},
    {"Blanchedalmond", "#FFFFEBCD"},
    {"Blue", "#FF0000FF"},
    {"Blueviolet", "#FF8A2BE2"},
    {"Brown", "#FFA52A2A"},
    {"Burlywood", "#FFDEB887"},
    {"Cadetblue", "#FF5F9EA0"},
    {"Chartreuse", "#FF7FFF00"},
    {"Chocolate", "#FFD2691E"},
    {"Coral", "#FFFF7F50"},
    {"Cornflowerblue", "#FF6495ED"},
    {"Cornsilk", "#FFFFF8DC"},
    {"Crimson", "#FFDC143C"},
    {"Cyan", "#FF00FFFF"},
    {"Darkblue", "#FF00008B"},
    {"Darkcyan", "#FF008B8B"},
    {"Darkgoldenrod", "#FFB8860B"},
    {"Darkgray", "#FFA9A9A9"},
    {"Darkgreen", "#FF006400"},
    {"Darkgrey", "#FFA9A9A9"},
    {"Darkkhaki", "#FFBDB76B"},
    {"Darkmagenta", "#FF8B008B"},
    {"Darkolivegreen", "#FF556B2F"},
    {"Darkorange", "#FFFF8C00"},
    {"Darkorchid", "#FF9932CC"},
    {"Darkred", "#FF8B0000"},
    {"Darksalmon", "#FFE9967A"},
    {"Darkseagreen", "#FF8FBC8F"},
    {"Darkslateblue", "#FF483D8B"},
    {"Darkslategray", "#FF2F4F4F"},
    {"Darkslategrey", "#FF2F4F4F"},
    {"Darkturquoise", "#FF00CED1"},
    {"Darkviolet", "#FF9400D3"},
    {"Deeppink", "#FFFF1493"},
    {"Deepskyblue", "#FF00BFFF"},
    {"Dimgray", "#FF696969"},
    {"Dimgrey", "#FF696969"},
    {"Dodgerblue", "#FF1E90FF"},
    {"Firebrick", "#FFB22222"},
    {"Floralwhite", "#FFFFFAF0"},
    {"Forestgreen", "#FF228B22"},
    {"Fuchsia", "#FFFF00FF"},
    {"Gainsboro", "#FFDCDCDC"},
    {"Ghostwhite", "#FFF8F8FF"},
    {"Gold", "#FFFFD700"},
    {"Goldenrod", "#FFDAA520"},
    {"Gray", "#FF808080"},
    {"Green", "#FF008000"},
    {"Greenyellow", "#FFADFF2F"},
    {"Grey", "#FF808080"},
    {"Honeydew", "#FFF0FFF0"},
    {"Hotpink", "#FFFF69B4"},
    {"Indianred", "#FFCD5C5C"},
    {"Indigo", "#FF4B0082"},
    {"Ivory", "#FFFFFFF0"},
    {"Khaki", "#FFF0E68C"},
    {"Lavender", "#FFE6E6FA"},
    {"Lavenderblush", "#FFFFF0F5"},
    {"Lawngreen", "#FF7CFC00"},
    {"Lemonchiffon", "#FFFFFACD"},
    {"Lightblue", "#FFADD8E6"},
    {"Lightcoral", "#FFF08080"},
    {"Lightcyan", "#FFE0FFFF"},
    {"Lightgoldenrodyellow", "#FFFAFAD2"},
    {"Lightgray", "#FFD3D3D3"},
    {"Lightgreen", "#FF90EE90"},
    {"Lightgrey", "#FFD3D3D3"},
    {"Lightpink", "#FFFFB6C1"},
    {"Lightsalmon", "#FFFFA07A"},
    {"Lightseagreen", "#FF20B2AA"},
    {"Lightskyblue", "#FF87CEFA"},
    {"Lightslategray", "#FF778899"},
    {"Lightslategrey", "#FF778899"},
    {"Lightsteelblue", "#FFB0C4DE"},
    {"Lightyellow", "#FFFFFFE0"},
    {"Lime", "#FF00FF00"},
    {"Limegreen", "#FF32CD32"},
    {"Linen", "#FFFAF0E6"},
    {"Magenta", "#FFFF00FF"},
    {"Maroon", "#FF800000"},
    {"Mediumaquamarine", "#FF66CDAA"},
    {"Mediumblue", "#FF0000CD"},
    {"Mediumorchid", "#FFBA55D3"},
    {"Mediumpurple", "#FF9370DB"},
    {"Mediumseagreen", "#FF3CB371"},
    {"Mediumslateblue", "#FF7B68EE"},
    {"Mediumspringgreen", "#FF00FA9A"},
    {"Mediumturquoise", "#FF48D1CC"},
    {"Mediumvioletred", "#FFC71585"},
    {"Midnightblue", "#FF191970"},
    {"Mintcream", "#FFF5FFFA"},
    {"Mistyrose", "#FFFFE4E1"},
    {"Moccasin", "#FFFFE4B5"},
    {"Navajowhite", "#FFFFDEAD"},
    {"Navy", "#FF000080"},
    {"Oldlace", "#FFFDF5E6"},
    {"Olive", "#FF808000"},
    {"Olivedrab", "#FF6B8E23"},
    {"Orange", "#FFFFA500"},
    {"Orangered", "#FFFF4500"},
    {"Orchid", "#FFDA70D6"},
    {"Palegoldenrod", "#FFEEE8AA"},
    {"Palegreen", "#FF98FB98"},
    {"Paleturquoise", "#FFAFEEEE"},
    {"Palevioletred", "#FFDB7093"},
    {"Papayawhip", "#FFFFEFD5"},
    {"Peachpuff", "#FFFFDAB9"},
    {"Peru", "#FFCD853F"},
    {"Pink", "#FFFFC0CB"},
    {"Plum", "#FFDDA0DD"},
    {"Powderblue", "#FFB0E0E6"},
    {"Purple", "#FF800080"},
    {"Red", "#FFFF0000"},
    {"Rosybrown", "#FFBC8F8F"},
    {"Royalblue", "#FF4169E1"},
    {"Saddlebrown", "#FF8B4513"},
    {"Salmon", "#FFFA8072"},
    {"Sandybrown", "#FFF4A460"},
    {"Seagreen", "#FF2E8B57"},
    {"Seashell", "#FFFFF5EE"},
    {"Sienna", "#FFA0522D"},
    {"Silver", "#FFC0C0C0"},
    {"Skyblue", "#FF87CEEB"},
    {"Slateblue", "#FF6A5ACD"},
    {"Slategray", "#FF708090"},
    {"Slategrey", "#FF708090"},
    {"Snow", "#FFFFFAFA"},
    {"Springgreen", "#FF00FF7F"},
    {"Steelblue", "#FF4682B4"},
    {"Tan", "#FFD2B48C"},
    {"Teal", "#FF008080"},
    {"Thistle", "#FFD8BFD8"},
    {"Tomato", "#FFFF6347"},
    {"Turquoise", "#FF40E0D0"},
    {"Violet", "#FFEE82EE"},
    {"Wheat", "#FFF5DEB3"},
    {"White", "#FFFFFFFF"},
    {"Whitesmoke", "#FFF5F5F5"},
    {"Yellow", "#FFFFFF00"},
    {"Yellowgreen", "#FF9ACD32"},
}};

namespace {

// The narrowing cast drops the bits above the wanted byte, so no mask is needed: shift 24 gives
// alpha, 16 red, 8 green, 0 blue.
uint8_t Channel(TvgColor c, int shift) { return uint8_t(c >> shift); }

// Each byte is widened before its shift; a plain uint8_t would be promoted to signed int, and an
// alpha of 0x80 or more shifted by 24 would not fit there.
TvgColor WithChannels(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return TvgColor(a) << 24 | TvgColor(r) << 16 | TvgColor(g) << 8 | b;
}

// Independent of the locale; bytes outside A to Z, including those of UTF-8 sequences, pass
// through unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Returns -1 for anything that is not a hexadecimal digit; callers test for a negative result.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The integer text form colours are read with: blanks, sign, then decimal digits or hexadecimal
// digits after "$", "x" or "0x". Hexadecimal is a bit pattern of up to 32 bits.
std::optional<uint32_t> ReadInteger32(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i < s.size() && LowerAscii(s[i]) == 'x') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && LowerAscii(s[i + 1]) == 'x') {
        hex = true;
        i += 2;
    }
    // Nothing left after the blanks, sign or prefix is a failure, so "", "-" and "$" are refused
    // rather than read as 0.
    if (i >= s.size()) return std::nullopt;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + uint64_t(d);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // Decimal may reach 2147483648 here because that magnitude is valid behind a minus sign.
        if (hex ? value > 0xFFFFFFFFull : value > 0x80000000ull) return std::nullopt;
    }
    // Without the minus sign, decimal stops at 2147483647; hexadecimal may use all 32 bits.
    if (!hex && !negative && value > 0x7FFFFFFFull) return std::nullopt;
    const uint32_t bits = uint32_t(value);
    // Negation is modulo 2^32, giving the two's complement pattern: "-1" becomes 0xFFFFFFFF.
    return negative ? uint32_t(0u - bits) : bits;
}

}  // namespace

TvgColor vgMakeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return WithChannels(a, r, g, b); }

// Alpha and green stay in place while the two outer colour bytes trade places: 0xFF112233 becomes
// 0xFF332211. Applying it twice restores the colour.
TvgColor vgSwapRedBlue(TvgColor color) { return (color & 0xFF00FF00u) | (color & 0xFFu) << 16 | (color >> 16 & 0xFFu); }

TvgColor vgColorToPixel(TvgColor color) { return color; }

// Scales each colour channel by alpha / 255, rounding down: with alpha 128, a channel of 64
// becomes 32 (from 32.1). Alpha 0 drops the colour altogether, so it cannot be recovered
// afterwards.
TvgColor vgPremultiplyAlpha(TvgColor color) {
    const uint8_t a = Channel(color, 24);
    if (a == 0) return 0;
    if (a == 0xFF) return color;
    // Multiplying before dividing keeps products that are whole numbers exact.
    auto pre = [a](uint8_t c) { return uint8_t(std::trunc(double(a) * c / 255.0)); };
    return WithChannels(a, pre(Channel(color, 16)), pre(Channel(color, 8)), pre(Channel(color, 0)));
}

// Reverses vgPremultiplyAlpha only approximately, as both round down: with alpha 128, 64 is stored
// as 32 and comes back as 63. The early return for alpha 0 also keeps the division below defined.
TvgColor vgUnpremultiplyAlpha(TvgColor color) {
    const uint8_t a = Channel(color, 24);
    if (a == 0) return 0;
    if (a == 0xFF) return color;
    // A cell whose channel exceeds its alpha is not validly premultiplied; keep it to a byte.
    auto un = [a](uint8_t c) { return uint8_t(std::min(255.0, std::trunc(c * 255.0 / a))); };
    return WithChannels(a, un(Channel(color, 16)), un(Channel(color, 8)), un(Channel(color, 0)));
}

TvgColor vgApplyOpacity(TvgColor color, float opacity) {
    // Written as a negation so that NaN, like any opacity of 1 or more, leaves the colour
    // unchanged.
    if (!(opacity < 1)) return color;
    // Only alpha is scaled, rounded down: 255 at 0.5 gives 127. A negative opacity ends at 0. The
    // colour channels are not touched, so this suits colours that are not premultiplied.
    const double a = std::clamp(std::trunc(Channel(color, 24) * double(opacity)), 0.0, 255.0);
    return (color & 0x00FFFFFFu) | TvgColor(a) << 24;
}

TvgColor vgInterpolateColor(TvgColor start, TvgColor stop, float t) {
    // Overshooting easing curves would otherwise wrap a channel around.
    const double k = std::clamp(double(t), 0.0, 1.0);
    // The difference is signed and truncated toward zero, so each result leans to the start value:
    // halfway from 0 to 255 is 127, halfway from 255 to 0 is 128.
    auto mix = [k, start, stop](int shift) {
        const int s = Channel(start, shift), e = Channel(stop, shift);
        return uint8_t((s + int(std::trunc((e - s) * k))) & 0xFF);
    };
    return WithChannels(mix(24), mix(16), mix(8), mix(0));
}

TvgColor vgAddColor(TvgColor c1, TvgColor c2) {
    // The sum is taken as int, so it can pass 255 and be held there instead of wrapping. Alpha is
    // added like the other channels.
    auto add = [c1, c2](int shift) {
        const int sum = Channel(c1, shift) + Channel(c2, shift);
        return uint8_t(sum > 254 ? 255 : sum);
    };
    return WithChannels(add(24), add(16), add(8), add(0));
}

TvgColor vgSubtractColor(TvgColor c1, TvgColor c2) {
    // Unlike vgAddColor, this wraps modulo 256: 0x10 minus 0x20 gives 0xF0. Alpha takes part too,
    // so two opaque colours give alpha 0.
    auto sub = [c1, c2](int shift) { return uint8_t((Channel(c1, shift) - Channel(c2, shift)) & 0xFF); };
    return WithChannels(sub(24), sub(16), sub(8), sub(0));
}

// Gives one channel from its hue position, in turns: rising from m1 to m2 over the first sixth,
// held at m2 up to a half, falling back to m1 by two thirds. The hue is wrapped by one turn at
// most, which covers the third of a turn vgHSLtoRGB adds or subtracts for a hue in 0 to 1.
float vgHueToRGB(float m1, float m2, float h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h < 1.0f / 6) return m1 + (m2 - m1) * h * 6;
    if (h < 0.5f) return m2;
    if (h < 2.0f / 3) return m1 + (m2 - m1) * (2.0f / 3 - h) * 6;
    return m1;
}

TvgColor vgHSLtoRGB(float h, float s, float l) {
    float r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        // m2 is the highest channel value and m1 the lowest, with l midway between. For h 0, s 1,
        // l 0.5 they are 1 and 0, which gives pure red.
        const float m2 = l < 0.5f ? l * (1 + s) : l + s - l * s;
        const float m1 = 2 * l - m2;
        r = vgHueToRGB(m1, m2, h + 1.0f / 3);
        g = vgHueToRGB(m1, m2, h);
        b = vgHueToRGB(m1, m2, h - 1.0f / 3);
    }
    // Clamped before narrowing, so out-of-range input saturates rather than wrapping.
    auto byte = [](float x) { return uint8_t(std::clamp(vgRound(double(x) * 255), 0, 255)); };
    return WithChannels(0xFF, byte(r), byte(g), byte(b));
}

// Hue comes back as a fraction of a turn, not degrees, and alpha is ignored.
void vgRGBtoHSL(TvgColor color, float& h, float& s, float& l) {
    const float r = Channel(color, 16) / 255.0f, g = Channel(color, 8) / 255.0f, b = Channel(color, 0) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // Greys, black and white included, have no hue; leaving here also avoids dividing by zero
    // below.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const float d = mx - mn;
    // The divisor is the widest spread possible at this lightness, which keeps s within 0 to 1.
    s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
    // A red-dominant colour with more blue than green gives a negative hue: 0xFFFF0080 yields
    // about -0.084, moved to 0.916.
    if (h < 0) h += 1;
}

TvgColor vgChangeHSL(TvgColor color, float dH, float dS, float dL) {
    float h, s, l;
    vgRGBtoHSL(color, h, s, l);
    // The hue is limited like the other two rather than carried round the circle: 0.9 plus 0.2
    // ends at 1, which is red.
    h = vgClampFloat(h + dH, 0, 1);
    s = vgClampFloat(s + dS, 0, 1);
    l = vgClampFloat(l + dL, 0, 1);
    // vgHSLtoRGB returns an opaque colour, so the original alpha is put back.
    return (vgHSLtoRGB(h, s, l) & 0x00FFFFFFu) | (color & 0xFF000000u);
}

std::string vgColorToStr(TvgColor color) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    // Starts at the top four bits and writes all eight digits, leading zeros included, so alpha is
    // always present: 0 gives "#00000000".
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[(color >> shift) & 0xF];
    return s;
}

// Rewrites "#" forms and names as "$" hexadecimal and leaves other text for ReadInteger32. Digits
// are taken as a plain number, with no alpha supplied: "#FF0000" gives 0x00FF0000, whereas
// vgTryStrToColor gives 0xFFFF0000. Names must match without surrounding blanks.
TvgColor vgStrToColor(std::string_view text) {
    std::string s;
    if (text.size() == 1 && text[0] == '\0') {
        s = "$0";
    } else if (!text.empty() && text[0] == '#') {
        s = "$";
        s += text.substr(1);
    } else {
        s = text;
        for (const TvgColorIdent& ident : ColorIdents) {
            if (EqualIgnoringAsciiCase(text, ident.Name)) {
                s = std::string("$") + (ident.Value + 1);
                break;
            }
        }
    }
    // Unreadable text gives 0, which a caller cannot tell from a colour that is really 0.
    return ReadInteger32(s).value_or(0);
}

std::optional<TvgColor> vgTryStrToColor(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    for (const TvgColorIdent& ident : ColorIdents)
        if (EqualIgnoringAsciiCase(text, ident.Name)) return ReadInteger32(std::string("$") + (ident.Value + 1));
    // Not in the table, so it is matched here; the result holds the value 0, distinct from the
    // empty result for unreadable text.
    if (EqualIgnoringAsciiCase(text, "Transparent")) return 0u;
    // A typed colour is six hex digits (opaque) or eight (alpha first), after "#", "$" or "0x" or
    // bare. Any other number is refused: read as an integer, "255" or "12345" would be a
    // transparent colour nobody sees.
    std::string_view digits = text;
    if (digits[0] == '#' || digits[0] == '$')
        digits.remove_prefix(1);
    else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    // Short forms such as "#FFF" are refused, and at most eight digits means the 32-bit value
    // below cannot overflow.
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + uint32_t(d);
    }
    // The digit count decides, not the value: "FF0000" becomes 0xFFFF0000, while "00FF0000" keeps
    // its alpha of 0.
    return digits.size() == 6 ? (value | 0xFF000000u) : value;
}
