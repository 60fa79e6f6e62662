/*
 * Checks TvgPathData, a list of records that each hold a kind and a point, where a curve takes
 * three records in a row. Paths are built by calls, by path text or from binary data, and the
 * tests compare the records that result. Others cover bounds, flattening, transforms, streaming
 * and links to a shared path. Expected records are written with the short names M, L, C and Z, so
 * that the tables read like path text.
 */
#include "vg_bounds.h"
#include "vg_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestFiler.h"

namespace {

using Records = std::vector<TvgPathPoint>;
// Short names for the four record kinds used in the expected lists.
constexpr auto M = vgPathPointMoveTo;
constexpr auto L = vgPathPointLineTo;
constexpr auto C = vgPathPointCurveTo;
constexpr auto Z = vgPathPointClose;

// For points that come from trigonometry or summed steps, where exact equality would fail on
// rounding.
void ExpectNear(TvgPoint a, TvgPoint b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
}

// The handler points back to this object, which has to stay in place while the path can still
// fire.
struct ChangeCounter {
    int count = 0;
    TNotifyEvent Event()
    {
        return [this](TPersistent*) { ++count; };
    }
};

}  // namespace

TEST(vgPathData, BuildingOperations)
{
    TvgPathData p;
    p.MoveTo({1, 1});
    p.LineTo({5, 1});
    p.ClosePath();
    // A close record stores the start of its figure, which becomes the current point for what
    // follows.
    EXPECT_EQ(p.PathData, (Records{{M, {1, 1}}, {L, {5, 1}}, {Z, {1, 1}}}));
    // A flat path has no height, so its bottom is moved by 0.001 to keep the box from being empty.
    EXPECT_EQ(p.GetBounds(), (TvgRect{1, 1, 5, 1.001f}));

    TvgPathData rel;
    // An empty path has its current point at the origin.
    rel.LineToRel({2, 3});
    EXPECT_EQ(rel.PathData, (Records{{L, {2, 3}}}));

    TvgPathData curve;
    curve.MoveTo({10, 10});
    // All three points are relative to the point before the curve, not to each other: 10 + 1, 10 +
    // 2, 10 + 3.
    curve.CurveToRel({1, 0}, {2, 0}, {3, 0});
    EXPECT_EQ(curve.PathData, (Records{{M, {10, 10}}, {C, {11, 10}}, {C, {12, 10}}, {C, {13, 10}}}));

    TvgPathData smooth;
    smooth.MoveTo({0, 0});
    smooth.CurveTo({0, 10}, {10, 10}, {10, 0});
    smooth.SmoothCurveTo({20, 0}, {30, 0});
    // The previous second control point (10,10) mirrored about the end point (10,0) gives
    // (10,-10).
    EXPECT_EQ(smooth.PathData[4].Point, (TvgPoint{10, -10}));
    TvgPathData shortSmooth;
    shortSmooth.MoveTo({1, 1});
    shortSmooth.SmoothCurveToRel({2, 2}, {4, 0});  // too few records: C1 is the given C2
    EXPECT_EQ(shortSmooth.PathData[1].Point, (TvgPoint{3, 3}));

    TvgPathData lines;
    // A horizontal line keeps the last Y and a vertical one the last X; without records both are
    // 0.
    lines.HLineTo(4);
    lines.VLineToRel(2);
    lines.HLineToRel(-1);
    EXPECT_EQ(lines.PathData, (Records{{L, {4, 0}}, {L, {4, 2}}, {L, {3, 2}}}));
    EXPECT_EQ(TvgPathData().GetBounds(), TvgRect{});
}

TEST(vgPathData, BoundsOfShapesFarFromTheOrigin)
{
    // Shapes wholly on one side of the origin show that the box grows from the points themselves
    // and not from zero or from a fixed starting value.
    const struct {
        TvgPoint a, b;
        TvgRect bounds;
    } cases[] = {
        {{70000, 70000}, {80000, 90000}, {70000, 70000, 80000, 90000}},
        {{-70000, -90000}, {-80000, -75000}, {-80000, -90000, -70000, -75000}},
        {{-100000, 5}, {100000, 6}, {-100000, 5, 100000, 6}},
    };
    for (const auto& c : cases) {
        TvgPathData p;
        p.MoveTo(c.a);
        p.LineTo(c.b);
        p.ClosePath();
        EXPECT_EQ(p.GetBounds(), c.bounds) << c.a.X << "," << c.a.Y;
    }
}

