// The Cairo canvas drawing into off-screen bitmaps, probed pixel by pixel.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <numeric>

#include "CanvasSupport.h"
#include "vg_canvas_cairo.h"

namespace {

class CanvasCairo : public CanvasFixture {};

// Both are fully opaque, so their premultiplied form is the same number and pixels can be compared
// with them directly.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Replaces whatever points the brush held with the given stops, in the given order. The direction
// is left to the caller, who sets the stop position for a linear gradient.
void SetGradient(TvgBrush& brush, TvgGradientStyle style, std::initializer_list<std::pair<float, uint32_t>> stops)
{
    brush.SetStyle(vgBrushGradient);
    TvgGradient& g = brush.Gradient();
    g.SetStyle(style);
    g.Points().Clear();
    for (auto [offset, color] : stops) {
        auto* p = static_cast<TvgGradientPoint*>(g.Points().Add());
        p->Offset = offset;
        p->IntColor = color;
    }
}

// Keeps the rectangles of each Present call and ignores the pixels, so a test can check what a
// flush asks for without a window.
struct RecordingPresenter : IvgBufferPresenter {
    struct Call {
        int srcX, srcY, w, h, dstX, dstY;
    };
    std::vector<Call> calls;
    void Present(const uint32_t*, int, int sx, int sy, int w, int h, int dx, int dy) override
    {
        calls.push_back({sx, sy, w, h, dx, dy});
    }
};

TEST_F(CanvasCairo, IsTheDefaultCanvasClass)
{
    ASSERT_NE(DefaultCanvasClass, nullptr);
    TvgBitmap b(4, 4);
    auto* canvas = dynamic_cast<TvgCanvasCairo*>(b.GetCanvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Matrix(), IdentityMatrix);
    EXPECT_EQ(canvas->Width(), 4);
    // Row 3 of a bitmap 4 wide starts 3 * 4 = 12 cells in. Row 4 is one past the last and gives
    // null.
    EXPECT_EQ(DefaultCanvasClass->GetBitmapScanline(b, 3), b.StartLine() + 12);
    EXPECT_EQ(DefaultCanvasClass->GetBitmapScanline(b, 4), nullptr);
}

TEST_F(CanvasCairo, SolidFillsAreExactAtIntegerEdges)
{
    TvgBitmap b(12, 12);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(kRed);
    // The right and bottom edges are exclusive: 2 to 8 covers pixels 2 to 7, so (7, 7) is painted
    // and (8, 8) is not.
    c.FillRect({2, 2, 8, 8}, 0, 0, AllCorners, 1);
    for (auto [x, y] : {std::pair{2, 2}, {7, 7}, {2, 7}, {5, 3}})
        EXPECT_EQ(b.GetPixels(x, y), kRed) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 2}, {8, 8}, {2, 1}, {8, 5}})
        EXPECT_EQ(b.GetPixels(x, y), 0u) << x << "," << y;
}

TEST_F(CanvasCairo, OpacityScalesTheAlpha)
{
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(0xFF00FF00);
    c.FillRect({0, 0, 4, 4}, 0, 0, AllCorners, 0.5f);
    // Half of 255 is 127.5, so rounding either way is accepted.
    const int a = Alpha(b.GetPixels(1, 1));
    EXPECT_TRUE(a == 127 || a == 128) << a;
    EXPECT_EQ(Green(b.GetPixels(1, 1)), a);  // premultiplied

    // A brush of style none draws nothing.
    TvgBitmap n(4, 4);
    CanvasOf(n).Fill().SetStyle(vgBrushNone);
    CanvasOf(n).FillRect({0, 0, 4, 4}, 0, 0, AllCorners, 1);
    CanvasOf(n).Stroke().SetStyle(vgBrushNone);
    CanvasOf(n).DrawLine({0, 0}, {4, 4}, 1);
    EXPECT_EQ(n.GetPixels(1, 1), 0u);
}

TEST_F(CanvasCairo, LinearGradientRunsOverTheTrueRectangle)
{
    // The rectangle does not start at 0: the gradient starts where it does.
    TvgBitmap b(140, 4);
    TvgCanvas& c = CanvasOf(b);
    SetGradient(c.Fill(), vgLinearGradient, {{0, 0xFF000000}, {1, 0xFFFFFFFF}});
    // The stop position counts in units of the rectangle, so (1, 0) runs the gradient straight
    // from its left to its right edge.
    c.Fill().Gradient().StopPosition().SetPoint({1, 0});
    c.FillRect({20, 0, 120, 4}, 0, 0, AllCorners, 1);
    int previous = -1;
    for (int x = 20; x < 120; ++x) {
        const int r = Red(b.GetPixels(x, 1));
        EXPECT_GE(r, previous) << x;
        previous = r;
    }
    // Column 20 must be nearly black. A gradient of the same length laid from 0 would already read
    // about 52 there.
    EXPECT_LE(Red(b.GetPixels(20, 1)), 3);
    EXPECT_GE(Red(b.GetPixels(119, 1)), 252);
    EXPECT_NEAR((Red(b.GetPixels(69, 1)) + Red(b.GetPixels(70, 1))) / 2.0, 128, 2);
}

