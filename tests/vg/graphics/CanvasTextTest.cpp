// Text of the Cairo canvas: fonts, drawing, measuring, outlines and private fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "CanvasSupport.h"
#include "vg_canvas_cairo.h"
#include "vg_text_pango.h"

namespace {

class CanvasText : public CanvasFixture {};

// The bounds of every pixel with ink; empty (Left > Right) when there is none.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int maxAlpha = 0;
};
Ink InkOf(const TvgBitmap& b)
{
    Ink ink;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (const int a = Alpha(b.GetPixels(x, y)); a > 0) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
                ink.maxAlpha = std::max(ink.maxAlpha, a);
            }
    return ink;
}

TvgCanvasCairo& CairoOf(TvgBitmap& b)
{
    return dynamic_cast<TvgCanvasCairo&>(*b.GetCanvas());
}

TEST_F(CanvasText, TahomaIsFoundNotSubstituted)
{
    // The pages are laid out for Tahoma: a silent stand-in would change every measure.
    for (const char* family : vgRequiredFontFamilies) {
        EXPECT_TRUE(vgInstalledFamilyStyles(family).Found) << family;
        EXPECT_EQ(vgMatchedFamily(family), family);
    }
    TvgBitmap b(4, 4);
    CairoOf(b).Font().SetSize(12);  // any change resolves the family again
    EXPECT_EQ(CairoOf(b).ResolvedFamily(), "Tahoma");
}

TEST_F(CanvasText, UnknownFamilyFallsBackToSans)
{
    TvgBitmap b(120, 30);
    TvgCanvasCairo& c = CairoOf(b);
    c.Font().SetFamily("No Such Family At All");
    EXPECT_EQ(c.ResolvedFamily(), "sans-serif");
    c.Fill().SetSolidColor(0xFF000000);
    c.FillText({0, 0, 120, 30}, {}, "Hello", false, 1, vgTextAlignNear);
    EXPECT_GE(InkOf(b).right, 0);
}

TEST_F(CanvasText, InkStaysInsideTheMeasuredRectangle)
{
    struct Case {
        TvgTextAlign h, v;
        bool wrap;
        const char* text;
    } cases[] = {
        {vgTextAlignNear, vgTextAlignNear, false, "Module 12 (Ag)"},
        {vgTextAlignCenter, vgTextAlignCenter, false, "Quality jpg"},
        {vgTextAlignFar, vgTextAlignFar, false, "Wy"},
        {vgTextAlignNear, vgTextAlignNear, true, "several words that wrap over lines"},
    };
    for (const Case& k : cases) {
        TvgBitmap b(200, 100);
        TvgCanvas& c = CanvasOf(b);
        c.Fill().SetSolidColor(0xFF000000);
        // Without word wrap a measure has no width limit, so the text is drawn that way too.
        const TvgRect box{10, 10, k.wrap ? 120.0f : 10.0f, 90};
        c.FillText(box, box, k.text, k.wrap, 1, k.h, k.v);
        TvgRect measured = box;
        c.MeasureText(measured, box, k.text, k.wrap, k.h, k.v);
        const Ink ink = InkOf(b);
        ASSERT_GE(ink.right, 0) << k.text;
        EXPECT_GE(ink.left, measured.Left - 1) << k.text;
        EXPECT_LE(ink.right, measured.Right + 1) << k.text;
        EXPECT_GE(ink.top, measured.Top - 1) << k.text;
        EXPECT_LE(ink.bottom, measured.Bottom + 1) << k.text;
        if (k.wrap) {
            EXPECT_GT(measured.Bottom - measured.Top, 2 * c.TextHeight("A") - 1) << "wraps";
        }
    }
}

TEST_F(CanvasText, MeasureKeepsTheAlignment)
{
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    TvgRect r{10, 10, 200, 30};
    c.MeasureText(r, r, "Interface", false, vgTextAlignNear, vgTextAlignCenter);
    EXPECT_NEAR(r.Left, 10, 1);
    EXPECT_NEAR((r.Top + r.Bottom) / 2, 20, 0.5);
    EXPECT_NEAR(r.Bottom - r.Top, c.TextHeight("Interface"), 0.01);
    EXPECT_GT(r.Right - r.Left, 30);

    // Without word wrap the width is unbounded: centring centres on the left edge.
    TvgRect centred{100, 0, 110, 20};
    c.MeasureText(centred, centred, "Interface", false, vgTextAlignCenter, vgTextAlignNear);
    EXPECT_NEAR((centred.Left + centred.Right) / 2, 100, 0.5);
}