TEST(vgPathData, RectangleCornersAndEllipse)
{
    TvgPathData round;
    round.AddRectangle({0, 0, 10, 10}, 8, 8, AllCorners, vgCornerRound);
    // Radii halved to fit: the path starts at (0, 5) and the first corner ends at (5, 0).
    EXPECT_EQ(round.PathData.front().Point, (TvgPoint{0, 5}));
    // The control point lies halfway between the start of the corner at (0,5) and the corner point
    // (0,0).
    EXPECT_EQ(round.PathData[1], (TvgPathPoint{C, {0, 2.5f}}));
    EXPECT_EQ(round.PathData[3], (TvgPathPoint{C, {5, 0}}));
    EXPECT_EQ(round.PathData.back(), (TvgPathPoint{Z, {0, 5}}));

    // One move, four corners, three sides between them and one close. A corner is a curve of three
    // records except for the bevel, which is one line, so the totals are 17 and 9.
    const struct {
        TvgCornerType type;
        size_t records;
    } kinds[] = {
        {vgCornerRound, 1 + 4 * 3 + 3 + 1},
        {vgCornerBevel, 1 + 4 + 3 + 1},
        {vgCornerInnerRound, 1 + 4 * 3 + 3 + 1},
        {vgCornerInnerLine, 1 + 4 * 3 + 3 + 1},
    };
    for (const auto& k : kinds) {
        TvgPathData p;
        p.AddRectangle({0, 0, 20, 10}, 2, 2, AllCorners, k.type);
        EXPECT_EQ(p.PathData.size(), k.records) << k.type;
        // Corners of each kind stay inside the rectangle, control points included.
        EXPECT_EQ(p.GetBounds(), (TvgRect{0, 0, 20, 10})) << k.type;
    }
    TvgPathData square;
    square.AddRectangle({0, 0, 20, 10}, 2, 2, vgCornerBit(vgCornerTopRight), vgCornerBevel);
    // Three square corners go through the corner point; the bevelled one does not.
    EXPECT_EQ(square.PathData[1].Point, (TvgPoint{0, 0}));
    // The bevel runs from (18,0) to (20,2), two units to each side of the corner (20,0).
    EXPECT_EQ(square.PathData[3].Point, (TvgPoint{18, 0}));
    EXPECT_EQ(square.PathData[4].Point, (TvgPoint{20, 2}));

    TvgPathData ellipse;
    ellipse.AddEllipse({0, 0, 20, 10});
    // One move and four quarter curves of three records. It starts at the middle of the left side,
    // so two quarters later, at index 6, it is at the middle of the right side.
    EXPECT_EQ(ellipse.PathData.size(), 13u);
    EXPECT_EQ(ellipse.PathData[0].Point, (TvgPoint{0, 5}));
    EXPECT_EQ(ellipse.PathData[6].Point, (TvgPoint{20, 5}));
}

TEST(vgPathData, ArcsArePiecesOfAtMostAQuarter)
{
    TvgPathData full;
    full.AddArc({0, 0}, {10, 10}, 0, 360);
    // 360 degrees make four pieces: 1 + 4 * 3 records, with a piece ending at each third index.
    // The size is asserted because the checks below index into the list.
    ASSERT_EQ(full.PathData.size(), 13u);
    EXPECT_EQ(full.PathData[0].Kind, M);
    ExpectNear(full.PathData[0].Point, {10, 0});
    ExpectNear(full.PathData[3].Point, {0, 10});  // clockwise on screen: +90 degrees is down
    ExpectNear(full.PathData[12].Point, {10, 0});

    TvgPathData tiny;
    tiny.AddArc({0, 0}, {10, 10}, 0, 1e-11f);
    // A sweep this small adds nothing, not even the move to its start.
    EXPECT_TRUE(tiny.IsEmpty());

    TvgPathData joined;
    joined.MoveTo({0, 0});
    joined.AddArc({0, 0}, {10, 5}, 90, -90.5f);  // a remainder under 0.01 rad joins the quarter
    // One move, one line and a single curve. The half degree beyond the quarter is about 0.0087
    // rad, so it gets no curve of its own. As the path already has a point, the arc is joined to
    // it by a line and not by a move.
    ASSERT_EQ(joined.PathData.size(), 5u);
    EXPECT_EQ(joined.PathData[1].Kind, L);
    ExpectNear(joined.PathData[1].Point, {0, 5});
    // The end angle is 90 - 90.5 = -0.5 degrees, on radii 10 and 5.
    ExpectNear(joined.PathData[4].Point, {10 * std::cos(vgDegToRad(-0.5f)), 5 * std::sin(vgDegToRad(-0.5f))});
}