TEST_F(CanvasCairo, GradientStopsRepeatTheEndColours)
{
    // Red at 0.2 and blue at 0.8: plain red before 0.2 and plain blue after 0.8, and any number
    // of stops is taken.
    TvgBitmap b(100, 2);
    TvgCanvas& c = CanvasOf(b);
    SetGradient(c.Fill(), vgLinearGradient, {{0.2f, kRed}, {0.8f, kBlue}});
    c.Fill().Gradient().StopPosition().SetPoint({1, 0});
    c.FillRect({0, 0, 100, 2}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 0), kRed);
    EXPECT_EQ(b.GetPixels(95, 0), kBlue);

    std::initializer_list<std::pair<float, uint32_t>> none{};
    SetGradient(c.Fill(), vgLinearGradient, none);
    // 201 points for 100 columns puts about two colour changes in each column. The mixed colour is
    // not worth predicting, so the check is only that the fill is opaque.
    for (int i = 0; i <= 200; ++i) {
        auto* p = static_cast<TvgGradientPoint*>(c.Fill().Gradient().Points().Add());
        p->Offset = i / 200.0f;
        p->IntColor = i % 2 ? kRed : kBlue;
    }
    c.FillRect({0, 0, 100, 2}, 0, 0, AllCorners, 1);
    EXPECT_EQ(Alpha(b.GetPixels(50, 0)), 255);

    // One point makes no gradient: the brush's solid colour fills.
    SetGradient(c.Fill(), vgLinearGradient, {{0.5f, kRed}});
    c.Fill().SetSolidColor(0xFF00FF00);
    c.FillRect({0, 0, 100, 2}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 0), 0xFF00FF00u);
    EXPECT_EQ(b.GetPixels(95, 0), 0xFF00FF00u);
}

TEST_F(CanvasCairo, RadialGradientHasItsFirstColourAtTheRim)
{
    TvgBitmap b(60, 60);
    TvgCanvas& c = CanvasOf(b);
    SetGradient(c.Fill(), vgRadialGradient, {{0, kRed}, {1, kBlue}});
    // A radial brush paints just the ellipse inside the rectangle, here with centre (30, 30) and
    // radius 20. The pixel at (11, 11) is about 26 from the centre, so it stays empty although the
    // rectangle covers it.
    c.FillRect({10, 10, 50, 50}, 0, 0, AllCorners, 1);
    // The stops run inwards: offset 0 is the rim and offset 1 the centre.
    EXPECT_LE(ChannelDistance(b.GetPixels(30, 30), kBlue), 12);  // centre
    const uint32_t rim = b.GetPixels(11, 30);
    EXPECT_GT(Red(rim), 200);
    EXPECT_LT(Blue(rim), 40);
    EXPECT_EQ(b.GetPixels(11, 11), 0u);  // outside the ellipse
}

// A radial fill of one colour has the same smooth rim as Cairo filling the ellipse itself.
TEST_F(CanvasCairo, RadialGradientRimIsAntiAliasedLikeCairos)
{
    constexpr int kW = 90, kH = 70;
    TvgBitmap b(kW, kH);
    TvgCanvas& c = CanvasOf(b);
    // With both stops red the gradient has no colour change of its own, so what differs from
    // Cairo's plain fill can only come from the edge.
    SetGradient(c.Fill(), vgRadialGradient, {{0, kRed}, {1, kRed}});
    // The half-pixel bounds make the rim cover many pixels partly, which is where a hard edge
    // would show.
    c.FillEllipse({5.5f, 7, 84, 63.5f}, 1);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_save(cr);
    cairo_translate(cr, (5.5 + 84) / 2, (7 + 63.5) / 2);
    cairo_scale(cr, (84 - 5.5) / 2, (63.5 - 7) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring before the fill drops the scale but keeps the path, because Cairo stores path
    // points already transformed and does not save the path with the state.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_fill(cr);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The stride is in bytes and may exceed 4 * kW, so the row is found by bytes before
            // the cell is read as 32 bits.
            const uint32_t cairoCell = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
            worst = std::max(worst, ChannelDistance(b.GetPixels(x, y), cairoCell));
        }
    // Both pictures are written before the check, so they can be compared by eye when it fails.
    cairo_surface_write_to_png(surface, (TempDir() / "radial-rim-cairo.png").c_str());
    b.SaveToFile((TempDir() / "radial-rim-canvas.png").string());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_LE(worst, 8);
}

TEST_F(CanvasCairo, EllipseCoverageMatchesItsArea)
{
    TvgBitmap b(100, 80);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(0xFF000000);
    c.FillEllipse({10, 10, 90, 70}, 1);
    // Partly covered rim pixels count by their alpha, so the sum approximates the true area, pi *
    // 40 * 30 or about 3770. The tolerance of 0.02 allows about 75 pixels.
    double coverage = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            coverage += Alpha(b.GetPixels(x, y)) / 255.0;
    const double area = M_PI * 40 * 30;
    EXPECT_NEAR(coverage / area, 1, 0.02);
    // Laid over the true rectangle, not one that starts at the origin.
    EXPECT_EQ(b.GetPixels(50, 40), 0xFF000000u);
    EXPECT_EQ(b.GetPixels(9, 40), 0u);
}

TEST_F(CanvasCairo, DashesScaleWithTheThickness)
{
    TvgBitmap b(40, 10);
    TvgCanvas& c = CanvasOf(b);
    c.Stroke().SetSolidColor(0xFF000000);
    c.StrokeThickness = 2;
    c.SetStrokeDash(vgDashDash);  // 3 on, 1 off: 6 and 2 pixels at thickness 2
    c.DrawLine({0, 5}, {40, 5}, 1);
    // A dash covers columns 0 to 5, a gap 6 and 7, the next dash 8 to 13 and the next gap 14 and
    // 15. The line is 2 thick around y 5, so row 4 is fully inside it.
    for (int x : {0, 2, 5, 8, 13, 16})
        EXPECT_EQ(Alpha(b.GetPixels(x, 4)), 255) << x;
    for (int x : {6, 7, 14, 15})
        EXPECT_EQ(Alpha(b.GetPixels(x, 4)), 0) << x;
}

