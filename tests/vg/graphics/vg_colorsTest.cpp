/*
 * Checks the conversions between text and colours, numbers, points and rectangles, and the
 * arithmetic on colour channels. Colours are 32 bits with alpha in the top byte. Two readers are
 * compared: vgStrToColor gives 0 for text it cannot read, while vgTryStrToColor gives no value and
 * so keeps a mistake apart from a transparent colour. Most tests are tables of input and expected
 * output, and a failing row prints its input.
 */
#include "vg_colors.h"
#include "vg_colortext.h"
#include "vg_textforms.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

TEST(vgColors, TextToColor)
{
    // Names match in any case; other text is read as an integer, in hex after "#", "$", "x" or
    // "0x". Digits are not expanded, so "#FFF" is 0x00000FFF with alpha 0. Decimals must fit a
    // signed 32-bit number: 2147483648 is too large and gives 0, while -2147483648 keeps its bits
    // as 0x80000000. Blanks may lead but not trail.
    const struct {
        const char* text;
        uint32_t color;
    } cases[] = {
        {"#80ff0000", 0x80FF0000},
        {"#FF000000", 0xFF000000},
        {"Red", 0xFFFF0000},
        {"red", 0xFFFF0000},
        {"WHITE", 0xFFFFFFFF},
        {"Transparent", 0},
        {"", 0},
        {"12", 12},
        {"$FF00FF00", 0xFF00FF00},
        {"#FFF", 0x00000FFF},
        {"  -1", 0xFFFFFFFF},
        {"0x10", 16},
        {"x1F", 31},
        {"#", 0},
        {"#1FF000000", 0},
        {"2147483648", 0},
        {"-2147483648", 0x80000000},
        {"12a", 0},
        {"#12 ", 0},
        {"Grey", 0xFF808080},
        {"yellowgreen", 0xFF9ACD32},
        {"aliceblue", 0xFFF0F8FF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vgStrToColor(c.text), c.color) << '"' << c.text << '"';
    // Built with a length, because a literal "\0" would arrive as an empty string and not as one
    // zero character.
    EXPECT_EQ(vgStrToColor(std::string(1, '\0')), 0u);
}

// What a user types: six digits are opaque, text that is no colour is reported, not read as 0.
TEST(vgColors, TypedColorTextFailsWhenItIsNoColor)
{
    // An expected 0u is a real transparent colour, as in "#00000000"; nullopt is a refusal. Blanks
    // on both sides are allowed here.
    const struct {
        const char* text;
        std::optional<uint32_t> color;
    } cases[] = {
        {"#FF0000", 0xFFFF0000},
        {"#80ff0000", 0x80FF0000},
        {" #00ff00 ", 0xFF00FF00},
        {"Red", 0xFFFF0000},
        {"transparent", 0u},
        {"$FF00FF00", 0xFF00FF00},
        {"#00000000", 0u},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"hello", std::nullopt},
        {"#12", std::nullopt},
        {"#", std::nullopt},
        {"#FF00000", std::nullopt},
        {"#1FF000000", std::nullopt},
        {"#GG0000", std::nullopt},
        {"12a", std::nullopt},
        // Without "#": six or eight hex digits are the same forms, not a decimal number.
        {"123456", 0xFF123456},
        {"80ff0000", 0x80FF0000},
        {" 00FF00 ", 0xFF00FF00},
        {"00000000", 0u},
        {"12345G", std::nullopt},
        {"0x80FF0000", 0x80FF0000},
        {"$123456", 0xFF123456},
        // Decimal numbers are no colour: read as integers they were transparent.
        {"255", std::nullopt},
        {"12345", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vgTryStrToColor(c.text), c.color) << '"' << c.text << '"';
    // Every length of digits, with and without "#": only six (opaque) and eight (alpha first) read.
    const std::string digits = "123456789";
    for (size_t n = 1; n <= digits.size(); ++n)
        for (const std::string prefix : {"", "#"}) {
            const std::string text = prefix + digits.substr(0, n);
            // Six digits get alpha FF, so "123456" gives FF123456; eight digits carry their own,
            // so "12345678" has alpha 12. The other lengths are refused.
            const std::optional<uint32_t> expected = n == 6   ? std::optional<uint32_t>(0xFF123456)
                                                     : n == 8 ? std::optional<uint32_t>(0x12345678)
                                                              : std::nullopt;
            EXPECT_EQ(vgTryStrToColor(text), expected) << '"' << text << '"';
        }
}

TEST(vgColors, ColorToTextIsTheStoredForm)
{
    EXPECT_EQ(vgColorToStr(0), "#00000000");
    EXPECT_EQ(vgColorToStr(0x80FFFFFF), "#80FFFFFF");
    // The eight digits hold the full value, so writing and reading back loses nothing.
    EXPECT_EQ(vgStrToColor(vgColorToStr(0x1234ABCD)), 0x1234ABCDu);
}

TEST(vgColors, NameTableIsTheSortedOpaqueKeywordList)
{
    std::set<std::string> names;
    // Empty, so that the first name passes the order check. The comparison is strict and therefore
    // rules out duplicates too.
    std::string previous;
    for (const TvgColorIdent& ident : ColorIdents) {
        const std::string name = ident.Name;
        EXPECT_LT(previous, name);
        previous = name;
        names.insert(name);
        // The shift leaves the alpha byte: each keyword has to be opaque.
        EXPECT_EQ(vgStrToColor(ident.Value) >> 24, 0xFFu) << name;
        // Values have to be spelled exactly as vgColorToStr writes them, in capitals and with
        // eight digits.
        EXPECT_EQ(vgColorToStr(vgStrToColor(ident.Value)), ident.Value);
        EXPECT_EQ(vgStrToColor(name), vgStrToColor(ident.Value)) << name;
    }
    EXPECT_EQ(names.size(), 147u);
    EXPECT_EQ(vgStrToColor("Green"), 0xFF008000u);
    EXPECT_EQ(vgStrToColor("Lime"), 0xFF00FF00u);
}

TEST(vgColors, PremultiplyAndBack)
{
    // Each channel becomes channel * alpha / 255, cut off: with alpha 128, 255 gives 128 (80) and
    // 128 gives 64 (40).
    EXPECT_EQ(vgPremultiplyAlpha(0x80FF8000), 0x80804000u);
    EXPECT_EQ(vgPremultiplyAlpha(0x00FFFFFF), 0u);
    EXPECT_EQ(vgPremultiplyAlpha(0xFF123456), 0xFF123456u);
    // Back again, 64 * 255 / 128 = 127.5 is cut to 7F where 80 went in.
    EXPECT_EQ(vgUnpremultiplyAlpha(0x80804000), 0x80FF7F00u);  // truncation loses a step
    // A channel above its alpha is not a premultiplied value; it saturates instead of wrapping.
    EXPECT_EQ(vgUnpremultiplyAlpha(0x10FF0000), 0x10FF0000u);
    // With alpha 0 there is nothing to divide by, so the whole value becomes 0.
    EXPECT_EQ(vgUnpremultiplyAlpha(0x00123456), 0u);
}

TEST(vgColors, ChannelMaths)
{
    // Alpha is the last argument but lands in the top byte.
    EXPECT_EQ(vgMakeColor(1, 2, 3, 4), 0x04010203u);
    EXPECT_EQ(vgSwapRedBlue(0x11223344), 0x11443322u);
    // 255 * 0.5 = 127.5 is cut to 7F. An opacity above 1 leaves the alpha as it is.
    EXPECT_EQ(vgApplyOpacity(0xFF102030, 0.5f), 0x7F102030u);
    EXPECT_EQ(vgApplyOpacity(0x80102030, 1.5f), 0x80102030u);
    // Each channel stops at FF: 80 + 80 and F0 + 20 would both overflow. Subtraction stays within
    // its byte, so 5 - 6 gives FF in blue and borrows nothing from green.
    EXPECT_EQ(vgAddColor(0x80F00101, 0x80200102), 0xFFFF0203u);
    EXPECT_EQ(vgSubtractColor(0x00000005, 0x00000006), 0x000000FFu);
    EXPECT_EQ(vgInterpolateColor(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);
    // Overshooting curves ask for t outside 0..1; channels stay at the ends instead of wrapping.
    EXPECT_EQ(vgInterpolateColor(0xFF000000, 0xFFFFFFFF, 1.2f), 0xFFFFFFFFu);
    EXPECT_EQ(vgInterpolateColor(0xFF808080, 0xFFFFFFFF, -0.3f), 0xFF808080u);
}

TEST(vgColors, HueSaturationLightness)
{
    // Here 127.5 is rounded up to 80, unlike the cut to 7F in the interpolation above.
    EXPECT_EQ(vgHSLtoRGB(0, 0, 0.5f), 0xFF808080u);
    EXPECT_EQ(vgHSLtoRGB(0, 1, 0.5f), 0xFFFF0000u);
    float h, s, l;
    vgRGBtoHSL(0xFF0000FF, h, s, l);
    // Hue is a fraction of the full circle: blue at 240 of 360 degrees is 2/3.
    EXPECT_FLOAT_EQ(h, 2.0f / 3);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(l, 0.5f);
    // No change must return the very same colour, so the way to HSL and back may not lose a step.
    for (uint32_t c : {0xFF336699u, 0xFFFFCC00u, 0xFF00FF00u, 0xFF0A0B0Cu})
        EXPECT_EQ(vgChangeHSL(c, 0, 0, 0), c);
    EXPECT_EQ(vgChangeHSL(0x40FF0000, 0, 0, 1), 0x40FFFFFFu);             // alpha carried over
    // 0 + 5 is held at hue 1, which is red again.
    EXPECT_EQ(vgChangeHSL(0xFFFF0000, 5, 0, 0), vgHSLtoRGB(1, 1, 0.5f));  // hue clamps, not wraps
}

TEST(vgTextForms, NumbersUseADotAndThreeDecimalsOnlyForFractions)
{
    // The unrounded value decides the form: 98.9999 is no whole number, so it gets three decimals
    // and prints as 99.000 after rounding. Negative zero loses its sign.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "1"},        {0.5f, "0.500"},      {-0.25f, "-0.250"}, {0.0001f, "0.000"}, {250.0f, "250"},
        {-9.25f, "-9.250"}, {98.9999f, "99.000"}, {-9, "-9"},         {0, "0"},           {-0.0f, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vgFloatToStr(c.value), c.text) << c.value;
}

TEST(vgTextForms, TextToNumber)
{
    const struct {
        const char* text;
        float value;
    } good[] = {
        {"1", 1}, {"-2.5", -2.5f}, {" 3e2 ", 300}, {"+4", 4}, {".5", 0.5f}, {"1e-1", 0.1f},
    };
    for (const auto& c : good)
        EXPECT_FLOAT_EQ(vgStrToFloat(c.text), c.value) << c.text;
    // The whole text has to be one finite number with a decimal point. 1e400 overflows and is
    // refused like text that is no number.
    for (const char* bad : {"", "abc", "1,5", "inf", "nan", "0x10", "1.5.5", "1e400", "- 1", "1 2"})
        EXPECT_THROW(vgStrToFloat(bad), EvgConvertError) << bad;
}

TEST(vgTextForms, PointsAndRectangles)
{
    EXPECT_EQ(vgRectToString(vgRect(2, 2, 23, 2)), "(2,2,23,2)");
    EXPECT_EQ(vgStringToRect("(2,2,23,2)"), vgRect(2, 2, 23, 2));
    EXPECT_EQ(vgPointToString({1, 0.5f}), "(1,0.500)");
    EXPECT_EQ(vgRectToString({0, -9, 0, 0}), "(0,-9,0,0)");
    // Blanks around the numbers and text after the closing parenthesis are accepted. If one number
    // fails, the whole point is zero: "(1,x)" does not give (1,0).
    const struct {
        const char* text;
        TvgPoint p;
    } points[] = {
        {"(1,x)", {}}, {"( 1 , 2 )", {1, 2}}, {"(266,265)", {266, 265}}, {"(3,4) trailing", {3, 4}}, {"(1)", {}},
        {"", {}},      {"\t(1,2)", {1, 2}},
    };
    for (const auto& c : points)
        EXPECT_EQ(vgStringToPoint(c.text), c.p) << c.text;
    EXPECT_EQ(vgStringToRect("1,2,3,4"), TvgRect{});  // the opening parenthesis is required
    EXPECT_EQ(vgStringToRect("(1,2,3)"), TvgRect{});
}
