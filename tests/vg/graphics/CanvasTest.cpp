// The canvas base: state, dash patterns, polygons, the rectangle with chosen sides, text measures
// and what a back-end must supply.
#include "vg_canvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A canvas that keeps the paths handed to FillPath and DrawPath and measures every character
// as 7 x 13.
class RecordingCanvas : public TvgCanvas {
public:
    RecordingCanvas() : TvgCanvas(false) {}
    void FillPath(const TvgPathData& p, const TvgRect& r, float) override
    {
        fills.push_back(p.PathData);
        rects.push_back(r);
    }
    void DrawPath(const TvgPathData& p, const TvgRect& r, float) override
    {
        draws.push_back(p.PathData);
        rects.push_back(r);
    }
    void MeasureText(TvgRect& r, const TvgRect&, const std::string& text, bool wrap, TvgTextAlign,
                     TvgTextAlign) override
    {
        if (!wrap)
            r.Right = r.Left;
        if (!text.empty())
            r = {r.Left, r.Top, r.Left + 7.0f * float(text.size()), r.Top + 13};
    }
    std::vector<std::vector<TvgPathPoint>> fills, draws;
    std::vector<TvgRect> rects;
};

TEST(Canvas, StartsWithTheDocumentedState)
{
    RecordingCanvas c;
    EXPECT_EQ(c.Fill().Style(), vgBrushSolid);
    EXPECT_EQ(c.Fill().GetSolidColor(), 0xFFFFFFFFu);
    EXPECT_EQ(c.Stroke().GetSolidColor(), 0xFF000000u);
    EXPECT_EQ(c.StrokeThickness, 0);
    EXPECT_EQ(c.StrokeDash(), vgDashSolid);
    EXPECT_TRUE(c.Dash().empty());
    EXPECT_EQ(c.Matrix(), TvgMatrix{});
    EXPECT_EQ(c.Font().Family(), "Tahoma");
    EXPECT_EQ(c.Font().Size(), 11);
    EXPECT_TRUE(c.BeginScene());
}

TEST(Canvas, DashStylesGiveTheirPatterns)
{
    struct Case {
        TvgStrokeDash dash;
        std::vector<float> pattern;
    } cases[] = {
        {vgDashDash, {3, 1}},
        {vgDashDot, {1, 1}},
        {vgDashDashDot, {3, 1, 1, 1}},
        {vgDashDashDotDot, {3, 1, 1, 1, 1, 1}},
        {vgDashSolid, {}},
        {TvgStrokeDash(17), {}},
    };
    for (const Case& k : cases) {
        RecordingCanvas c;
        c.SetCustomDash({5, 5}, 2.5f);  // a custom offset does not survive a named style
        c.SetStrokeDash(k.dash);
        EXPECT_EQ(c.Dash(), k.pattern) << k.dash;
        EXPECT_EQ(c.DashOffset(), 0) << k.dash;
    }
}

TEST(Canvas, SettingTheCurrentDashKeepsTheCustomPattern)
{
    RecordingCanvas c;
    c.SetCustomDash({4, 2}, 1);
    c.SetStrokeDash(vgDashCustom);
    EXPECT_EQ(c.Dash(), (std::vector<float>{4, 2}));
    EXPECT_EQ(c.DashOffset(), 1);
    c.SetStrokeDash(vgDashSolid);
    EXPECT_TRUE(c.Dash().empty());
}

TEST(Canvas, OperationsOfTheBackEndThrowOnTheBase)
{
    RecordingCanvas c;
    EXPECT_THROW(c.FillRect({0, 0, 1, 1}, 0, 0, AllCorners, 1), EAbstractError);
    EXPECT_THROW(c.SaveCanvas(), EAbstractError);
    EXPECT_THROW(c.DrawLine({0, 0}, {1, 1}, 1), EAbstractError);
    EXPECT_FALSE(c.LoadFontFromStream(*std::make_unique<TMemoryStream>()));
}

TEST(Canvas, PolygonsBecomeFiguresAtTheCloseMarker)
{
    RecordingCanvas c;
    // A leading marker gives a close record first; the next point starts a figure.
    c.FillPolygon({ClosePolygon, {1, 1}, {5, 1}, {5, 5}}, 1);
    ASSERT_EQ(c.fills.size(), 1u);
    const auto& first = c.fills[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].Kind, vgPathPointClose);
    EXPECT_EQ(first[1].Kind, vgPathPointMoveTo);
    EXPECT_EQ(first[2].Kind, vgPathPointLineTo);
    EXPECT_EQ(c.rects[0], (TvgRect{1, 1, 5, 5}));

    // Two closed rings: two figures.
    c.DrawPolygon({{0, 0}, {4, 0}, {4, 4}, ClosePolygon, {10, 10}, {12, 10}, {12, 12}, ClosePolygon}, 1);
    const auto& rings = c.draws[0];
    int moves = 0, closes = 0;
    for (const TvgPathPoint& p : rings) {
        moves += p.Kind == vgPathPointMoveTo;
        closes += p.Kind == vgPathPointClose;
    }
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(rings[4].Kind, vgPathPointMoveTo);
    EXPECT_EQ(c.rects[1], (TvgRect{0, 0, 12, 12}));

    // Without a marker the drawn figure stays open.
    c.DrawPolygon({{0, 0}, {4, 0}, {4, 4}}, 1);
    for (const TvgPathPoint& p : c.draws[1])
        EXPECT_NE(p.Kind, vgPathPointClose);
}