// The offset counts in thicknesses like the pattern: 3 on, 1 off from 1 on is 4, 2, 6, 2 pixels.
TEST_F(CanvasCairo, DashOffsetScalesWithTheThickness)
{
    TvgBitmap b(40, 10);
    TvgCanvas& c = CanvasOf(b);
    c.Stroke().SetSolidColor(0xFF000000);
    c.StrokeThickness = 2;
    // The offset of 1 skips 2 pixels of the first dash, so it covers columns 0 to 3, the gap 4 and
    // 5, the next dash 6 to 11 and the next gap 12 and 13.
    c.SetCustomDash({3, 1}, 1);
    c.DrawLine({0, 5}, {40, 5}, 1);
    for (int x : {0, 3, 6, 11, 14, 19})
        EXPECT_EQ(Alpha(b.GetPixels(x, 4)), 255) << x;
    for (int x : {4, 5, 12, 13})
        EXPECT_EQ(Alpha(b.GetPixels(x, 4)), 0) << x;
}

TEST_F(CanvasCairo, PathsAreStrokedAsWholes)
{
    // A half-transparent polyline: its vertex is painted once, not once per segment.
    TvgBitmap b(40, 40);
    TvgCanvas& c = CanvasOf(b);
    c.Stroke().SetSolidColor(0xFF000000);
    c.StrokeThickness = 6;
    c.DrawPolygon({{5, 5}, {30, 5}, {30, 30}}, 0.5f);
    // Two segments painted one after the other would overlap here and give about 191, that is 127
    // and half of what is left up to 255.
    const int vertex = Alpha(b.GetPixels(30, 5));
    EXPECT_NEAR(vertex, 127, 2);
    // A miter join fills the outer corner; separate segments with flat caps would not.
    EXPECT_NEAR(Alpha(b.GetPixels(32, 3)), 127, 2);
}

TEST_F(CanvasCairo, ZeroThicknessStrokesOnePixel)
{
    TvgBitmap b(10, 10);
    TvgCanvas& c = CanvasOf(b);
    // A line one pixel thick around y 4.5 covers row 4 exactly, so the row is opaque and its
    // neighbour untouched.
    c.DrawLine({0, 4.5f}, {10, 4.5f}, 1);
    EXPECT_EQ(Alpha(b.GetPixels(5, 4)), 255);
    EXPECT_EQ(Alpha(b.GetPixels(5, 3)), 0);
}

TEST_F(CanvasCairo, DisjointClipsLetDrawingThroughInBoth)
{
    TvgBitmap b(30, 10);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(kRed);
    // The clip is the union of the two rectangles. One fill across the whole width reaches both
    // and leaves the columns from 10 to 19 between them empty.
    c.SetClipRects({{0, 0, 10, 10}, {20, 0, 30, 10}});
    c.FillRect({0, 0, 30, 10}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 5), kRed);
    EXPECT_EQ(b.GetPixels(25, 5), kRed);
    EXPECT_EQ(b.GetPixels(15, 5), 0u);

    // The steps of this test share one bitmap, and each fill has its own colour. A pixel that
    // keeps an earlier colour therefore shows that the later clip held the fill back.
    c.ResetClipRect();
    c.ExcludeClipRect({0, 0, 15, 10});
    c.Fill().SetSolidColor(kBlue);
    c.FillRect({0, 0, 30, 10}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 5), kRed);
    EXPECT_EQ(b.GetPixels(20, 5), kBlue);

    c.ResetClipRect();
    c.IntersectClipRect({0, 0, 20, 10});
    // Clips add up by intersection: 0 to 20 and 10 to 30 leave 10 to 20, so x 5 stays red and x 25
    // stays blue.
    c.IntersectClipRect({10, 0, 30, 10});
    c.Fill().SetSolidColor(0xFF00FF00);
    c.FillRect({0, 0, 30, 10}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(15, 5), 0xFF00FF00u);
    EXPECT_EQ(b.GetPixels(5, 5), kRed);
    EXPECT_EQ(b.GetPixels(25, 5), kBlue);
}

TEST_F(CanvasCairo, RestoreBringsBackStateMatrixAndClip)
{
    TvgBitmap b(20, 20);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(kRed);
    c.SetStrokeDash(vgDashSolid);
    const uint32_t state = c.SaveCanvas();
    EXPECT_EQ(state, 0u);
    // From here on everything the save should cover is changed, so that a part the restore forgot
    // shows up below.
    c.Fill().SetSolidColor(kBlue);
    TvgMatrix m = IdentityMatrix;
    m.m31 = 10;
    c.SetMatrix(m);
    c.IntersectClipRect({0, 0, 5, 5});
    c.SetStrokeDash(vgDashDot);
    c.Font().SetSize(30);
    c.RestoreCanvas(state);

    EXPECT_EQ(c.Fill().GetSolidColor(), kRed);
    EXPECT_EQ(c.Matrix(), IdentityMatrix);
    EXPECT_EQ(c.StrokeDash(), vgDashSolid);
    EXPECT_TRUE(c.Dash().empty());  // a solid state comes back solid
    EXPECT_EQ(c.Font().Size(), 11);
    // The fill tests the restored state in pixels: a matrix left behind would keep the first 10
    // columns empty, and a clip left behind would keep (19, 19) empty.
    c.FillRect({0, 0, 20, 20}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(0, 0), kRed);    // no offset
    EXPECT_EQ(b.GetPixels(19, 19), kRed);  // no clip
}

