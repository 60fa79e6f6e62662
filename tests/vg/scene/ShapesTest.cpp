// Shapes drawn into a bitmap and probed at a few pixels; their hit tests and streams.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestScene.h"
#include "vg_registry.h"
#include "vg_shapes.h"
#include "vg_streams.h"

namespace {

// Colours are written 0xAARRGGBB. White is also what a pixel holds where no shape has painted, so
// a probe for White means that the background shows.
constexpr uint32_t White = 0xFFFFFFFF, Red = 0xFFFF0000, Blue = 0xFF0000FF;

// Each test gets a fresh 240 x 160 scene, adds shapes under root, calls PaintAll where it wants
// pixels and then probes them. Changes made after a PaintAll reach the bitmap only with the next
// one. root is declared after scene, so it is destroyed first.
class Shapes : public SceneFixture {
protected:
    TestScene scene;
    TvgVisualObject root{nullptr};
    void SetUp() override
    {
        SceneFixture::SetUp();
        scene.Resize(240, 160);
        root.SetBounds(0, 0, 240, 160);
        scene.SetRoot(&root);
    }
    // Every picture is kept as an artefact to look at.
    void TearDown() override
    {
        // The test's own name becomes the file name, so every test of the suite keeps a separate
        // picture. The save has to come before the base TearDown. A test that never paints still
        // leaves a picture, of the bitmap as it stands.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        scene.bitmap->SaveToFile((TempDir() / ("shapes-" + name + ".png")).string());
        SceneFixture::TearDown();
    }
    // A shape at (0, 0) with a red fill and a blue stroke of Thickness (none when 0).
    template <class S>
    S* Add(float w, float h, float thickness = 0)
    {
        // No test deletes the shape: AddObject hands it to root, and the returned pointer serves
        // only for further set-up and checks. It must not be used after root.DeleteChildren().
        auto* s = new S(nullptr);
        s->SetBounds(0, 0, w, h);
        s->Fill().SetStyle(vgBrushSolid);
        s->Fill().SetSolidColor(Red);
        // A rectangle starts with a stroke thickness of 1, so "no stroke" has to switch the
        // stroke's style off. Leaving the thickness alone would still shrink the shape and colour
        // its edge.
        if (thickness > 0) {
            s->Stroke().SetStyle(vgBrushSolid);
            s->Stroke().SetSolidColor(Blue);
            s->SetStrokeThickness(thickness);
        } else {
            s->Stroke().SetStyle(vgBrushNone);
        }
        root.AddObject(s);
        return s;
    }
    void Expect(int x, int y, uint32_t color, const char* what, int tolerance = 8)
    {
        // The tolerance takes up small rounding and edge-smoothing differences in a colour
        // channel. std::hex comes after the coordinates in the message, so these stay decimal and
        // only the pixel is printed in hex.
        EXPECT_LE(ChannelDistance(scene.Pixel(x, y), color), tolerance)
            << what << " at " << x << "," << y << ": " << std::hex << scene.Pixel(x, y);
    }
};

TEST_F(Shapes, ShapeRectShrinksByHalfTheStroke)
{
    auto* a = Add<TvgRectangle>(100, 40);
    auto* b = Add<TvgRectangle>(100, 40, 2);
    EXPECT_EQ(a->ShapeRect(), vgRect(0, 0, 100, 40));
    // A stroke of 2 takes 2 / 2 = 1 off every side, so that the stroke, centred on the rect's
    // edge, ends at the object's bounds: (0, 0, 100, 40) becomes (1, 1, 99, 39).
    EXPECT_EQ(b->ShapeRect(), vgRect(1, 1, 99, 39));
}

TEST_F(Shapes, LinesStrokeTheEdgesOfTheirShapeRect)
{
    // With a stroke of 2 the shape rect starts at 1, and a line centred there covers 0 to 2. Pixel
    // 1 is therefore blue, while pixel 20, the middle of the 40 wide object, stays white. The
    // horizontal line is moved 100 to the right, so x = 120 is its middle.
    auto* v = Add<TvgLine>(40, 40, 2);
    v->SetLineType(vgLineVertical);
    auto* h = Add<TvgLine>(40, 40, 2);
    h->Position()->SetPoint({100, 0});
    h->SetLineType(vgLineHorizontal);
    scene.PaintAll();
    Expect(1, 20, Blue, "vertical line on the left edge");
    Expect(20, 20, White, "not the centre line");
    Expect(120, 1, Blue, "horizontal line on the top edge");
    Expect(120, 20, White, "nothing below it");
}

TEST_F(Shapes, RectangleWithOnlyTheTopSide)
{
    auto* r = Add<TvgRectangle>(60, 40, 2);
    // Where a side is left out, the fill has to run to the object's bounds: pixel 0 on the left
    // and pixels 59 and 39 on the right and bottom are red, although the stroke of 2 would
    // otherwise hold the fill back by 1.
    r->SetSides(vgSideBit(vgSideTop));
    scene.PaintAll();
    Expect(30, 0, Blue, "top side stroked");
    Expect(0, 20, Red, "left edge filled, not stroked");
    Expect(59, 20, Red, "right edge filled, not stroked");
    Expect(30, 39, Red, "bottom edge filled, not stroked");
}

// A rectangle leaves out what would not show (a fill or stroke with no alpha, a stroke of no
// width, the whole shape at no opacity) and draws the rest as ever.
TEST_F(Shapes, RectanglesDrawOnlyWhatShowsOfTheirFillAndStroke)
{
    // The alpha is 0 but the red channel stays full, so drawing that ignored the alpha would show
    // up as red instead of white.
    constexpr uint32_t Clear = 0x00FF0000;
    struct Case {
        const char* What;
        uint32_t Fill, Stroke;
        float Thickness, Opacity;
        uint32_t Edge, Centre;  // at (0, 20) and (50, 20); a top-side-only copy's top at (50, 0)
    };
    // The clear stroke and the stroke of no width differ at the edge. A clear stroke of 2 still
    // shrinks the shape by 1 and leaves a white rim, while a thickness of 0 shrinks nothing and
    // the fill reaches the edge.
    const Case cases[] = {
        {"fill and stroke", Red, Blue, 2, 1, Blue, Red},  {"a clear fill", Clear, Blue, 2, 1, Blue, White},
        {"a clear stroke", Red, Clear, 2, 1, White, Red}, {"a stroke of no width", Red, Blue, 0, 1, Red, Red},
        {"no opacity", Red, Blue, 2, 0, White, White},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The shapes of the case before must go, or they would show through where this one expects
        // White. "No opacity" also relies on PaintAll starting from a clean background, since the
        // case before it painted the same places red.
        root.DeleteChildren();
        for (int sides = 0; sides < 2; ++sides) {
            // Add gets a thickness of 1 so that it turns the stroke's style on; the case's real
            // thickness follows below. Passing 0 here would test a stroke switched off, not a
            // solid one of no width.
            auto* r = Add<TvgRectangle>(100, 40, 1);
            // The copy with only a top side stands 60 lower, at y 60 to 100, so its top edge is
            // probed at y = 60 and its centre at y = 80.
            r->Position()->SetPoint({0, sides * 60.0f});
            r->Fill().SetSolidColor(c.Fill);
            r->Stroke().SetSolidColor(c.Stroke);
            r->SetStrokeThickness(c.Thickness);
            r->SetOpacity(c.Opacity);
            if (sides)
                r->SetSides(vgSideBit(vgSideTop));
        }
        scene.PaintAll();
        Expect(0, 20, c.Edge, "left edge, all sides");
        Expect(50, 20, c.Centre, "centre, all sides");
        Expect(50, 60, c.Edge, "top edge, top side only");
        Expect(50, 80, c.Centre, "centre, top side only");
    }
}

TEST_F(Shapes, SidesStreamOnlyWhenNotAllFour)
{
    vgRegisterShapeClasses();
    TvgRectangle r(nullptr);
    TMemoryStream all;
    r.SaveToStream(all);
    EXPECT_EQ(std::string(all.Bytes().begin(), all.Bytes().end()).find("Sides"), std::string::npos);
    // No sides at all is a value of its own and must be written as an empty set. Were it left out
    // like the full set, a reader could not tell the two apart.
    r.SetSides(0);
    TMemoryStream none;
    r.SaveToStream(none);
    const std::string text(none.Bytes().begin(), none.Bytes().end());
    EXPECT_NE(text.find("Sides = []"), std::string::npos) << text;
    TvgRectangle back(nullptr);
    // The target starts with another value, so the 0 checked at the end can only come from the
    // stream.
    back.SetSides(vgSideBit(vgSideLeft));
    // Saving leaves the stream at its end, so it is set back before it is read.
    none.Seek(0, TSeekOrigin::Beginning);
    back.LoadFromStream(none);
    EXPECT_EQ(back.Sides(), 0);
}

TEST_F(Shapes, RoundRectRadiusIsHalfTheShorterSide)
{
    // Both radii are 40 / 2 = 20. The corner's circle is centred at (20, 20), and pixel (2, 2)
    // lies about 25 away from that, outside the fill. The tall shape starts at x = 120, so (122,
    // 2) is the same corner there.
    auto* wide = Add<TvgRoundRect>(100, 40);
    auto* tall = Add<TvgRoundRect>(40, 100);
    tall->Position()->SetPoint({120, 0});
    scene.PaintAll();
    (void)wide;
    Expect(2, 2, White, "wide: corner cut");
    Expect(20, 2, Red, "wide: top at the end of the radius");
    Expect(50, 20, Red, "wide: middle");
    Expect(122, 2, White, "tall: corner cut");
    Expect(140, 2, Red, "tall: top middle");
    Expect(121, 20, Red, "tall: the corner ends at half the width");
}

TEST_F(Shapes, CircleInsideANonSquareRect)
{
    auto* c = Add<TvgCircle>(100, 60);
    // The diameter is the shorter side, 60, and the rest of the width is shared out: (100 - 60) /
    // 2 = 20 on the left, giving 20 to 80. Pixel (22, 3) lies inside that square but about 39 from
    // the centre (50, 30), beyond the radius of 30.
    EXPECT_EQ(c->CircleRect(), vgRect(20, 0, 80, 60));
    scene.PaintAll();
    Expect(50, 30, Red, "centre");
    Expect(22, 30, Red, "left of the circle");
    Expect(15, 30, White, "beside the circle");
    Expect(22, 3, White, "corner of the circle's square");
}

TEST_F(Shapes, PieSweepsToItsEndAngleArcByItsEndAngle)
{
    // Both shapes get the angles 45 and 90 but read the second one differently. The pie stops at
    // 90 degrees; the arc takes it as a sweep and stops at 45 + 90 = 135. That is why 110 degrees
    // is past the pie but on the arc, and 160 is past both.
    auto* pie = Add<TvgPie>(100, 100, 2);
    pie->SetStartAngle(45);
    pie->SetEndAngle(90);
    auto* arc = Add<TvgArc>(100, 100, 4);
    arc->Position()->SetPoint({120, 0});
    arc->SetStartAngle(45);
    arc->SetEndAngle(90);
    scene.PaintAll();
    // Gives the point at deg degrees and distance r from a centre at (cx, 50). y grows downwards,
    // so angles run clockwise on the screen. The arc's stroke of 4 puts its line at a radius of 50
    // - 2 = 48.
    auto at = [](float cx, float deg, float r) {
        return vgPoint(cx + r * std::cos(vgDegToRad(deg)), 50 + r * std::sin(vgDegToRad(deg)));
    };
    auto probe = [&](TvgPoint p) { return scene.Pixel(int(p.X), int(p.Y)); };
    EXPECT_LE(ChannelDistance(probe(at(50, 67.5f, 30)), Red), 8) << "inside the pie's 45 degrees";
    EXPECT_LE(ChannelDistance(probe(at(50, 110, 30)), White), 8) << "past the pie's end";
    // The probe cuts the point to whole pixels and may land near the stroke's edge, hence the
    // wider tolerance.
    EXPECT_LE(ChannelDistance(probe(at(170, 110, 48)), Blue), 40) << "the arc sweeps 90 degrees";
    EXPECT_LE(ChannelDistance(probe(at(170, 160, 48)), White), 8) << "but not 120";
    // Add gave the arc a solid red fill, so White here shows that the arc ignores it.
    EXPECT_LE(ChannelDistance(probe(at(170, 90, 30)), White), 8) << "an arc has no fill";
    // The pie's hit test follows its path, not its rect.
    EXPECT_TRUE(pie->PointInObject(at(50, 67.5f, 30).X, at(50, 67.5f, 30).Y));
    EXPECT_FALSE(pie->PointInObject(at(50, 200, 30).X, at(50, 200, 30).Y));
}

TEST_F(Shapes, EllipseHitTest)
{
    // A point hits when its offsets from the centre, each divided by its radius and squared, add
    // up to no more than 1. (0, 25) gives exactly 1 and counts; (2, 2) gives 0.92 + 0.85 = 1.77
    // and misses although it is inside the bounds.
    auto* e = Add<TvgEllipse>(100, 50);
    auto* flat = Add<TvgEllipse>(0, 50);
    struct {
        float x, y;
        bool in;
    } cases[] = {{50, 25, true}, {0, 25, true}, {2, 2, false}, {99, 25, true}, {101, 25, false}};
    for (auto k : cases)
        EXPECT_EQ(e->PointInObject(k.x, k.y), k.in) << k.x << "," << k.y;
    // (0, 25) is the very middle of the flat ellipse, so only its zero width can make it miss.
    EXPECT_FALSE(flat->PointInObject(0, 25));
}

TEST_F(Shapes, CalloutPointerPlacement)
{
    auto* c = Add<TvgCalloutRectangle>(216, 113);
    c->SetCalloutPosition(vgCalloutBottom);
    c->SetCalloutOffset(10);
    c->SetCalloutWidth(20);
    c->SetCalloutLength(10);
    // The path is read before any painting here, so it has to be built by hand first.
    c->UpdatePath();
    const auto& pts = c->Path().PathData;
    bool found = false;
    // The body ends at 113 - 10 = 103, and the pointer's base runs from 10 to 10 + 20 = 30 with
    // its tip halfway at 20. The bottom edge is travelled from right to left, so 30 comes first.
    // Writing the condition as i + 2 < size keeps the unsigned size from wrapping on a short path.
    for (size_t i = 0; i + 2 < pts.size(); ++i)
        if (pts[i].Point == vgPoint(30, 103) && pts[i + 1].Point == vgPoint(20, 113) &&
            pts[i + 2].Point == vgPoint(10, 103))
            found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(c->Path().GetBounds(), vgRect(0, 0, 216, 113));
    scene.PaintAll();
    Expect(100, 50, Red, "body");
    Expect(20, 110, Red, "the pointer's tip area");
    Expect(5, 110, White, "beside the pointer");
    Expect(100, 110, White, "below the body elsewhere");

    // Position and offset are left at their defaults, which must put the pointer on top. The
    // stroke of 2 moves the tip's height to y = 1, and its expected x is 100 / 2 - 1 = 49.
    // Starting tipX at -1 makes a missing tip fail.
    auto* top = Add<TvgCalloutRectangle>(100, 50, 2);
    top->UpdatePath();
    float tipX = -1;
    for (const auto& p : top->Path().PathData)
        if (p.Point.Y == 1)
            tipX = p.Point.X;  // the tip is the one point on the shape rect's top
    EXPECT_FLOAT_EQ(tipX, 100 / 2.0f - 1);
}

TEST_F(Shapes, CalloutPointerOnEveryEdgeForBothOffsetSigns)
{
    // 100 x 60, no stroke, pointer 20 wide and 10 long; a negative offset counts from the right
    // end (top, bottom) or from the bottom (left, right).
    struct {
        TvgCalloutPosition at;
        float offset;
        TvgPoint a, tip, b;  // in the direction of travel
    } cases[] = {
        {vgCalloutTop, 5, {5, 10}, {15, 0}, {25, 10}},     {vgCalloutTop, -5, {75, 10}, {85, 0}, {95, 10}},
        {vgCalloutRight, 5, {90, 5}, {100, 15}, {90, 25}}, {vgCalloutRight, -5, {90, 55}, {100, 65}, {90, 75}},
        {vgCalloutBottom, 5, {25, 50}, {15, 60}, {5, 50}}, {vgCalloutBottom, -5, {95, 50}, {85, 60}, {75, 50}},
        {vgCalloutLeft, 5, {10, 25}, {0, 15}, {10, 5}},    {vgCalloutLeft, -5, {10, 75}, {0, 65}, {10, 55}},
    };
    // The outline runs clockwise, so the bottom and left edges list the pointer's far end first.
    // On top, an offset of 5 spans 5 to 25, and -5 spans 100 - 5 - 20 = 75 to 95. The callout
    // stands in no scene: its bounds and settings are enough for UpdatePath.
    for (const auto& k : cases) {
        TvgCalloutRectangle c(nullptr);
        c.SetBounds(0, 0, 100, 60);
        c.Stroke().SetStyle(vgBrushNone);
        c.SetCalloutWidth(20);
        c.SetCalloutLength(10);
        c.SetCalloutPosition(k.at);
        c.SetCalloutOffset(k.offset);
        c.UpdatePath();
        const auto& pts = c.Path().PathData;
        bool found = false;
        for (size_t i = 0; i + 2 < pts.size(); ++i)
            found = found || (pts[i].Point == k.a && pts[i + 1].Point == k.tip && pts[i + 2].Point == k.b);
        EXPECT_TRUE(found) << "position " << int(k.at) << ", offset " << k.offset;
    }
}

TEST_F(Shapes, BlurredRectangleAppliesOpacityOnceAndRebuildsOnResize)
{
    auto* b = Add<TvgBlurRectangle>(80, 80);
    b->SetSoftness(0.2f);  // a radius of 3
    b->SetOpacity(0.5f);
    scene.PaintAll();
    // Half the red over white at the centre: (255, 128, 128), not a quarter.
    const uint32_t centre = scene.Pixel(40, 40);
    // This is the green channel, 0 in red and 255 in white, so it measures how much white comes
    // through. Opacity 0.5 leaves 128; applied twice it would leave about 191.
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 128, 6) << std::hex << centre;
    EXPECT_LE(ChannelDistance(scene.Pixel(0, 0), White), 40);
    EXPECT_EQ(b->Rebuilds(), 1);
    b->SetOpacity(0.8f);
    scene.PaintAll();
    EXPECT_EQ(b->Rebuilds(), 1);  // the opacity is applied when drawn
    // 255 * (1 - 0.8) = 51, reached by drawing the same cached picture again.
    EXPECT_NEAR(int((scene.Pixel(40, 40) >> 8) & 0xFF), 51, 6);
    b->SetWidth(100);
    scene.PaintAll();
    EXPECT_EQ(b->Rebuilds(), 2);
    EXPECT_EQ(b->Buffer()->Width(), 100);
    auto* rr = Add<TvgBlurRoundRect>(60, 30);
    scene.PaintAll();
    rr->Fill().SetSolidColor(Blue);
    scene.PaintAll();
    EXPECT_EQ(rr->Rebuilds(), 2);
    // The cached picture holds the stroke too: a stroke change rebuilds it, on both shapes.
    for (TvgShape* s : {static_cast<TvgShape*>(b), static_cast<TvgShape*>(rr)}) {
        // Rebuilds() is read through the concrete pointers, as the loop only holds the common
        // base. Two setters run before the paint, yet the count may rise by 1 only, so the
        // rebuilding has to wait for the paint.
        const int before = s == b ? b->Rebuilds() : rr->Rebuilds();
        s->Stroke().SetStyle(vgBrushSolid);
        s->Stroke().SetSolidColor(Blue);
        scene.PaintAll();
        EXPECT_EQ(s == b ? b->Rebuilds() : rr->Rebuilds(), before + 1) << s->ClassInfo().Name();
    }
}