TEST(vgPathData, FlattenToPolygonClosesFigures)
{
    TvgPathData tri;
    tri.SetData("M 0,0 L 10,0 L 10,10 Z");
    TvgPolygon poly;
    EXPECT_EQ(tri.FlattenToPolygon(poly), (TvgPoint{10, 10}));
    // Closing repeats the start point and then adds the ClosePolygon marker.
    EXPECT_EQ(poly, (TvgPolygon{{0, 0}, {10, 0}, {10, 10}, {0, 0}, ClosePolygon}));

    TvgPathData empty;
    // The polygon still holds the triangle; an empty path has to clear it.
    EXPECT_EQ(empty.FlattenToPolygon(poly), TvgPoint{});
    EXPECT_TRUE(poly.empty());

    TvgPathData curve;
    curve.MoveTo({0, 0});
    curve.CurveTo({0, 100}, {100, 100}, {100, 0});
    ChangeCounter changes;
    curve.OnChanged = changes.Event();
    // Replaces the curves by lines within the path itself and reports that as one change.
    curve.Flatten(0.25f);
    EXPECT_EQ(changes.count, 1);
    EXPECT_GT(curve.PathData.size(), 10u);
    for (const TvgPathPoint& r : curve.PathData)
        EXPECT_NE(r.Kind, C);
    ExpectNear(curve.PathData.back().Point, {100, 0}, 0.01f);  // t is summed in single precision

    // A curve far larger than its tolerance still gets a bounded number of points.
    TvgPathData huge;
    huge.MoveTo({0, 0});
    // The control point is close to the largest float, so distances computed from it can overflow,
    // while the two ends nearly coincide.
    huge.CurveTo({0, 3e38f}, {1, 0}, {0, 0.001f});
    huge.FlattenToPolygon(poly);
    EXPECT_LE(poly.size(), 5000u);
    empty.OnChanged = changes.Event();
    empty.Flatten();
    EXPECT_EQ(changes.count, 1);  // an empty path is left alone
}

TEST(vgPathData, TransformsSkipCloseRecords)
{
    TvgPathData p;
    p.SetData("M 1,1 L 2,1 Z");
    p.Offset(10, 0);
    p.Scale(2, 3);
    // (1 + 10) * 2 = 22 and 1 * 3 = 3. The close record keeps its old point (1,1).
    EXPECT_EQ(p.PathData, (Records{{M, {22, 3}}, {L, {24, 3}}, {Z, {1, 1}}}));
    TvgMatrix m = IdentityMatrix;
    m.m32 = 5;
    p.ApplyMatrix(m);
    EXPECT_EQ(p.PathData[0].Point, (TvgPoint{22, 8}));
}