TEST_F(CanvasCairo, SaveSlotsAreReusedLowestFirst)
{
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    EXPECT_EQ(c.SaveCanvas(), 0u);
    EXPECT_EQ(c.SaveCanvas(), 1u);
    // Restoring a slot also frees it. With both free again, the next save takes 0, the lowest.
    c.RestoreCanvas(1);
    c.RestoreCanvas(0);
    EXPECT_EQ(c.SaveCanvas(), 0u);
    c.Fill().SetSolidColor(kBlue);
    c.RestoreCanvas(7);  // beyond the last slot: nothing
    EXPECT_EQ(c.Fill().GetSolidColor(), kBlue);
    c.RestoreCanvas(1);  // a free slot: nothing, though it keeps its copies for the next save
    EXPECT_EQ(c.Fill().GetSolidColor(), kBlue);
    // Slot 0 was saved before the fill turned blue, so the starting white comes back.
    c.RestoreCanvas(0);
    EXPECT_EQ(c.Fill().GetSolidColor(), 0xFFFFFFFFu);
    // Unrestored saves are released with the canvas (the sanitizer checks the copies).
    c.SaveCanvas();
    c.SaveCanvas();
}

// A slot keeps its brush copies for the next save: what it held before (a gradient, a bitmap)
// never comes back in place of the state saved last; copies holding a picture are let go.
TEST_F(CanvasCairo, AReusedSaveSlotGivesBackTheStateSavedLast)
{
    TvgBitmap b(10, 10);
    TvgCanvas& c = CanvasOf(b);
    TvgBitmap picture(2, 2);
    picture.Clear(kBlue);
    struct Case {
        const char* name;
        TvgBrushStyle before;
        // Whether the freed slot still holds a fill brush after a restore; false for a bitmap
        // brush, whose copy would hold on to the picture.
        bool keepsCopy;
    };
    for (const Case& k : {Case{"gradient", vgBrushGradient, true}, Case{"bitmap", vgBrushBitmap, false},
                          Case{"none", vgBrushNone, true}}) {
        SCOPED_TRACE(k.name);
        c.Fill().SetStyle(k.before);
        if (k.before == vgBrushBitmap)
            c.Fill().Bitmap().SetBitmap(&picture);
        c.Stroke().SetStyle(k.before == vgBrushBitmap ? vgBrushNone : vgBrushSolid);
        // The first save and restore only leave a used slot behind. The second save must then take
        // the same slot and overwrite all that the first one wrote.
        const uint32_t first = c.SaveCanvas();
        c.RestoreCanvas(first);
        EXPECT_EQ(c.Fill().Style(), k.before);
        EXPECT_EQ(c.SaveData()[first].Fill != nullptr, k.keepsCopy);

        c.Fill().SetStyle(vgBrushSolid);
        c.Fill().SetSolidColor(kRed);
        c.Stroke().SetSolidColor(kBlue);
        c.Font().SetSize(11);
        EXPECT_EQ(c.SaveCanvas(), first);
        // Puts the earlier style back between save and restore, so a restore that did nothing or
        // brought back the older copy would fail the check for solid red.
        c.Fill().SetStyle(k.before);
        c.Stroke().SetSolidColor(kRed);
        c.Font().SetSize(30);
        c.RestoreCanvas(first);
        EXPECT_EQ(c.Fill().Style(), vgBrushSolid);
        EXPECT_EQ(c.Fill().GetSolidColor(), kRed);
        EXPECT_EQ(c.Stroke().GetSolidColor(), kBlue);
        EXPECT_EQ(c.Font().Size(), 11);
        c.SetMatrix(IdentityMatrix);
        c.FillRect({0, 0, 10, 10}, 0, 0, AllCorners, 1);
        EXPECT_EQ(b.GetPixels(5, 5), kRed);
    }
}

TEST_F(CanvasCairo, WindowCanvasWithoutBufferCannotSave)
{
    // A size of 0 by 0 gives a canvas without a buffer. Saving then returns the free-slot marker
    // instead of an index, and restoring does nothing; ResizeBuffer is what brings the canvas to
    // life.
    auto c = DefaultCanvasClass->Create(0, 0);
    EXPECT_EQ(c->BufferBits(), nullptr);
    EXPECT_EQ(c->SaveCanvas(), vgFreeSaveSlot);
    c->RestoreCanvas(0);
    c->ResizeBuffer(10, 10);
    EXPECT_NE(c->BufferBits(), nullptr);
    EXPECT_TRUE(c->Resized());
}

TEST_F(CanvasCairo, ResizeBufferKeepsTheSizeAtLeastOne)
{
    auto c = DefaultCanvasClass->Create(10, 10);
    c->Clear(kRed);
    c->ResizeBuffer(10, 10);  // the same size keeps the buffer and its pixels
    // Index 99 is the last cell of 10 * 10, so the red proves that the pixels were kept.
    EXPECT_EQ(c->BufferBits()[99], kRed);
    c->ResizeBuffer(0, -5);
    EXPECT_EQ(c->Width(), 1);
    EXPECT_EQ(c->Height(), 1);

    // A new buffer starts with high-quality sampling, whatever the old one was left with.
    TvgBitmap none;
    // Even a bitmap with nothing to draw switches the canvas to high-speed sampling, which gives
    // the next resize something to reset.
    c->DrawBitmap(none, {0, 0, 1, 1}, {0, 0, 1, 1}, 1, true);
    ASSERT_TRUE(dynamic_cast<TvgCanvasCairo&>(*c).HighSpeedSampling());
    c->ResizeBuffer(5, 5);
    EXPECT_FALSE(dynamic_cast<TvgCanvasCairo&>(*c).HighSpeedSampling());

    // A buffer that cannot be had leaves the canvas without one.
    try {
        // At 4 bytes a cell this would take nearly 20 GB, and the sides are far beyond what a
        // Cairo image surface accepts.
        c->ResizeBuffer(70000, 70000);
        ADD_FAILURE() << "no error";
    } catch (const EvgBitmapError& e) {
        EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
    }
    EXPECT_EQ(c->BufferBits(), nullptr);
    EXPECT_EQ(c->SaveCanvas(), vgFreeSaveSlot);
}

