// Reference pictures: each case draws a small scene and compares it with a PNG kept in
// tests/fixtures/vg_reference, so that a change in the look is seen. Run with
// JEK_UPDATE_REFERENCES=1 to write the pictures anew after an intended change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "CanvasSupport.h"
#include "vg_filter_pixbuf.h"

namespace {

// Three scene functions paint through a TvgCanvas, and one test runs them from a table, each on a
// fresh 128 x 80 bitmap cleared to opaque white. The fixture starts the drawing back-end before
// any canvas is requested. Within a scene, brush, stroke, font and matrix settings stay in force
// until changed, so the order of calls is part of the picture. The finished pixels then either
// become the reference or go through Matches, which tolerates small differences.
class CanvasReference : public CanvasFixture {};

// Recolours the first two points the brush's gradient already has and leaves their offsets alone,
// so the gradient must hold at least two points.
void Gradient(TvgBrush& brush, TvgGradientStyle style, uint32_t from, uint32_t to)
{
    brush.SetStyle(vgBrushGradient);
    brush.Gradient().SetStyle(style);
    brush.Gradient().Points().GetPoint(0)->IntColor = from;
    brush.Gradient().Points().GetPoint(1)->IntColor = to;
}

void Shapes(TvgCanvas& c)
{
    Gradient(c.Fill(), vgLinearGradient, 0xFFE8F0FF, 0xFF6080C0);
    c.FillRect({4, 4, 76, 36}, 6, 6, AllCorners, 1);
    c.Stroke().SetSolidColor(0xFF203050);
    c.StrokeThickness = 1;
    // The half-pixel inset makes the 1-wide stroke cover whole pixels: centred on 4.5, the left
    // edge spans x 4 to 5.
    c.DrawRect({4.5f, 4.5f, 75.5f, 35.5f}, 6, 6, AllCorners, 1);
    Gradient(c.Fill(), vgRadialGradient, 0xFF208020, 0xFFC0FFC0);
    c.FillEllipse({82, 4, 124, 36}, 1);
    c.Stroke().SetSolidColor(0xFFC02020);
    c.StrokeThickness = 2;
    c.StrokeCap = vgCapRound;
    c.SetStrokeDash(vgDashDot);
    c.DrawLine({6, 44}, {122, 44}, 1);
    c.SetStrokeDash(vgDashSolid);
    c.StrokeJoin = vgJoinRound;
    c.DrawPolygon({{8, 74}, {30, 52}, {52, 74}, ClosePolygon}, 0.7f);
    // The fill still has the radial gradient style from the ellipse, so it goes back to solid
    // before the colour is set.
    c.Fill().SetStyle(vgBrushSolid);
    c.Fill().SetSolidColor(0xFFF0A000);
    c.FillRect({60, 52, 120, 76}, 8, 8, vgCornerBit(vgCornerTopLeft) | vgCornerBit(vgCornerBottomRight), 1,
               vgCornerBevel);
    c.FillArc({100, 64}, {10, 10}, 0, 270, 0.5f);
}

void Text(TvgCanvas& c)
{
    c.Fill().SetSolidColor(0xFF000000);
    c.FillText({4, 2, 124, 20}, {}, "Module 12: Ag", false, 1, vgTextAlignNear, vgTextAlignCenter);
    c.Font().SetStyle(vgFontBold);
    c.Fill().SetSolidColor(0xFF1040A0);
    c.FillText({4, 20, 124, 38}, {}, "Interface", false, 1, vgTextAlignCenter, vgTextAlignCenter);
    c.Font().SetStyle(vgFontRegular);
    c.Font().SetSize(9);
    c.Fill().SetSolidColor(0xFF404040);
    c.FillText({4, 40, 124, 78}, {}, "Words wrap inside a narrow box of text", true, 1, vgTextAlignFar,
               vgTextAlignNear);
}

void Bitmaps(TvgCanvas& c)
{
    TvgBitmap checker(4, 4);
    // Odd x + y gives blue, even gives cream: (0,0) is cream, (1,0) blue.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            checker.StartLine()[y * 4 + x] = (x + y) % 2 ? 0xFF2050A0 : 0xFFF0E0C0;
    checker.NeedUpdate = true;
    c.DrawBitmap(checker, {0, 0, 4, 4}, {4, 4, 36, 36}, 1, true);
    c.DrawBitmap(checker, {0, 0, 4, 4}, {44, 4, 76, 36}, 1, false);
    // Takes only the middle 2 x 2 cells and stretches them unequally, 20 times across and 16 times
    // down.
    c.DrawBitmap(checker, {1, 1, 3, 3}, {84, 4, 124, 36}, 0.5f, true);
    c.Fill().SetStyle(vgBrushBitmap);
    c.Fill().Bitmap().SetBitmap(&checker);
    c.Fill().Bitmap().SetWrapMode(vgWrapTile);
    c.FillEllipse({4, 42, 60, 78}, 1);
    TvgMatrix turn = vgCreateRotationMatrix(vgDegToRad(20));
    // The translation is written into the finished rotation, so the square's local origin lands at
    // (90, 44).
    turn.m31 = 90;
    turn.m32 = 44;
    c.SetMatrix(turn);
    c.Fill().SetStyle(vgBrushSolid);
    c.Fill().SetSolidColor(0xFF803080);
    c.FillRect({0, 0, 24, 24}, 4, 4, AllCorners, 1);
}

TEST_F(CanvasReference, PicturesLookAsBefore)
{
    struct Case {
        const char* name;
        std::function<void(TvgCanvas&)> draw;
    } cases[] = {{"shapes", Shapes}, {"text", Text}, {"bitmaps", Bitmaps}};
    const std::filesystem::path dir = std::filesystem::path(JEK_FIXTURES) / "vg_reference";
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    for (const Case& k : cases) {
        TvgBitmap picture(128, 80);
        TvgCanvas& c = CanvasOf(picture);
        c.Clear(0xFFFFFFFF);
        k.draw(c);
        const std::string file = (dir / (std::string(k.name) + ".png")).string();
        // Only the first character counts: unset or "0" compares, "1" rewrites.
        if (update && *update == '1') {
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(file, picture, "")) << file;
            continue;
        }
        TvgBitmap expected;
        ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(file, 0, expected)) << file;
        // For 10240 pixels, Matches lets 102 differ by more than 8.
        EXPECT_TRUE(Matches(picture, expected)) << k.name;
        if (HasFailure())  // kept beside the test files for a look
            TvgFilterPixbuf().SaveToFile((TempDir() / (std::string(k.name) + "-actual.png")).string(), picture, "");
    }
}

}  // namespace