TEST(vgPathText, ReadsTheCommandLanguage)
{
    // Further pairs after M become lines, but H and L read one set of values and skip the rest.
    // After Z the current point is the start of the figure. A broken number such as 1.5.5 drops
    // its command and reading goes on at the next one. A bare M counts as 0,0, while half a pair
    // gives nothing. A stray comma is skipped; a semicolon ends the reading, and what was read
    // before it stays.
    const struct {
        const char* text;
        Records want;
    } cases[] = {
        {"M 1,0 L 1,1 L 0,0.500 L 1,0 Z", {{M, {1, 0}}, {L, {1, 1}}, {L, {0, 0.5f}}, {L, {1, 0}}, {Z, {1, 0}}}},
        {"M0,0L10,0", {{M, {0, 0}}, {L, {10, 0}}}},
        {"M 0 0 10 0 10 10", {{M, {0, 0}}, {L, {10, 0}}, {L, {10, 10}}}},
        {"m 5,5 l 1,0 z l 0,1", {{M, {5, 5}}, {L, {6, 5}}, {Z, {5, 5}}, {L, {5, 6}}}},
        {"M 0,0 H 10 20", {{M, {0, 0}}, {L, {10, 0}}}},
        {"M 0,0 L 1.5.5,2 L 3,3", {{M, {0, 0}}, {L, {3, 3}}}},
        {"M 0,0 A 0,0 0 0,1 20,0", {{M, {0, 0}}}},
        {"   ", {}},
        {"", {}},
        {"10,10 L 5,5", {}},
        {"M 1-2", {{M, {1, -2}}}},
        {"M", {{M, {0, 0}}}},
        {"M 5", {}},
        {"M\t1,\r\n2 Zm 1,1", {{M, {1, 2}}, {Z, {1, 2}}, {M, {2, 3}}}},
        {"L 1,1 .5,.5", {{L, {1, 1}}}},
        {"M 0,0 V 3 v 2 h -1", {{M, {0, 0}}, {L, {0, 3}}, {L, {0, 5}}, {L, {-1, 5}}}},
        {"M 0,0 L 1e1,2e-1", {{M, {0, 0}}, {L, {10, 0.2f}}}},
        {"M 0,0 , L 1,1", {{M, {0, 0}}, {L, {1, 1}}}},
        {"M 0,0 ; L 1,1", {{M, {0, 0}}}},
    };
    for (const auto& c : cases) {
        TvgPathData p;
        ChangeCounter changes;
        p.OnChanged = changes.Event();
        p.SetData(c.text);
        EXPECT_EQ(p.PathData, c.want) << '"' << c.text << '"';
        // Each SetData reports one change, even when the text yields no records.
        EXPECT_EQ(changes.count, 1) << c.text;
    }
}

TEST(vgPathText, CurvesAndSmoothCurves)
{
    TvgPathData p;
    p.SetData("M 0,0 C 0,10 10,10 10,0 20,-10 30,-10 30,0 S 40,10 50,0 c 1,1 2,2 3,3");
    // One move, two curves from a single C, then one S and one c of three records each.
    ASSERT_EQ(p.PathData.size(), 1u + 6 + 3 + 3);
    EXPECT_EQ(p.PathData[6].Point, (TvgPoint{30, 0}));
    // (30,-10) mirrored about (30,0).
    EXPECT_EQ(p.PathData[7].Point, (TvgPoint{30, 10}));  // reflected second control point
    // The relative curve starts from (50,0), where S ended.
    EXPECT_EQ(p.PathData[12].Point, (TvgPoint{53, 3}));
}

// Quadratic segments become the cubic curve that draws the same parabola (the icons of the pages use
// them); T reflects the previous quadratic control point, or starts at the current point.
TEST(vgPathText, QuadraticSegmentsAreDrawnAsCubicCurves)
{
    constexpr auto C = vgPathPointCurveTo;
    // Each cubic control point lies two thirds of the way from its end of the curve to the
    // quadratic control point. For Q 6,6 12,0 from the origin that gives 6 * 2/3 = 4 and 12 - 6 *
    // 2/3 = 8. T mirrors (6,6) about (12,0) to (18,-6), hence (16,-4). After a line there is
    // nothing to mirror, and T uses the current point. A Q without its end point is dropped.
    const struct {
        const char* text;
        Records want;
    } cases[] = {
        {"M 0,0 Q 6,6 12,0 L 20,0", {{M, {0, 0}}, {C, {4, 4}}, {C, {8, 4}}, {C, {12, 0}}, {L, {20, 0}}}},
        {"m 3,0 q 6,6 12,0", {{M, {3, 0}}, {C, {7, 4}}, {C, {11, 4}}, {C, {15, 0}}}},
        {"M 0,0 Q 6,6 12,0 18,-6 24,0",
         {{M, {0, 0}}, {C, {4, 4}}, {C, {8, 4}}, {C, {12, 0}}, {C, {16, -4}}, {C, {20, -4}}, {C, {24, 0}}}},
        {"M 0,0 Q 6,6 12,0 T 24,0",
         {{M, {0, 0}}, {C, {4, 4}}, {C, {8, 4}}, {C, {12, 0}}, {C, {16, -4}}, {C, {20, -4}}, {C, {24, 0}}}},
        {"M 0,0 Q 6,6 12,0 t 12,0",
         {{M, {0, 0}}, {C, {4, 4}}, {C, {8, 4}}, {C, {12, 0}}, {C, {16, -4}}, {C, {20, -4}}, {C, {24, 0}}}},
        {"M 0,0 T 12,0", {{M, {0, 0}}, {C, {0, 0}}, {C, {4, 0}}, {C, {12, 0}}}},
        {"M 0,0 Q 6,6 12,0 L 12,6 T 24,6",
         {{M, {0, 0}}, {C, {4, 4}}, {C, {8, 4}}, {C, {12, 0}}, {L, {12, 6}}, {C, {12, 6}}, {C, {16, 6}}, {C, {24, 6}}}},
        {"M 0,0 Q 6,6 L 1,1", {{M, {0, 0}}, {L, {1, 1}}}},
        {"M 17,3 Q 21,3 21,7", {{M, {17, 3}}, {C, {19.6667f, 3}}, {C, {21, 4.3333f}}, {C, {21, 7}}}},
    };
    for (const auto& c : cases) {
        TvgPathData p;
        p.SetData(c.text);
        // Asserted, since the loop reads both lists by the same index.
        ASSERT_EQ(p.PathData.size(), c.want.size()) << '"' << c.text << '"';
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(p.PathData[i].Kind, c.want[i].Kind) << '"' << c.text << "\" record " << i;
            EXPECT_NEAR(p.PathData[i].Point.X, c.want[i].Point.X, 1e-3) << '"' << c.text << "\" record " << i;
            EXPECT_NEAR(p.PathData[i].Point.Y, c.want[i].Point.Y, 1e-3) << '"' << c.text << "\" record " << i;
        }
    }
}