TEST_F(CanvasCairo, FlushCopiesClampedRectangles)
{
    auto c = DefaultCanvasClass->Create(20, 10);
    RecordingPresenter p;
    // Fractional edges widen to whole pixels: 0.5 to 9.5 becomes 0 to 10. The target position 3, 4
    // is passed on as given.
    c->FlushBufferRect(3, 4, &p, {0.5f, 0.5f, 9.5f, 9.5f});
    // Columns 15 to 40 are cut to 15 to 20 and rows -5 to 30 to 0 to 10, which leaves 5 by 10.
    c->FlushBufferRect(0, 0, &p, {15, -5, 40, 30});  // beyond the buffer: clamped
    c->FlushBufferRect(0, 0, &p, {30, 30, 40, 40});  // wholly outside: nothing
    c->FlushBuffer(1, 2, &p);
    c->FlushBuffer(1, 2, nullptr);
    // Five flushes give three calls, as the one outside the buffer and the one without a presenter
    // add none.
    ASSERT_EQ(p.calls.size(), 3u);
    const auto& a = p.calls[0];
    EXPECT_EQ((std::array{a.srcX, a.srcY, a.w, a.h, a.dstX, a.dstY}), (std::array{0, 0, 10, 10, 3, 4}));
    const auto& k = p.calls[1];
    EXPECT_EQ((std::array{k.srcX, k.srcY, k.w, k.h}), (std::array{15, 0, 5, 10}));
    const auto& w = p.calls[2];
    EXPECT_EQ((std::array{w.srcX, w.srcY, w.w, w.h, w.dstX, w.dstY}), (std::array{0, 0, 20, 10, 1, 2}));
}

TEST_F(CanvasCairo, ClearRectWritesPremultipliedCells)
{
    auto c = DefaultCanvasClass->Create(8, 8);
    c->Clear(0);
    // The left edge is clamped to 0 and the top 2.7 is cut to 2. The exclusive right and bottom
    // edges 4.5 and 5.5 end at 4 and 6, as when halves round to the even number, so columns 0 to 3
    // and rows 2 to 5 are written.
    c->ClearRect({-3, 2.7f, 4.5f, 5.5f}, 0x80FF0000);
    const uint32_t* bits = c->BufferBits();
    // The buffer holds premultiplied cells, so full red at alpha 0x80 is stored with its red
    // lowered to match.
    const uint32_t expected = vgPremultiplyAlpha(0x80FF0000);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(bits[y * 8 + x], (x <= 3 && y >= 2 && y <= 5) ? expected : 0u) << x << "," << y;
    c->ClearRect({-100, -100, 100, 100}, kBlue);  // clamped to the surface
    EXPECT_EQ(bits[63], kBlue);
}

TEST_F(CanvasCairo, ClearReplacesWithinTheClip)
{
    TvgBitmap b(10, 10);
    TvgCanvas& c = CanvasOf(b);
    c.Clear(kRed);
    c.IntersectClipRect({0, 0, 5, 10});
    // Clear overwrites instead of blending; blending a transparent colour would have left the red
    // as it was.
    c.Clear(0);
    EXPECT_EQ(b.GetPixels(2, 2), 0u);
    EXPECT_EQ(b.GetPixels(7, 2), kRed);
}

TEST_F(CanvasCairo, MultyMatrixAppliesFirst)
{
    TvgBitmap b(20, 20);
    TvgCanvas& c = CanvasOf(b);
    TvgMatrix move = IdentityMatrix;
    move.m31 = 5;
    TvgMatrix scale = IdentityMatrix;
    scale.m11 = scale.m22 = 2;
    c.SetMatrix(move);
    c.MultyMatrix(scale);  // scale, then move
    // Matrix() goes on giving the matrix last set, without the scale, although drawing uses both.
    EXPECT_EQ(c.Matrix(), move);
    c.Fill().SetSolidColor(kRed);
    // The square is first doubled to 4 by 4 and then moved, so it covers columns 5 to 8. In the
    // other order the move would be doubled too and the square would start at 10.
    c.FillRect({0, 0, 2, 2}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 0), kRed);
    EXPECT_EQ(b.GetPixels(8, 3), kRed);
    EXPECT_EQ(b.GetPixels(9, 0), 0u);
    EXPECT_EQ(b.GetPixels(4, 0), 0u);
}

TEST_F(CanvasCairo, SingularMatrixDrawsNothingAndRecovers)
{
    TvgBitmap b(10, 10);
    TvgCanvas& c = CanvasOf(b);
    // This matrix cannot be inverted, and handing such a matrix to Cairo would put its context
    // into an error state.
    c.SetMatrix(TvgMatrix{});
    c.Fill().SetSolidColor(kRed);
    c.FillRect({0, 0, 10, 10}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 5), 0u);
    c.SetMatrix(IdentityMatrix);
    c.FillRect({0, 0, 10, 10}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 5), kRed);

    // A Cairo call that failed does not stop the canvas for good.
    auto& cairoCanvas = dynamic_cast<TvgCanvasCairo&>(c);
    // A restore without a matching save is an error in Cairo, and a context in error ignores all
    // later drawing. The fill below can therefore only work if the canvas replaces or renews its
    // context.
    cairo_restore(cairoCanvas.Context());
    ASSERT_NE(cairo_status(cairoCanvas.Context()), CAIRO_STATUS_SUCCESS);
    c.Fill().SetSolidColor(kBlue);
    c.FillRect({0, 0, 10, 10}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(5, 5), kBlue);
}

