/*
 * Checks that bounds, positions, transforms and splines compute the right numbers, report their
 * changes and stream themselves. Event tests hook a Counter to an object, drive its setters and
 * compare the running total, so the statements of such a test depend on their order. Streaming
 * tests go through Define, whose RecordingFiler holds the read and write callbacks that an object
 * registers, and call those callbacks directly without a stream.
 */
#include "vg_bounds.h"
#include "vg_spline.h"

#include <gtest/gtest.h>

#include "TestFiler.h"

namespace {

// The handler captures the address of this Counter, so the Counter must stay where it is for as
// long as the event can fire.
struct Counter {
    int count = 0;
    TNotifyEvent Event()
    {
        return [this](TPersistent*) { ++count; };
    }
};

}  // namespace

TEST(vgBounds, SettersFireOnlyOnChange)
{
    TvgBounds b;
    Counter changes;
    b.OnChange = changes.Event();
    // A new TvgBounds is all zeros, so both calls set what is already there.
    b.SetLeft(0);
    b.SetRect({0, 0, 0, 0});
    EXPECT_EQ(changes.count, 0);
    b.SetRect({1, 2, 3, 4});
    EXPECT_EQ(changes.count, 1);
    b.SetBottom(5);
    EXPECT_EQ(changes.count, 2);
    TvgBounds other({1, 2, 3, 5});
    b.Assign(other);
    EXPECT_EQ(changes.count, 2);  // equal: nothing
    TvgPosition p;
    // A position is a TPersistent but not bounds; the failed Assign must leave the rectangle as it
    // was.
    EXPECT_THROW(b.Assign(p), EConvertError);
    EXPECT_EQ(b.GetRect(), (TvgRect{1, 2, 3, 5}));
}

TEST(vgBounds, MarginAndPaddingRectangles)
{
    TvgBounds b({2, 2, 2, 2});
    // Margins move each side inwards (100 - 2 = 98, 50 - 2 = 48); padding moves each side outwards
    // by the same amounts.
    EXPECT_EQ(b.MarginRect({0, 0, 100, 50}), (TvgRect{2, 2, 98, 48}));
    EXPECT_EQ(b.PaddinRect({0, 0, 100, 50}), (TvgRect{-2, -2, 102, 52}));
    EXPECT_TRUE(b.Empty());  // right - left = 0
    // MarginEmpty looks at the four sides, not at the width between them, so {2,2,2,2} is Empty
    // but not MarginEmpty.
    EXPECT_FALSE(b.MarginEmpty());
    EXPECT_TRUE(TvgBounds().MarginEmpty());
    EXPECT_EQ(TvgBounds({1, 1, 4, 9}).Height(), 8);
}

TEST(vgBounds, RectPropertyIsWrittenOnlyAwayFromTheDefault)
{
    TvgBounds b;
    EXPECT_FALSE(Define(b).Writes("Rect"));
    b.SetLeft(2);
    RecordingFiler filer = Define(b);
    ASSERT_TRUE(filer.Writes("Rect"));
    EXPECT_EQ(filer.entries["Rect"].write().ToString(), "(2,0,0,0)");

    TvgBounds read({5, 5, 5, 5});
    Counter changes;
    read.OnChange = changes.Event();
    Define(read).entries["Rect"].read(TVariant("(0,-9,0,0)"));
    EXPECT_EQ(read.GetRect(), (TvgRect{0, -9, 0, 0}));
    // Unreadable text reads as the zero rectangle. That differs from (0,-9,0,0), so it counts as
    // the second change.
    Define(read).entries["Rect"].read(TVariant("garbage"));
    EXPECT_EQ(read.GetRect(), TvgRect{});
    EXPECT_EQ(changes.count, 2);
}