// The first control point of a smooth curve is reflected once the path holds three records, and
// is the given second control point below that.
TEST(vgPathText, SmoothCurveReflectsFromThreeRecordsOn)
{
    const struct {
        const char* text;
        TvgPoint c1;
    } cases[] = {
        {"M 0,0 L 10,0 S 20,5 30,0", {20, 5}},                 // two records
        {"M 0,0 L 10,0 L 10,10 S 20,5 30,0", {10, 20}},        // three: 2 x (10,10) - (10,0)
        {"M 0,0 L 4,0 L 10,0 L 10,10 S 20,5 30,0", {10, 20}},  // four
    };
    for (const auto& c : cases) {
        TvgPathData p;
        p.SetData(c.text);
        ASSERT_GE(p.PathData.size(), 3u) << c.text;
        // S adds three records at the end, so the third from last is its first control point.
        EXPECT_EQ(p.PathData[p.PathData.size() - 3].Point, c.c1) << c.text;
    }
}

TEST(vgPathText, EllipticalArcs)
{
    TvgPathData p;
    p.SetData("M 0,0 A 10,10 0 0,1 20,0");
    // The end points are 20 apart with radius 10, which makes a half circle: two quarter curves
    // after the move. Index 3 is the point between them, above the line for sweep flag 1.
    ASSERT_EQ(p.PathData.size(), 7u);
    ExpectNear(p.PathData[3].Point, {10, -10});
    ExpectNear(p.PathData[6].Point, {20, 0});
    TvgPathData negative;
    negative.SetData("M 0,0 A 10,-10 0 0,1 20,0");
    // The sign of a radius is ignored.
    EXPECT_EQ(negative.PathData, p.PathData);

    // The other sweep goes below; a radius too small is scaled up to reach the end point.
    TvgPathData below;
    below.SetData("M 0,0 A 2,2 0 0,0 20,0");
    ASSERT_EQ(below.PathData.size(), 7u);
    // Radius 2 cannot span 20 units, so it grows to 10 and the lowest point is at Y = 10.
    ExpectNear(below.PathData[3].Point, {10, 10});

    // A large arc with rotation: ends at the end point, relative form from the last point.
    TvgPathData large;
    large.SetData("M 10,10 a 10,5 30 1,1 10,0");
    ExpectNear(large.LastPoint(), {20, 10});
    // More than 7 records means more than two quarter pieces, so the long way round was taken.
    EXPECT_GT(large.PathData.size(), 7u);
}