TEST_F(CanvasCairo, RoundedCornersAndTheirReduction)
{
    TvgBitmap b(40, 40);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetSolidColor(kRed);
    // The pixel at (1, 1) is about 26 from the centre and thus outside a circle of radius 20,
    // while (20, 1) is inside it.
    c.FillRect({0, 0, 40, 40}, 30, 30, AllCorners, 1);  // reduced to 20: a circle
    EXPECT_EQ(b.GetPixels(1, 1), 0u);
    EXPECT_EQ(b.GetPixels(20, 1), kRed);
    EXPECT_EQ(b.GetPixels(20, 20), kRed);

    // Radius with no corners chosen: the plain rectangle.
    TvgBitmap p(10, 10);
    CanvasOf(p).Fill().SetSolidColor(kRed);
    CanvasOf(p).FillRect({0, 0, 10, 10}, 5, 5, 0, 1);
    EXPECT_EQ(p.GetPixels(0, 0), kRed);

    // Only the top-left corner is round.
    TvgBitmap one(20, 20);
    CanvasOf(one).Fill().SetSolidColor(kRed);
    CanvasOf(one).FillRect({0, 0, 20, 20}, 8, 8, vgCornerBit(vgCornerTopLeft), 1);
    EXPECT_EQ(one.GetPixels(0, 0), 0u);
    EXPECT_EQ(one.GetPixels(19, 0), kRed);
    EXPECT_EQ(one.GetPixels(0, 19), kRed);
}

TEST_F(CanvasCairo, PathsAreMappedOntoTheRectangle)
{
    TvgBitmap b(30, 30);
    TvgCanvas& c = CanvasOf(b);
    TvgPathData path;
    // The path is one unit wide and high; its bounds are stretched to the target, so it fills
    // pixels 10 to 19 both ways.
    path.SetData("M 0,0 L 1,0 L 1,1 L 0,1 Z");
    c.Fill().SetSolidColor(kRed);
    c.FillPath(path, {10, 10, 20, 20}, 1);
    EXPECT_EQ(b.GetPixels(10, 10), kRed);
    EXPECT_EQ(b.GetPixels(19, 19), kRed);
    EXPECT_EQ(b.GetPixels(20, 20), 0u);
    EXPECT_EQ(b.GetPixels(9, 15), 0u);

    // A straight line keeps a sliver of height in its bounds: it is stroked along the top of
    // the rectangle and encloses nothing to fill.
    TvgBitmap flat(30, 30);
    TvgPathData line;
    line.SetData("M 0,5 L 30,5");
    CanvasOf(flat).FillPath(line, {0, 0, 30, 30}, 1);
    EXPECT_EQ(flat.GetPixels(10, 1), 0u);
    // The stroke lies around y 0, so half of its 4 pixels fall above the bitmap and rows 0 and 1
    // remain. Row 5 stays empty.
    CanvasOf(flat).StrokeThickness = 4;
    CanvasOf(flat).DrawPath(line, {0, 0, 30, 30}, 1);
    EXPECT_EQ(flat.GetPixels(10, 1), 0xFF000000u);
    EXPECT_EQ(flat.GetPixels(10, 5), 0u);
    // An empty path draws nothing.
    CanvasOf(flat).DrawPath(TvgPathData(), {0, 0, 30, 30}, 1);
}

TEST_F(CanvasCairo, PointInPathUsesTheAlternateRule)
{
    TvgBitmap b(1, 1);
    TvgCanvas& c = CanvasOf(b);
    TvgPathData ring;  // a square with a square hole, both the same direction
    // A ray from (15, 15) outwards crosses two edges, an even number, so the point is outside. A
    // winding rule would count both squares the same way, reach 2 and call it inside.
    ring.SetData("M 0,0 L 30,0 L 30,30 L 0,30 Z M 10,10 L 20,10 L 20,20 L 10,20 Z");
    const TvgRect r{0, 0, 30, 30};
    struct Case {
        TvgPoint p;
        bool inside;
    } cases[] = {{{5, 5}, true}, {{15, 15}, false}, {{25, 15}, true}, {{31, 15}, false}, {{-1, 5}, false}};
    for (const Case& k : cases)
        EXPECT_EQ(c.PtInPath(k.p, r, ring), k.inside) << k.p.X << "," << k.p.Y;
    EXPECT_FALSE(c.PtInPath({5, 5}, r, TvgPathData()));
}

// Makes a 2 by 2 picture of four distinct colours: red and green above, blue and white below. As
// the pixels are written directly, NeedUpdate has to be set, or a canvas that has drawn the bitmap
// before could go on using its old copy.
void FillQuad(TvgBitmap& q)
{
    q.SetSize(2, 2);
    q.StartLine()[0] = kRed;
    q.StartLine()[1] = 0xFF00FF00;
    q.StartLine()[2] = kBlue;
    q.StartLine()[3] = 0xFFFFFFFF;
    q.NeedUpdate = true;
}

TEST_F(CanvasCairo, NearestSamplingGivesExactBlocks)
{
    TvgBitmap q;
    FillQuad(q);
    TvgBitmap b(20, 20);
    TvgCanvas& c = CanvasOf(b);
    c.DrawBitmap(q, {0, 0, 2, 2}, {0, 0, 20, 20}, 1, true);
    // Each source pixel becomes a block of 10 by 10, hence the division. Smooth sampling would
    // blend the colours where the blocks meet.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(b.GetPixels(x, y), q.GetPixels(x / 10, y / 10)) << x << "," << y;
    EXPECT_TRUE(dynamic_cast<TvgCanvasCairo&>(c).HighSpeedSampling());  // stays for later calls

    // A part of the bitmap.
    TvgBitmap part(4, 4);
    // The source rectangle holds just the white pixel at (1, 1), so no other colour may bleed into
    // the result.
    CanvasOf(part).DrawBitmap(q, {1, 1, 2, 2}, {0, 0, 4, 4}, 1, true);
    EXPECT_EQ(part.GetPixels(2, 2), 0xFFFFFFFFu);
}