TEST(Canvas, ArcsAreFilledAndDrawnOverTheirBounds)
{
    RecordingCanvas c;
    c.DrawArc({50, 50}, {10, 10}, 0, 90, 1);
    c.FillArc({50, 50}, {10, 10}, 0, 360, 1);
    ASSERT_EQ(c.draws.size(), 1u);
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_NEAR(c.rects[1].Left, 40, 0.01);
    EXPECT_NEAR(c.rects[1].Right, 60, 0.01);
}

std::vector<TvgPathPoint> SidesPath(const TvgRect& r, float rx, float ry, TvgCorners corners, TvgSides sides,
                                    TvgCornerType type = vgCornerRound)
{
    TvgPathData p;
    TvgCanvas::BuildRectSidesPath(p, r, rx, ry, corners, sides, type);
    return p.PathData;
}

TEST(Canvas, RectSidesDrawOnlyTheChosenSides)
{
    // Corners only: every side is a move.
    auto cornersOnly = SidesPath({0, 0, 40, 20}, 4, 4, AllCorners, 0);
    int curves = 0, lines = 0;
    for (const TvgPathPoint& p : cornersOnly) {
        curves += p.Kind == vgPathPointCurveTo;
        lines += p.Kind == vgPathPointLineTo;
    }
    EXPECT_EQ(curves, 12);  // four corners of three records
    EXPECT_EQ(lines, 0);

    // Sides only with square corners: a plain outline through the four corners.
    auto outline = SidesPath({0, 0, 40, 20}, 0, 0, 0, AllSides);
    for (size_t i = 1; i < outline.size(); ++i)
        EXPECT_EQ(outline[i].Kind, vgPathPointLineTo) << i;
    TvgPathData p;
    p.PathData = outline;
    EXPECT_EQ(p.GetBounds(), (TvgRect{0, 0, 40, 20}));

    // Only the top side: the left edge is a move, the top edge a line.
    auto top = SidesPath({0, 0, 40, 20}, 0, 0, 0, vgSideBit(vgSideTop));
    EXPECT_EQ(top[1].Kind, vgPathPointMoveTo);  // to (L, T) along the left side
    EXPECT_EQ(top[2].Kind, vgPathPointLineTo);  // to (L + x, T) along the top
}

TEST(Canvas, RectSidesReduceRadiiToHalfTheSide)
{
    auto path = SidesPath({0, 0, 10, 30}, 8, 8, AllCorners, AllSides);
    // The top-left corner ends at (L + x, T) with x reduced to 5.
    EXPECT_EQ(path[0].Point, (TvgPoint{0, 8}));
    EXPECT_EQ(path[3].Point, (TvgPoint{5, 0}));
    EXPECT_EQ(TvgCanvas::ReducedRadius(30, 40), 20);
    EXPECT_EQ(TvgCanvas::ReducedRadius(5, 40), 5);
    // A zero radius on a negative side stays zero instead of dividing by zero.
    EXPECT_EQ(TvgCanvas::ReducedRadius(0, -10), 0);
}

TEST(Canvas, RectSidesCornerKinds)
{
    struct Case {
        TvgCornerType type;
        std::vector<TvgPathPointKind> topLeft;  // records after the first MoveTo
    } cases[] = {
        {vgCornerRound, {vgPathPointCurveTo, vgPathPointCurveTo, vgPathPointCurveTo}},
        {vgCornerBevel, {vgPathPointLineTo}},
        {vgCornerInnerRound, {vgPathPointCurveTo, vgPathPointCurveTo, vgPathPointCurveTo}},
        {vgCornerInnerLine, {vgPathPointLineTo, vgPathPointLineTo, vgPathPointLineTo}},
    };
    for (const Case& k : cases) {
        auto path = SidesPath({0, 0, 40, 40}, 10, 10, AllCorners, AllSides, k.type);
        for (size_t i = 0; i < k.topLeft.size(); ++i)
            EXPECT_EQ(path[1 + i].Kind, k.topLeft[i]) << k.type;
        EXPECT_EQ(path[k.topLeft.size()].Point, (TvgPoint{10, 0})) << k.type;
    }
    // The inner round corner bends towards the rectangle's inside.
    auto inner = SidesPath({0, 0, 40, 40}, 10, 10, AllCorners, AllSides, vgCornerInnerRound);
    EXPECT_EQ(inner[1].Point, (TvgPoint{5, 10}));
}

TEST(Canvas, TextMeasuresOfEmptyTextAreZero)
{
    RecordingCanvas c;
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_EQ(c.TextHeight(""), 0);
    EXPECT_EQ(c.TextWidth("abc"), 21);
    EXPECT_EQ(c.TextHeight("abc"), 13);
}

TEST(Canvas, AssignToAnythingButABitmapIsRefused)
{
    RecordingCanvas c;
    TvgBrush brush;
    EXPECT_THROW(brush.Assign(c), EConvertError);
    // A canvas without buffer still sizes the bitmap.
    TvgBitmap b(3, 3);
    b.Assign(c);
    EXPECT_EQ(b.Width(), 0);
}

}  // namespace