TEST(vgPathText, WritesAbsoluteCommandsEachFollowedByABlank)
{
    TvgPathData p;
    p.SetData("M 1,0 L 1,1 L 0,0.500 L 1,0 Z");
    EXPECT_EQ(p.GetData(), "M 1,0 L 1,1 L 0,0.500 L 1,0 Z ");
    p.SetData("m 1,1 c 1,0 2,0 3,0");
    // Relative input is written as absolute points: 1 + 1, 1 + 2 and 1 + 3.
    EXPECT_EQ(p.GetData(), "M 1,1 C 2,1 3,1 4,1 ");
    EXPECT_EQ(TvgPathData().GetData(), "");
}

TEST(vgPathText, TextThenBinaryThenTextIsTheSamePath)
{
    // The numbers have at most three decimals, which is what GetData writes; finer values would
    // not survive the text.
    const char* texts[] = {
        "M 1,0 L 1,1 L 0,0.500 L 1,0 Z ",
        "M 0,0 C 0,10.250 10,10 10,0 L -3.125,7 Z M 5,5 L 6,6 ",
        "M 0.100,-0.250 c 1,1 2,2 3,3 s 1,0 2,0 z",
    };
    for (const char* text : texts) {
        TvgPathData a;
        a.SetData(text);
        TvgPathData b;
        b.LoadPathBinary(a.SavePathBinary());
        EXPECT_EQ(b.PathData, a.PathData) << text;
        TvgPathData c;
        c.SetData(b.GetData());
        EXPECT_EQ(c.PathData, a.PathData) << text;
        EXPECT_EQ(c.GetData(), a.GetData()) << text;
    }
}