TEST_F(Shapes, PathWrapModesAndTiles)
{
    auto* p = Add<TvgPath>(50, 50);
    p->Data().SetData("M 0,0 L 20,0 L 20,20 L 0,20 Z");
    p->SetWrapMode(vgPathTile);
    // 50 / 20 = 2.5 rounds half to even; rounding up to 3 would give 4 x 4 = 16 tiles instead of 3
    // x 3.
    EXPECT_EQ(p->TileCount(), 9);  // Round(2.5) = 2: columns and rows 0..2
    auto* stretch = Add<TvgPath>(60, 30);
    stretch->Position()->SetPoint({100, 0});
    stretch->Data().SetData("M 0,0 L 10,0 L 10,10 Z");
    auto* fit = Add<TvgPath>(60, 30);
    fit->Position()->SetPoint({100, 100});
    fit->Data().SetData("M 0,0 L 10,0 L 10,10 Z");
    fit->SetWrapMode(vgPathFit);
    scene.PaintAll();
    Expect(45, 45, Red, "tiles reach the far corner");
    Expect(158, 2, Red, "stretched to the full width");
    Expect(158, 28, Red, "and height");
    Expect(133, 112, Red, "fitted: centred at its own size, smaller than the object");
    Expect(110, 105, White, "fitted: not stretched");
    // The stretched path is hit inside its triangle only.
    EXPECT_TRUE(stretch->PointInObject(150, 5));
    // Stretched to 60 x 30, the triangle's slanted edge is y = x / 2. Scene point (150, 5) is (50,
    // 5) in the shape, above the edge at 25; (110, 25) is (10, 25), below the edge at 5 though
    // still inside the rect.
    EXPECT_FALSE(stretch->PointInObject(110, 25));
}

