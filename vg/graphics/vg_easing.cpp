/*
 * Computes animation values along easing curves. Time is first turned into a fraction of D, or of
 * D / 2 for the InOut forms, which join two half-height curves at the midpoint; the fraction is
 * then shaped, scaled by C and shifted by B. Nothing is clamped and no state is kept, so callers
 * must pass a nonzero D and keep T within 0 .. D. The power curves share PowerEase, and the bounce
 * forms are all built from vgBounceOut.
 */
#include "vg_easing.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
}

double vgInterpolateLinear(double t, double b, double c, double d) { return c * t / d + b; }

double vgInterpolateQuadratic(TvgAnimationType type, double t, double b, double c, double d) {
    switch (type) {
    case vgAnimationIn: {
        const double x = t / d;
        return c * x * x + b;
    }
    case vgAnimationOut: {
        const double x = t / d;
        return -c * x * (x - 2) + b;
    }
    case vgAnimationInOut: {
        const double u = t / (d / 2);
        if (u < 1) return c / 2 * u * u + b;
        const double v = u - 1;
        // V runs from 0 to 1 in the second half: at 0 the result is b + c / 2, where the first
        // half ended, and at 1 it is b + c.
        return -c / 2 * (v * (v - 2) - 1) + b;
    }
    }
    // A type outside the three cases yields the start value, here and in the other curves.
    return b;
}

namespace {

// Cubic, quartic and quintic share one shape with the power and the sign of the Out form.
double PowerEase(TvgAnimationType type, double t, double b, double c, double d, int n) {
    // S is negative in the Out form, so an even power loses its sign and the curve must be
    // flipped. At t = 0, s = -1: n = 3 gives -1 + 1 = 0 and n = 4 gives -(1 - 1) = 0, so both
    // start at b.
    const double sign = n % 2 == 0 ? -1 : 1;
    switch (type) {
    case vgAnimationIn: return c * std::pow(t / d, n) + b;
    case vgAnimationOut: {
        const double s = t / d - 1;
        return sign * c * (std::pow(s, n) + sign) + b;
    }
    case vgAnimationInOut: {
        const double u = t / (d / 2);
        if (u < 1) return c / 2 * std::pow(u, n) + b;
        const double s = u - 2;
        // At the midpoint s = -1; for n = 3 that is c / 2 * (-1 + 2) = c / 2, which meets the
        // first half without a step.
        return sign * c / 2 * (std::pow(s, n) + 2 * sign) + b;
    }
    }
    return b;
}

}  // namespace

double vgInterpolateCubic(TvgAnimationType type, double t, double b, double c, double d) {
    return PowerEase(type, t, b, c, d, 3);
}

double vgInterpolateQuartic(TvgAnimationType type, double t, double b, double c, double d) {
    return PowerEase(type, t, b, c, d, 4);
}

double vgInterpolateQuintic(TvgAnimationType type, double t, double b, double c, double d) {
    return PowerEase(type, t, b, c, d, 5);
}

double vgInterpolateSinusoidal(TvgAnimationType type, double t, double b, double c, double d) {
    const double x = t / d;
    switch (type) {
    case vgAnimationIn: return -c * std::cos(x * kPi / 2) + c + b;
    case vgAnimationOut: return c * std::sin(x * kPi / 2) + b;
    case vgAnimationInOut: return -c / 2 * (std::cos(kPi * x) - 1) + b;
    }
    return b;
}

double vgInterpolateExponential(TvgAnimationType type, double t, double b, double c, double d) {
    switch (type) {
    // The power never reaches 0: at t = 0 it would still be 2^-10, about 0.001 of c, so the exact
    // ends are returned separately.
    case vgAnimationIn: return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
    case vgAnimationOut: return t == d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b;
    case vgAnimationInOut: {
        if (t == 0) return b;
        if (t == d) return b + c;
        const double u = t / (d / 2);
        if (u < 1) return c / 2 * std::pow(2, 10 * (u - 1)) + b;
        return c / 2 * (2 - std::pow(2, -10 * (u - 1))) + b;
    }
    }
    return b;
}

double vgInterpolateCircular(TvgAnimationType type, double t, double b, double c, double d) {
    switch (type) {
    case vgAnimationIn: {
        const double x = t / d;
        // T beyond D makes the root's argument negative and the result NaN.
        return -c * (std::sqrt(1 - x * x) - 1) + b;
    }
    case vgAnimationOut: {
        const double s = t / d - 1;
        return c * std::sqrt(1 - s * s) + b;
    }
    case vgAnimationInOut: {
        const double u = t / (d / 2);
        if (u < 1) return -c / 2 * (std::sqrt(1 - u * u) - 1) + b;
        const double s = u - 2;
        return c / 2 * (std::sqrt(1 - s * s) + 1) + b;
    }
    }
    return b;
}