TEST_F(CanvasText, TrailingSpacesWidenTheMeasure)
{
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    EXPECT_GT(c.TextWidth("Set   "), c.TextWidth("Set") + 5);
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_EQ(c.TextHeight(""), 0);
}

TEST_F(CanvasText, EmHeightIsTheFontSizeInWorldUnits)
{
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    c.Font().SetSize(11);
    const float h11 = c.TextHeight("Hg"), w11 = c.TextWidth("Interface module");
    EXPECT_GT(h11, 11);
    EXPECT_LT(h11, 11 * 1.5);
    c.Font().SetSize(22);
    EXPECT_NEAR(c.TextWidth("Interface module") / w11, 2, 0.15);
    // A scale in the matrix does not change world measures beyond what grid fitting moves.
    const float h22 = c.TextHeight("Hg");
    TvgMatrix m = IdentityMatrix;
    m.m11 = m.m22 = 1.5f;
    c.SetMatrix(m);
    EXPECT_NEAR(c.TextHeight("Hg"), h22, 1.5);
}

// The controls' text (Tahoma 11, grid-fitted) is antialiased like the pages' text: no 1-bit
// bitmap strikes of the font, and every letter one whole pixel step after the last.
TEST_F(CanvasText, ControlTextIsAntialiasedAndEvenlySpaced)
{
    TvgBitmap b(160, 24);
    TvgCanvas& c = CanvasOf(b);
    ASSERT_TRUE(c.Font().ClearType());
    c.Fill().SetSolidColor(0xFFFFFFFF);
    c.FillRect({0, 0, 160, 24}, 0, 0, AllCorners, 1);
    c.Fill().SetSolidColor(0xFF000000);
    c.FillText({4, 2, 156, 22}, {}, "Network 1", false, 1, vgTextAlignNear);
    std::set<uint32_t> colours;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            colours.insert(b.GetPixels(x, y));
    EXPECT_GT(colours.size(), 8u) << "text drawn as 1-bit glyphs";

    // Eight equal letters: the ink of each column repeats with the letters' advance exactly.
    c.Fill().SetSolidColor(0xFFFFFFFF);
    c.FillRect({0, 0, 160, 24}, 0, 0, AllCorners, 1);
    c.Fill().SetSolidColor(0xFF000000);
    c.FillText({4, 2, 156, 22}, {}, "nnnnnnnn", false, 1, vgTextAlignNear);
    std::vector<int> column(size_t(b.Width()), 0);
    for (int x = 0; x < b.Width(); ++x)
        for (int y = 0; y < b.Height(); ++y)
            column[size_t(x)] += 255 - int(b.GetPixels(x, y) & 0xFF);
    const int advance = int(std::lround(c.TextWidth("nnnnnnnn") / 8));
    ASSERT_GT(advance, 3);
    int uneven = 0;
    for (int x = 4 + advance; x < 4 + 7 * advance; ++x)
        uneven += column[size_t(x)] != column[size_t(x + advance)];
    EXPECT_EQ(uneven, 0) << "advance " << advance;

    // Bold stays bold when drawn from outlines.
    const auto inkOf = [&](TvgFontStyle Style) {
        c.Font().SetStyle(Style);
        c.Fill().SetSolidColor(0xFFFFFFFF);
        c.FillRect({0, 0, 160, 24}, 0, 0, AllCorners, 1);
        c.Fill().SetSolidColor(0xFF000000);
        c.FillText({4, 2, 156, 22}, {}, "Firmware 2.4", false, 1, vgTextAlignNear);
        long ink = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                ink += 255 - int(b.GetPixels(x, y) & 0xFF);
        return ink;
    };
    const long regular = inkOf(vgFontRegular), bold = inkOf(vgFontBold);
    EXPECT_GT(double(bold), 1.3 * double(regular)) << regular << " " << bold;
}