TEST(vgPosition, PointSetterAlwaysFiresAndStreams)
{
    TvgPosition p({1, 0.5f});
    Counter changes;
    p.OnChange = changes.Event();
    p.SetX(1);
    EXPECT_EQ(changes.count, 0);
    // SetX compares first, SetPoint does not: the same value fires here.
    p.SetPoint({1, 0.5f});
    EXPECT_EQ(changes.count, 1);
    // The point given to the constructor is the default that streaming compares with.
    EXPECT_FALSE(Define(p).Writes("Point"));
    p.SetY(265);
    p.SetX(266);
    RecordingFiler filer = Define(p);
    EXPECT_EQ(filer.entries["Point"].write().ToString(), "(266,265)");
    Define(p).entries["Point"].read(TVariant("(266,265)"));  // equal, yet fires
    EXPECT_EQ(changes.count, 4);
    // Reflecting on the normal (0,1) flips the sign of Y and leaves X alone.
    p.Reflect(vgVector(0, 1, 0));
    EXPECT_EQ(p.GetPoint(), (TvgPoint{266, -265}));
    EXPECT_EQ(p.GetVector().W, 1);
}

TEST(vgTransform, MatrixRotatesThenScalesThenMoves)
{
    TvgTransform t;
    Counter changes;
    t.OnChanged = changes.Event();
    t.Position().SetPoint({10, 20});
    t.Scale().SetPoint({2, 3});
    t.SetRotateAngle(90);
    // (1,0) turned by 90 degrees is (0,1), scaled by (2,3) is (0,3), moved by (10,20) is (10,23).
    // Another order of steps would give another point.
    const TvgVector v = vgVectorTransform(vgVector(1, 0), t.Matrix());
    EXPECT_NEAR(v.X, 10, 1e-5);
    EXPECT_NEAR(v.Y, 23, 1e-5);
    EXPECT_EQ(changes.count, 3);

    const TvgMatrix before = t.Matrix();
    // Moving the centre to the origin is reported as a change, yet the matrix stays the same.
    t.RotateCenter().SetPoint({0, 0});
    EXPECT_EQ(changes.count, 4);
    EXPECT_EQ(t.Matrix(), before);

    TvgTransform copy;
    Counter copyChanges;
    copy.OnChanged = copyChanges.Event();
    copy.Assign(t);
    // Assign copies several parts but reports them as one change.
    EXPECT_EQ(copyChanges.count, 1);
    EXPECT_EQ(copy.Matrix(), t.Matrix());
    EXPECT_EQ(copy.RotateCenter().GetPoint(), TvgPoint{});
    EXPECT_THROW(copy.Assign(TvgBounds()), EConvertError);
}

TEST(vgTransform, PublishesItsPartsByName)
{
    TvgTransform t;
    SetPropValue(t, "RotateAngle", TVariant(45.0));
    SetPropValue(t, "Position.X", TVariant(7.0));
    EXPECT_EQ(t.RotateAngle(), 45);
    EXPECT_EQ(t.Matrix().m31, 7);
    EXPECT_EQ(GetPropValue(t, "Scale.Y").ToFloat(), 1);
}

TEST(vgSpline, PassesThroughItsPoints)
{
    TvgSpline line({{0, 0}, {10, 0}, {20, 0}});
    float x, y;
    // The whole part of t picks the segment; 3 and -1 lie beyond the ends and must still stay on
    // the line.
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f, 2.0f, 3.0f, -1.0f}) {
        line.SplineXY(t, x, y);
        EXPECT_NEAR(y, 0, 1e-5) << t;
    }
    line.SplineXY(1, x, y);
    EXPECT_NEAR(x, 10, 1e-4);
    line.SplineXY(3, x, y);
    EXPECT_NEAR(x, 30, 1e-3);  // the last segment continues past the end

    const TvgPolygon points{{0, 0}, {5, 8}, {12, -3}, {20, 4}};
    TvgSpline curve(points);
    for (size_t i = 0; i < points.size(); ++i) {
        curve.SplineXY(float(i), x, y);
        EXPECT_NEAR(x, points[i].X, 1e-3) << i;
        EXPECT_NEAR(y, points[i].Y, 1e-3) << i;
    }

    // One point makes no segment, so the result is (0,0) and not the point itself.
    TvgSpline single({{3, 4}});
    single.SplineXY(0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