double vgInterpolateElastic(TvgAnimationType type, double t, double b, double c, double d, double amplitude,
                            double period) {
    double a = amplitude, p = period;
    if (t == 0) return b;
    const double x = t / d;
    const double u = t / (d / 2);
    // The decaying wave is not exactly 0 at the ends, so they are returned as they are. InOut
    // measures time in halves, hence its end at u = 2.
    if (type != vgAnimationInOut && x == 1) return b + c;
    if (type == vgAnimationInOut && u == 2) return b + c;
    if (p == 0) p = type == vgAnimationInOut ? d * 0.45 : d * 0.3;
    double s;
    // An amplitude below the change would push c / a outside the range of asin. Taking a = c makes
    // asin(1) a quarter turn, which is the s = p / 4 used here.
    if (a == 0 || a < std::fabs(c)) {
        a = c;
        s = p / 4;
    } else {
        s = p / (2 * kPi) * std::asin(c / a);
    }
    switch (type) {
    case vgAnimationIn: {
        const double q = x - 1;
        return b - a * std::pow(2, 10 * q) * std::sin((q * d - s) * 2 * kPi / p);
    }
    case vgAnimationOut: return b + c + a * std::pow(2, -10 * x) * std::sin((x * d - s) * 2 * kPi / p);
    case vgAnimationInOut: {
        const double q = u - 1;
        if (u < 1) return b - 0.5 * a * std::pow(2, 10 * q) * std::sin((q * d - s) * 2 * kPi / p);
        // Both halves give b + c / 2 at q = 0, because s is chosen so that a * sin(2 * pi * s / p)
        // equals c.
        return b + c + 0.5 * a * std::pow(2, -10 * q) * std::sin((q * d - s) * 2 * kPi / p);
    }
    }
    return b;
}

double vgInterpolateBack(TvgAnimationType type, double t, double b, double c, double d, double overshoot) {
    // Zero selects the default, so it cannot be used to ask for no overshoot. With the default, In
    // at half time gives 0.25 * (2.70158 * 0.5 - 1.70158), about -0.088 of c: the curve first runs
    // backwards.
    const double s = overshoot == 0 ? 1.70158 : overshoot;
    switch (type) {
    case vgAnimationIn: {
        const double x = t / d;
        return c * x * x * ((s + 1) * x - s) + b;
    }
    case vgAnimationOut: {
        const double q = t / d - 1;
        return c * (q * q * ((s + 1) * q + s) + 1) + b;
    }
    case vgAnimationInOut: {
        const double s2 = s * 1.525;
        const double u = t / (d / 2);
        if (u < 1) return c / 2 * (u * u * ((s2 + 1) * u - s2)) + b;
        const double q = u - 2;
        return c / 2 * (q * q * ((s2 + 1) * q + s2) + 2) + b;
    }
    }
    return b;
}

// Four parabolas of equal steepness, each centred on its own low point. As 7.5625 is 2.75 squared,
// every piece reaches exactly c at its edge: at x = 2 / 2.75 the second gives 0.25 + 0.75 = 1.
double vgBounceOut(double t, double b, double c, double d) {
    const double x = t / d;
    if (x < 1 / 2.75) return c * 7.5625 * x * x + b;
    if (x < 2 / 2.75) {
        const double y = x - 1.5 / 2.75;
        return c * (7.5625 * y * y + 0.75) + b;
    }
    if (x < 2.5 / 2.75) {
        const double y = x - 2.25 / 2.75;
        return c * (7.5625 * y * y + 0.9375) + b;
    }
    const double y = x - 2.625 / 2.75;
    return c * (7.5625 * y * y + 0.984375) + b;
}

// The Out curve mirrored in time and value; it runs from 0 so that b is added only once.
double vgBounceIn(double t, double b, double c, double d) { return c - vgBounceOut(d - t, 0, c, d) + b; }

double vgInterpolateBounce(TvgAnimationType type, double t, double b, double c, double d) {
    switch (type) {
    case vgAnimationIn: return vgBounceIn(t, b, c, d);
    case vgAnimationOut: return vgBounceOut(t, b, c, d);
    case vgAnimationInOut:
        // Each half runs at double speed from a start of 0, so halving the result does not halve b
        // as well.
        if (t < d / 2) return vgBounceIn(2 * t, 0, c, d) * 0.5 + b;
        return vgBounceOut(2 * t - d, 0, c, d) * 0.5 + c * 0.5 + b;
    }
    return b;
}