TEST(vgPathBinary, ReadsFullAndPackedRecords)
{
    TvgPathData p;
    p.SetData("M 1,2 L 3,4 Z");
    const TBytes full = p.SavePathBinary();
    // The data is a count of 4 bytes, then 12 bytes per record: the kind in the first byte, three
    // bytes of filling, then X and Y as 4-byte floats. The kinds of the first two records are
    // therefore at 4 and 16.
    ASSERT_EQ(full.size(), 4u + 12 * 3);
    EXPECT_EQ(full[4], 0);
    EXPECT_EQ(full[16], 1);

    // Rebuilds the data in its packed form, where the kind byte is followed directly by the 8
    // coordinate bytes. Three records then take 4 + 27 = 31 bytes instead of 40, and both forms
    // have to load alike.
    TBytes packed(full.begin(), full.begin() + 4);
    for (int i = 0; i < 3; ++i) {
        packed.push_back(full[4 + 12 * i]);
        packed.insert(packed.end(), full.begin() + 8 + 12 * i, full.begin() + 16 + 12 * i);
    }
    TvgPathData q;
    q.LoadPathBinary(packed);
    EXPECT_EQ(q.PathData, p.PathData);

    // Style paths: 52 bytes hold 4 full records, 64 bytes hold 5.
    TvgPathData four;
    four.SetData("M 0,0 L 1,1 L 2,2 Z");
    EXPECT_EQ(four.SavePathBinary().size(), 52u);

    // A count of zero is valid and empties the path, which still held three records.
    TBytes zero = {0, 0, 0, 0};
    q.LoadPathBinary(zero);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(vgPathBinary, RefusesDataThatDoesNotHoldWhatItAnnounces)
{
    TvgPathData source;
    source.SetData("M 0,0 C 1,1 2,2 3,3");
    const TBytes good = source.SavePathBinary();

    // Writes n over the count, lowest byte first, and leaves the records alone. The good data
    // holds 4 records in 52 bytes; 5 would need 64 full or 49 packed, so neither form fits.
    auto withCount = [&](int32_t n) {
        TBytes b = good;
        for (int i = 0; i < 4; ++i)
            b[i] = uint8_t(uint32_t(n) >> (8 * i));
        return b;
    };
    TBytes badKind = good;
    // Offset 16 is the kind byte of the second record.
    badKind[4 + 12] = 7;
    // Count and length agree here, so it is the incomplete curve that has to be refused.
    TBytes cutCurve = withCount(3);
    cutCurve.resize(4 + 12 * 3);
    const TBytes cases[] = {
        {},                                   // no count
        {1, 0},                               // count cut short
        withCount(5),                         // more records than data
        withCount(0x7FFFFFFF),                // a huge count allocates nothing
        badKind,                              // unknown kind
        cutCurve,                             // a curve of two points
        TBytes(good.begin(), good.end() - 1)  // last record cut
    };
    for (const TBytes& bytes : cases) {
        TvgPathData p;
        p.SetData("M 9,9");
        EXPECT_THROW(p.LoadPathBinary(bytes), EReadError) << bytes.size();
        EXPECT_EQ(p.PathData, (Records{{M, {9, 9}}}));  // nothing lost
    }
}

TEST(vgPathData, StreamsRecordsAsPathAndNeverWritesData)
{
    TvgPathData p;
    // An empty path is not written at all.
    EXPECT_FALSE(Define(p).Writes("Path"));
    p.SetData("M 1,2 L 3,4");
    RecordingFiler filer = Define(p);
    ASSERT_TRUE(filer.Writes("Path"));
    const TBytes bytes = filer.entries["Path"].writeBinary();
    EXPECT_EQ(bytes.size(), 4u + 2 * 12);

    TvgPathData read;
    int changes = 0;
    read.OnChanged = [&](TPersistent*) { ++changes; };
    // Streaming puts the records in silently, whereas setting the Data text below reports a
    // change.
    Define(read).entries["Path"].readBinary(bytes);
    EXPECT_EQ(read.PathData, p.PathData);
    EXPECT_EQ(changes, 0);  // reading fires no event

    const TPropInfo* data = p.ClassInfo().FindProperty("Data");
    ASSERT_NE(data, nullptr);
    // Data gives access to the path as text but is not stored; the records are stored under Path.
    EXPECT_FALSE(data->IsStored(p));
    SetPropValue(read, "Data", TVariant("M 0,0 L 5,5"));
    EXPECT_EQ(read.PathData.size(), 2u);
    EXPECT_EQ(changes, 1);
}

TEST(vgPathData, ResourceLinkAndAssign)
{
    // A shared path with one listener slot: a later registration replaces the earlier one, and
    // removal empties the slot whoever asks. It sends no notifications of its own.
    class PathSource : public IvgPathSource, public TPersistent {
    public:
        void AddFreeNotify(TPersistent* o) override { listener = o; }
        void RemoveFreeNotify(TPersistent*) override { listener = nullptr; }
        std::string GetResourceName() const override { return "Arrow"; }
        TPersistent* LinkObject() override { return this; }
        TvgPathData* GetResourcePath() override { return &path; }
        TvgPathData path;
        TPersistent* listener = nullptr;
    } arrow;
    arrow.path.SetData("M 0,0 L 1,1");
    // The lookup is global and refers to the local arrow, so it has to be taken out before this
    // test ends.
    vgSetResourceLookup(
        [&](const std::string& name) -> IvgLinkTarget* { return vgSameText(name, "arrow") ? &arrow : nullptr; });

    TvgPathData linked;
    linked.SetResourceName("ARROW");
    EXPECT_EQ(linked.ResourcePath(), &arrow.path);
    // After resolving, the name is spelled as the target gives it.
    EXPECT_EQ(linked.ResourceName(), "Arrow");

    TvgPathData copy;
    copy.SetData("M 9,9");
    copy.Assign(linked);  // the link, not the records
    EXPECT_EQ(copy.Resource(), &arrow);
    // The one record from before is still there.
    EXPECT_EQ(copy.PathData.size(), 1u);

    TvgPathData plain;
    plain.SetData("M 2,2 L 3,3 Z");
    copy.Assign(plain);  // records copied, own link kept
    EXPECT_EQ(copy.PathData, plain.PathData);
    EXPECT_EQ(copy.Resource(), &arrow);

    // Called by hand, because arrow does not tell its listener. The link is cleared but the name
    // is kept.
    linked.FreeNotification(&arrow);
    EXPECT_EQ(linked.Resource(), nullptr);
    EXPECT_EQ(linked.ResourceName(), "Arrow");
    vgSetResourceLookup(nullptr);
    // The name is still set, but without a lookup it leads nowhere.
    EXPECT_EQ(linked.ResourcePath(), nullptr);
    EXPECT_THROW(linked.Assign(TvgBounds()), EConvertError);
    // copy still refers to arrow, so the link is dropped while arrow exists.
    copy.SetResource(nullptr);
}
