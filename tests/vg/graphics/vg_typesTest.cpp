/*
 * Checks the geometry, matrix, vector and pixel-block routines against results worked out by hand.
 * Several routines change their argument in place, so the tests pass copies or inspect the buffer
 * afterwards. Much of the weight lies on the edges: touching or empty rectangles, zero vectors,
 * singular matrices and blocks that reach past their cells.
 */
#include "vg_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(vgGeometry, NormalizeAngleKeepsDegreesInItsRange)
{
    // Whole turns are added or removed until the angle fits: -190 + 360 = 170. The lower end
    // belongs to the range, so -540 gives -180.
    const struct {
        float in, out;
    } cases[] = {
        {-190, 170}, {370, 10}, {-180, -180}, {720, 0}, {-540, -180}, {359, 359}, {-359, 1},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(vgNormalizeAngle(c.in), c.out) << c.in;
}

TEST(vgGeometry, FitRectShrinksNeverEnlargesAndCentres)
{
    // The ratio is the larger of width and height over those of the bounds. 200x100 in 100x100
    // gives 2, so the size becomes 100x50, centred at top 25. At 0.5 the size is kept and the
    // rectangle is just centred; in the third row the top is 200 + 2.5, rounded to 202.
    const struct {
        TvgRect r, bounds, want;
        float ratio;
    } cases[] = {
        {{0, 0, 50, 20}, {0, 0, 100, 100}, {25, 40, 75, 60}, 0.5f},
        {{0, 0, 200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}, 2},
        {{5, 5, 15, 10}, {100, 200, 120, 210}, {105, 202, 115, 207}, 0.5f},
        {{0, 0, 30, 30}, {0, 0, 0, 100}, {0, 0, 30, 30}, 1},  // zero-area bounds: unchanged
    };
    for (const auto& c : cases) {
        TvgRect r = c.r;
        EXPECT_FLOAT_EQ(vgFitRect(r, c.bounds), c.ratio);
        EXPECT_EQ(r, c.want);
    }
}

TEST(vgGeometry, RectangleRoutines)
{
    TvgRect dest{9, 9, 9, 9};
    EXPECT_FALSE(vgIntersectRect(dest, {0, 0, 10, 10}, {10, 0, 20, 10}));  // touching only
    EXPECT_EQ(dest, TvgRect{});
    // Here a shared edge counts as meeting, whereas vgIntersectRect above returns false for it and
    // clears dest.
    EXPECT_TRUE(vgRectsIntersect({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_TRUE(vgIntersectRect(dest, {0, 0, 10, 10}, {5, -5, 20, 8}));
    EXPECT_EQ(dest, (TvgRect{5, 0, 10, 8}));

    // Without points the result is inverted, left beyond right, and not a zero rectangle.
    EXPECT_EQ(vgBoundsOfPoints({}), (TvgRect{61440, 61440, -61440, -61440}));
    const TvgPoint pts[] = {{3, -1}, {-2, 4}};
    EXPECT_EQ(vgBoundsOfPoints(pts), (TvgRect{-2, -1, 3, 4}));
    EXPECT_EQ(vgNormalizeRect({10, 8, 2, 1}), (TvgRect{2, 1, 10, 8}));
    EXPECT_TRUE(vgIsRectEmpty({0, 0, 0, 5}));
    EXPECT_TRUE(vgIsRectEmpty({0, 0, 5, -1}));
    EXPECT_FALSE(vgIsRectEmpty({0, 0, 1, 1}));
    EXPECT_TRUE(vgPtInRect({10, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(vgPtInRect({10.01f, 5}, {0, 0, 10, 10}));
    TvgRect r{1, 2, 3, 4};
    vgInflateRect(r, -1, 1);
    EXPECT_EQ(r, (TvgRect{2, 1, 2, 5}));
    EXPECT_EQ(vgMinPoint({1, 1}, {0, 1}), (TvgPoint{0, 1}));
    // Picks one whole point, the lower Y first and the lower X on a tie; taking the minimum per
    // coordinate would give {0, 1} here.
    EXPECT_EQ(vgMinPoint({1, 1}, {0, 2}), (TvgPoint{1, 1}));
    TvgRect odd{0, 0, 3, 3};
    EXPECT_EQ(vgRectCenter(odd, {0, 0, 10, 10}), (TvgRect{4, 4, 7, 7}));  // 3.5 rounds to even
}

TEST(vgGeometry, MatricesTransformRowVectors)
{
    TvgMatrix move = IdentityMatrix;
    move.m31 = 10;
    move.m32 = 20;
    // (1, 0) turns to (0, 1) and then moves to (10, 21). Multiplied the other way round, it would
    // move to (11, 20) first and end at (-20, 11).
    const TvgMatrix rotate = vgCreateRotationMatrix(vgDegToRad(90));
    // Rotate first, then move.
    const TvgVector p = vgVectorTransform(vgVector(1, 0), vgMatrixMultiply(rotate, move));
    EXPECT_NEAR(p.X, 10, 1e-5);
    EXPECT_NEAR(p.Y, 21, 1e-5);
    EXPECT_EQ(p.W, 1);

    TvgMatrix m{2, 1, 0, 1, 3, 0, 5, 7, 1};
    TvgMatrix inv = m;
    vgInvertMatrix(inv);
    const TvgMatrix product = vgMatrixMultiply(m, inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product.At(i, j), IdentityMatrix.At(i, j), 1e-5) << i << j;
    EXPECT_FLOAT_EQ(vgMatrixDeterminant(m), 5);

    // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0 and the matrix is
    // replaced by the identity.
    TvgMatrix singular{1, 2, 0, 2, 4, 0, 0, 0, 1};
    vgInvertMatrix(singular);
    EXPECT_EQ(singular, IdentityMatrix);
}

TEST(vgGeometry, VectorsAndAngles)
{
    EXPECT_EQ(vgVectorNormalize(vgVector(0, 0)), (TvgVector{0, 0, 0}));
    const TvgVector n = vgVectorNormalize(vgVector(3, 4));
    EXPECT_FLOAT_EQ(n.X, 0.6f);
    EXPECT_EQ(n.W, 0);
    EXPECT_EQ(vgInvSqrt(0), 1);
    EXPECT_EQ(vgVectorAngleCosine(vgVector(0, 0), vgVector(1, 0)), 0);
    // Parallel vectors whose cosine rounds past 1 still give an angle, not NaN.
    const float angle = vgVectorAngle(vgVector(0.1f, 0.3f), vgVector(0.2f, 0.6f));
    EXPECT_FALSE(std::isnan(angle));
    // The tolerance is wide because near a cosine of 1 a tiny rounding error becomes a much larger
    // angle.
    EXPECT_NEAR(angle, 0, 0.1);
    EXPECT_NEAR(std::fabs(vgVectorAngle(vgVector(1, 0), vgVector(-1, 0))), 180, 1e-3);
    // The angle is signed: turning from the X axis to the Y axis counts as negative.
    EXPECT_NEAR(vgVectorAngle(vgVector(1, 0), vgVector(0, 1)), -90, 1e-3);
    const TvgVector r = vgVectorReflect(vgVector(1, 1), vgVector(0, 1, 0));
    EXPECT_FLOAT_EQ(r.X, 1);
    EXPECT_FLOAT_EQ(r.Y, -1);
}

TEST(vgPixels, BlockRoutinesStayInsideTheirCells)
{
    std::vector<uint32_t> cells(4 * 3, 0);
    // Right and bottom are exclusive and drop from 9 to 4 and 3, so columns 1 to 3 of rows 1 and 2
    // are filled.
    vgFillLongwordsRect(cells.data(), 4, 3, 1, 1, 9, 9, 7);  // right and bottom lowered to the block
    const std::vector<uint32_t> want{0, 0, 0, 0, 0, 7, 7, 7, 0, 7, 7, 7};
    EXPECT_EQ(cells, want);
    vgFillLongwordsRect(cells.data(), 4, 3, 0, 5, 4, 9, 1);  // top past the block: nothing
    EXPECT_EQ(cells, want);

    vgFillLongwords(cells.data(), 2, 0x00123456);
    vgFillAlpha(cells.data(), 1, 0x80);
    EXPECT_EQ(cells[0], 0x80123456u);
    EXPECT_EQ(cells[1], 0x00123456u);
    // Source comes first, destination second. A plain forward copy would overwrite cell 1 before
    // reading it and spread cell 0 over the rest.
    vgMoveLongwords(cells.data(), cells.data() + 1, 3);  // overlapping
    EXPECT_EQ(cells[1], 0x80123456u);
    EXPECT_EQ(cells[2], 0x00123456u);

    char16_t text[] = u"abc";
    vgReverseChars(text, 3);
    EXPECT_EQ(std::u16string(text), u"cba");
    int a = 0, b = 0;
    EXPECT_EQ(vgCompareObjects(&a, &a), 0);
    // Which address is lower is not known, so the test asks just for opposite results.
    EXPECT_EQ(vgCompareObjects(&a, &b), -vgCompareObjects(&b, &a));
}