TEST_F(CanvasCairo, BitmapOpacity)
{
    TvgBitmap q;
    FillQuad(q);
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    c.DrawBitmap(q, {0, 0, 2, 2}, {0, 0, 4, 4}, 0, true);
    EXPECT_EQ(b.GetPixels(0, 0), 0u);
    // The draw with opacity 0 left the bitmap empty, so the half-transparent result can be
    // measured on the same one.
    c.DrawBitmap(q, {0, 0, 2, 2}, {0, 0, 4, 4}, 0.5f, true);
    EXPECT_NEAR(Alpha(b.GetPixels(0, 0)), 128, 1);
    EXPECT_NEAR(Red(b.GetPixels(0, 0)), 128, 1);
}

TEST_F(CanvasCairo, BitmapChangesReachTheCanvas)
{
    TvgBitmap q;
    FillQuad(q);
    TvgBitmap b(2, 2);
    // This first draw lets the canvas take up q's pixels. Without it the second draw would have no
    // older copy to refresh.
    CanvasOf(b).DrawBitmap(q, {0, 0, 2, 2}, {0, 0, 2, 2}, 1, true);
    q.StartLine()[0] = kBlue;
    q.NeedUpdate = true;
    CanvasOf(b).DrawBitmap(q, {0, 0, 2, 2}, {0, 0, 2, 2}, 1, true);
    EXPECT_EQ(b.GetPixels(0, 0), kBlue);
    q.SetSize(3, 3);  // new pixels: the old surface goes
    CanvasOf(b).DrawBitmap(q, {0, 0, 3, 3}, {0, 0, 2, 2}, 1, true);
    EXPECT_EQ(b.GetPixels(0, 0), kBlue);  // transparent source over it
}

TEST_F(CanvasCairo, ThumbnailScalesTheWholeBitmap)
{
    TvgBitmap big(8, 8);
    big.Clear(kRed);
    TvgBitmap t(8, 8);
    TvgCanvas& c = CanvasOf(t);
    // The scale is the smaller of the two ratios, 4 / 8 = 0.5, so the width decides and the
    // picture covers 4 by 4.
    c.DrawThumbnail(big, 4, 999);
    EXPECT_EQ(t.GetPixels(1, 1), kRed);
    EXPECT_EQ(t.GetPixels(5, 5), 0u);
    // The scale stays in the transformation.
    c.Fill().SetSolidColor(kBlue);
    // Under the scale of 0.5 left behind, 4 to 8 lands on pixels 2 and 3, beside the red at (1,
    // 1).
    c.FillRect({4, 4, 8, 8}, 0, 0, AllCorners, 1);
    EXPECT_EQ(t.GetPixels(2, 2), kBlue);
    EXPECT_EQ(t.GetPixels(1, 1), kRed);

    auto window = DefaultCanvasClass->Create(8, 8);
    // A canvas created on its own, not through a bitmap, ignores the call. Index 9 is the cell at
    // (1, 1) in a row of 8.
    window->DrawThumbnail(big, 4, 4);  // a window canvas draws no thumbnails
    EXPECT_EQ(window->BufferBits()[9], 0u);
}

TEST_F(CanvasCairo, BitmapBrushWrapModes)
{
    TvgBitmap q;
    FillQuad(q);
    struct Case {
        TvgWrapMode wrap;
        // The bitmap is 2 wide and the probe is at x 3. Tiled, 3 mod 2 = 1 picks the green column;
        // stretched over 6, one source column spans 3 pixels and x 3 is the first green one; a
        // single copy has ended by then.
        uint32_t at3x1;  // the pixel right of the first tile
    } cases[] = {
        {vgWrapTile, 0xFF00FF00},
        {vgWrapTileOriginal, 0},  // one copy
        {vgWrapTileStretch, 0xFF00FF00},
    };
    for (const Case& k : cases) {
        TvgBitmap b(6, 2);
        TvgCanvas& c = CanvasOf(b);
        // Drawn just to switch the sampling, so that the stretched case has a sharp step between
        // red and green. The fill below paints over its pixel.
        c.DrawBitmap(q, {0, 0, 1, 1}, {0, 0, 1, 1}, 1, true);  // nearest sampling from now on
        c.Fill().SetStyle(vgBrushBitmap);
        c.Fill().Bitmap().SetBitmap(&q);
        c.Fill().Bitmap().SetWrapMode(k.wrap);
        c.FillRect({0, 0, 6, 2}, 0, 0, AllCorners, 1);
        EXPECT_EQ(b.GetPixels(0, 0), kRed) << k.wrap;
        EXPECT_EQ(b.GetPixels(3, 0), k.at3x1) << k.wrap;
    }
}

TEST_F(CanvasCairo, BitmapBrushOpacity)
{
    TvgBitmap q;
    FillQuad(q);
    TvgBitmap b(2, 2);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetStyle(vgBrushBitmap);
    c.Fill().Bitmap().SetBitmap(&q);
    c.FillRect({0, 0, 2, 2}, 0, 0, AllCorners, 0.5f);
    // Smooth sampling is still on, but all four source pixels are opaque, so the alpha can be
    // relied on and the colour is left unchecked.
    EXPECT_NEAR(Alpha(b.GetPixels(0, 0)), 128, 1);
}

