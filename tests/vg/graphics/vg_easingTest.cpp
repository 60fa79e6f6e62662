/*
 * Checks the easing curves, which map a time t in 0..d to a value that runs from b to b + c.
 * AllCurves brings the curves to one signature so that the rules they share, start, end and
 * middle, are tested in one loop. The later tests pin single values, overshoot and the bounce
 * helpers.
 */
#include "vg_easing.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Curve = std::function<double(TvgAnimationType, double, double, double, double)>;

// Pairs a curve with its name, which the failure messages print.
struct NamedCurve {
    const char* name;
    Curve f;
};

// Linear has no In/Out type, so its wrapper drops that argument. Back and Elastic take further
// shape parameters, which their wrappers pass as 0.
std::vector<NamedCurve> AllCurves()
{
    return {
        {"Linear",
         [](TvgAnimationType, double t, double b, double c, double d) { return vgInterpolateLinear(t, b, c, d); }},
        {"Quadratic", vgInterpolateQuadratic},
        {"Cubic", vgInterpolateCubic},
        {"Quartic", vgInterpolateQuartic},
        {"Quintic", vgInterpolateQuintic},
        {"Sinusoidal", vgInterpolateSinusoidal},
        {"Exponential", vgInterpolateExponential},
        {"Circular", vgInterpolateCircular},
        {"Bounce", vgInterpolateBounce},
        {"Back", [](TvgAnimationType k, double t, double b, double c,
                    double d) { return vgInterpolateBack(k, t, b, c, d, 0); }},
        {"Elastic", [](TvgAnimationType k, double t, double b, double c,
                       double d) { return vgInterpolateElastic(k, t, b, c, d, 0, 0); }},
    };
}

}  // namespace

TEST(vgEasing, EveryCurveStartsAtBAndEndsAtBPlusC)
{
    for (const NamedCurve& curve : AllCurves())
        for (TvgAnimationType type : {vgAnimationIn, vgAnimationOut, vgAnimationInOut}) {
            // With b = 3, c = 5 and d = 2, time 0 gives 3 and time 2 gives 3 + 5 = 8.
            EXPECT_NEAR(curve.f(type, 0, 3, 5, 2), 3, 1e-9) << curve.name << type;
            EXPECT_NEAR(curve.f(type, 2, 3, 5, 2), 8, 1e-9) << curve.name << type;
        }
}

TEST(vgEasing, InOutCurvesPassTheMiddle)
{
    for (const NamedCurve& curve : AllCurves())
        EXPECT_NEAR(curve.f(vgAnimationInOut, 1, 0, 1, 2), 0.5, 1e-9) << curve.name;
}

TEST(vgEasing, MidpointsOfInAndOutForms)
{
    // In forms are powers of t, here 0.5 squared. Out forms mirror them: cubic gives 1 - 0.5^3 =
    // 0.875.
    EXPECT_DOUBLE_EQ(vgInterpolateQuadratic(vgAnimationIn, 0.5, 0, 1, 1), 0.25);
    EXPECT_DOUBLE_EQ(vgInterpolateQuadratic(vgAnimationOut, 0.5, 0, 1, 1), 0.75);
    EXPECT_DOUBLE_EQ(vgInterpolateCubic(vgAnimationOut, 0.5, 0, 1, 1), 0.875);
    EXPECT_DOUBLE_EQ(vgInterpolateQuartic(vgAnimationIn, 0.5, 0, 1, 1), 0.0625);
    EXPECT_DOUBLE_EQ(vgInterpolateQuintic(vgAnimationOut, 0.5, 0, 1, 1), 1 - 1.0 / 32);
    EXPECT_NEAR(vgInterpolateSinusoidal(vgAnimationOut, 0.5, 0, 1, 1), 0.70710678, 1e-8);
    // 2^(10 * (0.5 - 1)) = 2^-5 = 1/32.
    EXPECT_DOUBLE_EQ(vgInterpolateExponential(vgAnimationIn, 0.5, 0, 1, 1), 1.0 / 32);
    // Back overshoots below the start and is not clamped.
    EXPECT_LT(vgInterpolateBack(vgAnimationIn, 0.2, 0, 1, 1, 0), 0);
    EXPECT_GT(vgInterpolateElastic(vgAnimationOut, 0.1, 0, 1, 1, 0, 0), 1);
}

TEST(vgEasing, BounceOutTouchesTheEndAtItsBounces)
{
    // The curve is made of parabolas that meet the end value at these times.
    for (double t : {1 / 2.75, 2 / 2.75, 2.5 / 2.75, 1.0})
        EXPECT_NEAR(vgBounceOut(t, 0, 1, 1), 1, 1e-12) << t;
    // Bounce in is bounce out run backwards and turned over. At t = 0.5 of 1 the mirrored time is
    // 0.5 again, so both sides use the same argument.
    EXPECT_NEAR(vgBounceIn(0.5, 2, 4, 1), 2 + 4 - vgBounceOut(0.5, 0, 4, 1), 1e-12);
}