TEST_F(Shapes, TilingADegeneratePathIsBounded)
{
    auto* p = Add<TvgPath>(200, 100);
    p->Data().SetData("M 0,0 L 0.000001,0 L 0.000001,1000 Z");
    p->SetWrapMode(vgPathTile);
    // A tile 0.000001 wide would need some 200 million columns for a width of 200.
    EXPECT_LE(p->TileCount(), 10000);
    p->Data().SetData("M 0,0 L 0,50");
    // A path of no width cannot be divided by, so it counts as a single column; 100 / 50 = 2 gives
    // the rows.
    EXPECT_EQ(p->TileCount(), 3);  // one column, rows 0..2
    p->Data().SetData("M 0,0 L 0.02,0 L 0.02,0.02 Z");
    // 3e38 / 0.02 is beyond the range of a float as well, so the limit has to take hold before the
    // count becomes an integer.
    p->SetWidth(3e38f);  // a count far beyond any integer
    EXPECT_EQ(p->TileCount(), 10000);
    p->SetWidth(200);
    scene.PaintAll();  // finishes
}

TEST_F(Shapes, ScrollArrowsCarryTheirFixedPaths)
{
    TvgScrollArrowLeft left(nullptr);
    TvgScrollArrowRight right(nullptr);
    EXPECT_EQ(left.Data().GetBounds(), vgRect(0, 0, 100, 100));
    EXPECT_EQ(right.Data().GetBounds(), vgRect(0, 0, 100, 100));
    EXPECT_EQ(left.WrapMode(), vgPathFit);
    // The third point is the arrow's tip: at half height, on the left edge for one and on the
    // right edge for the other.
    EXPECT_EQ(left.Data().PathData[2].Point, vgPoint(0, 50));
    EXPECT_EQ(right.Data().PathData[2].Point, vgPoint(100, 50));
}