// The canvas keeps the layouts of texts it drew for when they are drawn again. Whatever changed
// in between (the text, the font, the box a wrapped text fills, the alignment, the matrix) shows
// as on a canvas that draws the text for the first time.
TEST_F(CanvasText, ATextDrawnAgainShowsWhatChangedSince)
{
    struct Setting {
        std::string text = "several words that wrap";
        float size = 12;
        TvgFontStyle style = vgFontRegular;
        bool wrap = true;
        float right = 110;
        TvgTextAlign align = vgTextAlignNear;
        float scale = 1;
    };
    auto draw = [](TvgBitmap& b, const Setting& s) {
        TvgCanvas& c = CanvasOf(b);
        b.Clear(0);
        TvgMatrix m = IdentityMatrix;
        m.m11 = m.m22 = s.scale;
        c.SetMatrix(m);
        c.Font().SetSize(s.size);
        c.Font().SetStyle(s.style);
        c.Fill().SetSolidColor(0xFF000000);
        const TvgRect box{4, 4, s.right, 76};
        c.FillText(box, box, s.text, s.wrap, 1, s.align, vgTextAlignNear);
        TvgRect measured = box;
        c.MeasureText(measured, box, s.text, s.wrap, s.align, vgTextAlignNear);
        std::vector<uint32_t> px;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                px.push_back(b.GetPixels(x, y));
        return std::make_pair(px, measured);
    };
    struct Case {
        const char* what;
        void (*change)(Setting&);
    } cases[] = {
        {"text", [](Setting& s) { s.text = "other words, wrapped too"; }},
        {"size", [](Setting& s) { s.size = 15; }},
        {"bold", [](Setting& s) { s.style = vgFontBold; }},
        {"underline", [](Setting& s) { s.style = vgFontUnderline; }},
        {"wrap width", [](Setting& s) { s.right = 70; }},
        {"no wrap", [](Setting& s) { s.wrap = false; }},
        {"alignment", [](Setting& s) { s.align = vgTextAlignFar; }},
        {"scale", [](Setting& s) { s.scale = 1.5f; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Setting before, after;
        k.change(after);
        TvgBitmap reused(160, 80), fresh(160, 80);
        const auto first = draw(reused, before);
        const auto changed = draw(reused, after);
        const auto expected = draw(fresh, after);
        EXPECT_NE(first.first, expected.first);
        EXPECT_EQ(changed.first, expected.first);
        EXPECT_EQ(changed.second, expected.second);
        // And back: the first text is drawn as it was.
        EXPECT_EQ(draw(reused, before).first, first.first);
    }
}

// A row of the table below: drawn directly (without a layout) and through the layout, it must look,
// measure and outline the same.
struct LineCase {
    const char* what;
    std::string text;
    bool direct;  // drawn without a layout
    TvgTextAlign align = vgTextAlignNear;
    float width = 230;  // of the box
    TvgFontStyle style = vgFontRegular;
    float scale = 1;
    const char* family = "Tahoma";
};

template <size_t N>
void ExpectDirectAsLayout(const LineCase (&cases)[N], const std::filesystem::path& sheetFile)
{
    using Case = LineCase;
    constexpr int kW = 240, kH = 40;
    TvgBitmap sheet(2 * kW, kH * int(N));
    sheet.Clear(0xFFFFFFFF);
    auto draw = [&](TvgBitmap& b, const Case& k, bool direct, TvgRect& measured, TvgPathData& outline) {
        TvgCanvasCairo& c = CairoOf(b);
        c.SetDirectShaping(direct);
        c.Font().SetFamily(k.family);
        c.Font().SetSize(13);
        c.Font().SetStyle(k.style);
        c.Fill().SetSolidColor(0xFF202020);
        const TvgRect box{(kW / k.scale - k.width) / 2, 4, (kW / k.scale + k.width) / 2, kH / k.scale - 4};
        // The same text drawn before under another matrix: nothing kept from then may show.
        TvgMatrix m = IdentityMatrix;
        m.m11 = m.m22 = 1.61f;
        c.SetMatrix(m);
        c.FillText(box, box, k.text, false, 1, k.align);
        b.Clear(0xFFFFFFFF);
        m.m11 = m.m22 = k.scale;
        c.SetMatrix(m);
        c.FillText(box, box, k.text, false, 1, k.align);
        const bool drewDirectly = c.LastTextShapedDirectly();
        measured = box;
        c.MeasureText(measured, box, k.text, false, k.align, vgTextAlignCenter);
        // Outlines (also what brushes other than a colour fill) come the same way.
        outline.Clear();
        c.TextToPath(outline, box, k.text, false, k.align, vgTextAlignCenter);
        return drewDirectly;
    };
    for (size_t i = 0; i < N; ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        TvgBitmap direct(kW, kH), layout(kW, kH);
        TvgRect directBox, layoutBox;
        TvgPathData directOutline, layoutOutline;
        const bool wentDirect = draw(direct, k, true, directBox, directOutline);
        draw(layout, k, false, layoutBox, layoutOutline);
        if (!k.text.empty()) {
            EXPECT_EQ(wentDirect, k.direct);
        }
        EXPECT_EQ(directBox, layoutBox);
        ASSERT_EQ(directOutline.PathData.size(), layoutOutline.PathData.size());
        for (size_t p = 0; p < directOutline.PathData.size(); ++p) {
            EXPECT_EQ(directOutline.PathData[p].Kind, layoutOutline.PathData[p].Kind) << p;
            const TvgPoint d = directOutline.PathData[p].Point, l = layoutOutline.PathData[p].Point;
            EXPECT_TRUE(d == l) << p << ": " << d.X << "," << d.Y << " against " << l.X << "," << l.Y;
        }
        if (k.style == vgFontRegular) {
            EXPECT_EQ(directOutline.PathData.empty(), k.text.find_first_not_of(' ') == std::string::npos);
        }
        int worst = 0, inked = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                worst = std::max(worst, ChannelDistance(direct.GetPixels(x, y), layout.GetPixels(x, y)));
                inked += direct.GetPixels(x, y) != 0xFFFFFFFF;
                sheet.GetScanline(int(i) * kH + y)[x] = direct.GetPixels(x, y);
                sheet.GetScanline(int(i) * kH + y)[kW + x] = layout.GetPixels(x, y);
            }
        EXPECT_EQ(worst, 0);
        EXPECT_EQ(inked > 0, k.text.find_first_not_of(' ') != std::string::npos) << inked;
    }
    sheet.SaveToFile(sheetFile.string());
}

// A plain line of text is shaped and drawn without a full layout; it must look exactly as the
// layout draws it, and whatever the shortcut cannot draw exactly goes through the layout.
TEST_F(CanvasText, PlainLinesDrawAsTheLayoutDrawsThem)
{
    const LineCase cases[] = {
        {"ascii", "Module 100042 (Ag) jpg", true},
        {"digits and signs", "100042 / -7.5% [#3]", true},
        {"accents", "Entrée réglée, crème brûlée", true},
        {"cyrillic", "Модуль питания 12", true},
        {"greek", "Ισχύς ρεύματος αβγ", true},
        {"mixed scripts", "Ток I = 5 A, ρ ≈ 0.9, café", true},
        {"spaces only", "     ", true},
        {"leading and trailing spaces", "  Bus 3  ", true},
        {"serif fallback", "Zone ∑ ∫ ≤", true, vgTextAlignNear, 230, vgFontRegular, 1, "DejaVu Serif"},
        {"wider than the box, near", "A row far wider than its little box", true, vgTextAlignNear, 60},
        {"wider than the box, centre", "A row far wider than its little box", true, vgTextAlignCenter, 60},
        {"wider than the box, far", "A row far wider than its little box", true, vgTextAlignFar, 60},
        {"centred", "Centre", true, vgTextAlignCenter},
        {"far", "Right", true, vgTextAlignFar},
        {"bold", "Bold row 7", true, vgTextAlignNear, 230, vgFontBold},
        {"scaled", "Scaled row 8", true, vgTextAlignCenter, 230, vgFontRegular, 1.37f},
        {"scaled bold", "Scaled bold", true, vgTextAlignFar, 100, vgFontBold, 2},
        {"underline", "Underlined row", false, vgTextAlignNear, 230, vgFontUnderline},
        {"strikeout", "Struck row", false, vgTextAlignCenter, 230, vgFontStrikeout},
        {"right to left", "שלום עולם", false, vgTextAlignNear},
        {"right to left, far", "مرحبا 12", false, vgTextAlignFar},
        {"mixed directions", "Module שלום 5", false},
        {"missing glyph", "Zone \xF0\x9F\x82\xA1 \xEE\x80\x80", false},
        {"CJK without a CJK font", "模块 12", false},
        {"newline", "Two\nlines", false},
        {"tab", "Col\tumn", false},
        {"line separator",
         "Line\xE2\x80\xA8"
         "break",
         false},
        {"invalid UTF-8", "Bad \xC3\x28 byte", false},
        {"empty", "", false},
    };
    ExpectDirectAsLayout(cases, TempDir() / "plain-lines-direct-and-layout.png");
}

// On a machine with a CJK font, CJK rows are drawn through it as a fallback of the asked family: both
// ways of drawing a line must then give the outline the pixels show. The font is added to this process
// only (a suite of its own runs in a process of its own).
class CanvasTextCjkFont : public CanvasText {};

TEST_F(CanvasTextCjkFont, LinesThroughAFallbackFontDrawAndOutlineAsTheLayout)
{
    const char* file = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no CJK font on this machine: " << file;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    static TvgPrivateFonts fonts;  // lives as long as the process's font configuration holds it
    ASSERT_TRUE(fonts.Add(data));
    const LineCase cases[] = {
        {"CJK", "模块 12", true},
        {"CJK and Latin", "Modulo 模块 Bus 3 总线", true, vgTextAlignCenter},
        {"CJK, bold", "电流 5 A", true, vgTextAlignFar, 230, vgFontBold},
        {"CJK, scaled", "模块 12", true, vgTextAlignCenter, 230, vgFontRegular, 1.37f},
        {"CJK, then Latin", "总线 Bus 3", true},
        {"kana", "モジュール 12", true},
    };
    ExpectDirectAsLayout(cases, TempDir() / "cjk-lines-direct-and-layout.png");
}

TEST_F(CanvasText, FullOpacityTextIsDrawnAtNinetyNinePercent)
{
    struct Case {
        float opacity;
        int maxAlpha;
    } cases[] = {{1, 0xFC}, {0.5f, 0x7F}};
    for (const Case& k : cases) {
        TvgBitmap b(80, 30);
        TvgCanvas& c = CanvasOf(b);
        c.Fill().SetSolidColor(0xFF000000);
        c.Font().SetSize(20);
        c.FillText({0, 0, 80, 30}, {}, "WMW", false, k.opacity, vgTextAlignNear);
        EXPECT_NEAR(InkOf(b).maxAlpha, k.maxAlpha, 1) << k.opacity;
    }
}

TEST_F(CanvasText, EmptyTextOrNoBrushDrawsNothing)
{
    TvgBitmap b(40, 20);
    TvgCanvas& c = CanvasOf(b);
    c.FillText({0, 0, 40, 20}, {}, "", false, 1, vgTextAlignNear);
    c.Fill().SetStyle(vgBrushNone);
    c.FillText({0, 0, 40, 20}, {}, "Text", false, 1, vgTextAlignNear);
    EXPECT_LT(InkOf(b).right, 0);
    TvgRect r{5, 5, 40, 20};
    c.MeasureText(r, r, "", false, vgTextAlignNear, vgTextAlignNear);
    EXPECT_EQ(r, (TvgRect{5, 5, 5, 20}));  // only the width limit goes
}

TEST_F(CanvasText, GradientTextFillsTheGlyphs)
{
    TvgBitmap b(100, 40);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetStyle(vgBrushGradient);
    c.Font().SetSize(30);
    c.FillText({0, 0, 100, 40}, {}, "MM", false, 1, vgTextAlignNear);
    EXPECT_GT(InkOf(b).maxAlpha, 200);
}

TEST_F(CanvasText, WindowCanvasWithoutBufferMeasures)
{
    auto c = DefaultCanvasClass->Create(0, 0);
    EXPECT_GT(c->TextWidth("Interface"), 20);
    EXPECT_EQ(c->BufferBits(), nullptr);
}

TEST_F(CanvasText, TextToPathGivesCleanOutlines)
{
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    c.Font().SetSize(40);
    TvgPathData path;
    ASSERT_TRUE(c.TextToPath(path, {0, 0, 100, 60}, "O", false, vgTextAlignNear, vgTextAlignNear));
    ASSERT_FALSE(path.PathData.empty());
    EXPECT_EQ(path.PathData.front().Kind, vgPathPointMoveTo);
    int closes = 0;
    for (size_t i = 0; i < path.PathData.size(); ++i) {
        const TvgPathPoint& p = path.PathData[i];
        closes += p.Kind == vgPathPointClose;
        if (p.Kind == vgPathPointLineTo && i > 0 && path.PathData[i - 1].Kind != vgPathPointClose) {
            EXPECT_FALSE(p.Point == path.PathData[i - 1].Point) << "zero-length line at " << i;
        }
    }
    EXPECT_EQ(closes, 2);  // the outer and the inner ring of the letter
    const TvgRect bounds = path.GetBounds();
    EXPECT_GT(bounds.Bottom - bounds.Top, 20);
    EXPECT_LT(bounds.Bottom, 60);

    // Nothing for an empty text, nor for a style the family lacks: the path stays.
    EXPECT_FALSE(c.TextToPath(path, {0, 0, 100, 60}, "", false, vgTextAlignNear, vgTextAlignNear));
    c.Font().SetStyle(vgFontItalic);  // Tahoma has no italic face
    EXPECT_FALSE(c.TextToPath(path, {0, 0, 100, 60}, "O", false, vgTextAlignNear, vgTextAlignNear));
    EXPECT_EQ(path.PathData.front().Kind, vgPathPointMoveTo);
}

TEST_F(CanvasText, MissingStyleDrawsWithAStyleTheFamilyHas)
{
    TvgBitmap b(80, 30);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(0xFF000000);
    c.Font().SetStyle(vgFontBoldItalic);
    c.FillText({0, 0, 80, 30}, {}, "Text", false, 1, vgTextAlignNear);
    EXPECT_GE(InkOf(b).right, 0);
}

TEST_F(CanvasText, PrivateFontIsUsedByItsCanvasOnly)
{
    // A font that is on disk but not among the installed ones.
    const std::filesystem::path file = "/usr/share/wine/fonts/marlett.ttf";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no font file to load";
    ASSERT_FALSE(vgInstalledFamilyStyles("Marlett").Found);
    TvgBitmap b(60, 40);
    TvgCanvasCairo& c = CairoOf(b);
    TFileStream stream(file.string(), TFileStream::fmOpenRead);
    ASSERT_TRUE(c.LoadFontFromStream(stream));
    EXPECT_EQ(c.ResolvedFamily(), "Tahoma");  // the family in use stays until the font changes
    c.Font().SetFamily("Marlett");
    EXPECT_EQ(c.ResolvedFamily(), "Marlett");
    c.Fill().SetSolidColor(0xFF000000);
    c.Font().SetSize(30);
    const float marlett = c.TextWidth("a");
    c.FillText({0, 0, 60, 40}, {}, "a", false, 1, vgTextAlignNear);
    EXPECT_GE(InkOf(b).right, 0);

    TvgBitmap other(4, 4);
    CairoOf(other).Font().SetFamily("Marlett");
    EXPECT_EQ(CairoOf(other).ResolvedFamily(), "sans-serif");
    CairoOf(other).Font().SetSize(30);
    EXPECT_NE(CairoOf(other).TextWidth("a"), marlett);

    // The stream is read from its position for its whole size: not at its start, it fails.
    TMemoryStream bytes(TBytes{1, 2, 3, 4});
    bytes.SetPosition(2);
    EXPECT_THROW(c.LoadFontFromStream(bytes), EReadError);
    bytes.SetPosition(0);
    EXPECT_FALSE(c.LoadFontFromStream(bytes));  // not a font
}

// Setting the font a canvas has again changes nothing, unless the fonts to choose from changed
// since: a family loaded meanwhile is then taken.
TEST_F(CanvasText, TheSameFontSetAgainTakesAFamilyLoadedSince)
{
    const std::filesystem::path file = "/usr/share/wine/fonts/marlett.ttf";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no font file to load";
    TvgBitmap b(60, 40);
    TvgCanvasCairo& c = CairoOf(b);
    TvgFont font;
    font.SetFamily("Marlett");
    font.SetSize(30);
    c.Font().Assign(font);
    EXPECT_EQ(c.ResolvedFamily(), "sans-serif");
    const float before = c.TextWidth("a");
    c.Font().Assign(font);
    EXPECT_EQ(c.TextWidth("a"), before);
    TFileStream stream(file.string(), TFileStream::fmOpenRead);
    ASSERT_TRUE(c.LoadFontFromStream(stream));
    c.Font().Assign(font);
    EXPECT_EQ(c.ResolvedFamily(), "Marlett");
    EXPECT_NE(c.TextWidth("a"), before);
}

}  // namespace