TEST_F(CanvasCairo, GradientStrokeFollowsTheStops)
{
    // A pen runs every gradient from its start to its stop position, a radial one as well.
    for (TvgGradientStyle style : {vgLinearGradient, vgRadialGradient}) {
        TvgBitmap b(100, 6);
        TvgCanvas& c = CanvasOf(b);
        SetGradient(c.Stroke(), style, {{0.3f, kRed}, {0.7f, kBlue}});
        // The stroke runs from x 0 to 100, which puts the stops at 30 and 70; x 10 lies before the
        // first and x 90 after the last. A radial fill would show its first colour at both ends
        // instead.
        c.Stroke().Gradient().StopPosition().SetPoint({1, 0});
        c.StrokeThickness = 4;
        c.DrawLine({0, 3}, {100, 3}, 1);
        EXPECT_EQ(b.GetPixels(10, 3), kRed) << style;
        EXPECT_EQ(b.GetPixels(90, 3), kBlue) << style;
    }
}

void PaintRecorder(IvgLinkTarget*, TvgCanvas& canvas, const TvgRect& rect, float opacity)
{
    // Stands in for a visual object: paints the whole rectangle, changes the stroke.
    canvas.Fill().SetStyle(vgBrushSolid);
    // The opacity goes into the colour, and the fill below then uses 1, so it is not applied
    // twice.
    canvas.Fill().SetSolidColor(vgApplyOpacity(kRed, opacity));
    canvas.FillRect(rect, 0, 0, AllCorners, 1);
    // Left changed on purpose: the test expects the canvas to undo what a painter does to its
    // state.
    canvas.StrokeThickness = 9;
}

// The free notifications do nothing, so a brush linked to this object is not told when it goes.
// The object has to outlive the brush.
class FakeVisual : public IvgLinkTarget, public TPersistent {
public:
    void AddFreeNotify(TPersistent*) override {}
    void RemoveFreeNotify(TPersistent*) override {}
    std::string GetResourceName() const override { return {}; }
    TPersistent* LinkObject() override { return this; }
};

TEST_F(CanvasCairo, VisualBrushPaintsTheObjectInsideTheShape)
{
    // Declared before the bitmap and so destroyed after it, together with the canvas whose brush
    // points here.
    FakeVisual object;
    vgSetVisualPainter(PaintRecorder);
    TvgBitmap b(20, 20);
    TvgCanvas& c = CanvasOf(b);
    c.StrokeThickness = 1;
    c.Fill().SetStyle(vgBrushVisual);
    c.Fill().Visual().SetVisualObject(&object);
    c.FillEllipse({0, 0, 20, 20}, 1);
    // The painter is set globally, so it is removed before the checks and does not reach other
    // tests.
    vgSetVisualPainter(nullptr);
    EXPECT_EQ(b.GetPixels(10, 10), kRed);
    EXPECT_EQ(b.GetPixels(0, 0), 0u);  // clipped to the ellipse
    EXPECT_EQ(c.StrokeThickness, 1);
    EXPECT_EQ(c.Fill().Style(), vgBrushVisual);
}

// Hands out a pointer to its own brush, so it must live as long as that pointer is used; like
// FakeVisual it sends no notice when it goes.
class BrushSource : public IvgBrushSource, public TPersistent {
public:
    BrushSource() : brush(vgBrushSolid, kBlue) {}
    void AddFreeNotify(TPersistent*) override {}
    void RemoveFreeNotify(TPersistent*) override {}
    std::string GetResourceName() const override { return "blue"; }
    TPersistent* LinkObject() override { return this; }
    TvgBrush* GetResourceBrush() override { return &brush; }
    TvgBrush brush;
};

TEST_F(CanvasCairo, ResourceBrushesAreReplacedByTheBrushTheyName)
{
    BrushSource source;
    TvgBitmap b(4, 4);
    TvgCanvas& c = CanvasOf(b);
    c.Fill().SetStyle(vgBrushResource);
    c.Fill().Resource().SetResource(&source);
    c.FillRect({0, 0, 4, 4}, 0, 0, AllCorners, 1);
    EXPECT_EQ(b.GetPixels(1, 1), kBlue);
    // The fill resolved the resource and changed the canvas's own brush, so a later fill no longer
    // looks up the source.
    EXPECT_EQ(c.Fill().Style(), vgBrushSolid);  // the canvas keeps the copy
    EXPECT_EQ(c.Fill().GetSolidColor(), kBlue);

    // A name that finds nothing paints nothing.
    TvgBitmap n(4, 4);
    CanvasOf(n).Fill().SetStyle(vgBrushResource);
    CanvasOf(n).Fill().Resource().SetResourceName("nowhere");
    CanvasOf(n).FillRect({0, 0, 4, 4}, 0, 0, AllCorners, 1);
    EXPECT_EQ(n.GetPixels(1, 1), 0u);
}

TEST_F(CanvasCairo, WindowCanvasCopiesOut)
{
    auto c = DefaultCanvasClass->Create(3, 2);
    c->Clear(kRed);
    TvgBitmap b;
    // Assign takes the size from the canvas as well; the probe at (2, 1) is the last pixel.
    b.Assign(*c);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.GetPixels(2, 1), kRed);
    std::vector<uint32_t> bits(6);
    // The caller provides the memory, one cell for each of the 3 * 2 pixels, row by row, so index
    // 5 is (2, 1).
    c->SaveToBits(bits.data());
    EXPECT_EQ(bits[5], kRed);
    TMemoryStream stream;
    c->SaveToStream(stream);
    // Saving leaves the position at the end of the data, so the stream has to be rewound before it
    // is read.
    stream.SetPosition(0);
    TvgBitmap saved;
    saved.LoadFromStream(stream);
    EXPECT_EQ(saved.GetPixels(2, 1), kRed);
}

}  // namespace