// This needs no scene. The suite has a name of its own because GoogleTest does not allow TEST and
// TEST_F under one suite name.
TEST(ShapeClasses, RegisteredUnderShapes)
{
    vgRegisterShapeClasses();
    for (const char* name :
         {"TvgLine", "TvgRectangle", "TvgSidesRectangle", "TvgBlurRectangle", "TvgRoundRect", "TvgBlurRoundRect",
          "TvgEllipse", "TvgCircle", "TvgArc", "TvgPie", "TvgText", "TvgPath", "TvgImage", "TvgPaintBox",
          "TvgScrollArrowLeft", "TvgScrollArrowRight", "TvgCalloutRectangle"}) {
        bool found = false;
        for (auto& [category, cls] : ObjectClassCategories())
            if (category == "Shapes" && cls->Name() == name)
                found = true;
        EXPECT_TRUE(found) << name;
    }
    // Defaults a stream relies on.
    TvgArc arc(nullptr);
    EXPECT_EQ(arc.Fill().Style(), vgBrushNone);
    TvgBlurRectangle blur(nullptr);
    EXPECT_EQ(blur.Stroke().Style(), vgBrushNone);
    TvgRectangle rect(nullptr);
    EXPECT_EQ(rect.Fill().GetSolidColor(), 0xFFE0E0E0u);
    EXPECT_EQ(rect.StrokeThickness(), 1);
}

}  // namespace
