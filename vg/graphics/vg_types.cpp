/*
 * Implements the arithmetic of the drawing model as free functions that keep no state between
 * calls. Rectangle placement builds on offsetting and vgRound, angles build on dot and cross
 * products, and matrix inversion builds on determinant, adjoint and scaling. Functions taking a
 * non-const reference change their argument in place; the others return a new value. Matrices are
 * viewed as nine cells in row order where an index is handier than a field name.
 */
#include "vg_types.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using Cells = std::array<float, 9>;

Cells ToCells(const TvgMatrix& m) { return std::bit_cast<Cells>(m); }
TvgMatrix FromCells(const Cells& c) { return std::bit_cast<TvgMatrix>(c); }

}  // namespace

// The index row * 3 + col relies on nine floats in declaration order with no padding.
static_assert(sizeof(TvgMatrix) == 9 * sizeof(float));

float TvgMatrix::At(int row, int col) const { return ToCells(*this)[row * 3 + col]; }

void TvgMatrix::Set(int row, int col, float value) {
    Cells c = ToCells(*this);
    c[row * 3 + col] = value;
    *this = FromCells(c);
}

void vgMoveLongwords(const uint32_t* src, uint32_t* dst, int count) {
    // memmove allows the two blocks to overlap, such as when pixels are shifted within one row.
    if (count > 0) std::memmove(dst, src, size_t(count) * 4);
}

void vgFillLongwords(uint32_t* dst, int count, uint32_t value) {
    if (count > 0) std::fill_n(dst, count, value);
}

void vgFillAlpha(uint32_t* dst, int count, uint8_t alpha) {
    // Keeps the colour bits and replaces the top byte: 0x00123456 with alpha 255 becomes
    // 0xFF123456.
    for (int i = 0; i < count; ++i) dst[i] = (dst[i] & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

void vgFillLongwordsRect(uint32_t* dst, int width, int height, int left, int top, int right, int bottom,
                         uint32_t value) {
    // Right and bottom are exclusive and cut to the block; left and top must not be negative. With
    // width 10, left 2 and right 20, each row gets 8 cells.
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    top = std::min(top, bottom);
    if (top >= bottom || left >= right) return;
    // Widening y before the multiplication keeps the cell offset of a large block from overflowing
    // int.
    for (int y = top; y < bottom; ++y) std::fill_n(dst + size_t(y) * width + left, right - left, value);
}

float vgMaxFloat(float a, float b) { return a > b ? a : b; }
float vgMinFloat(float a, float b) { return a < b ? a : b; }

// A NaN fails both comparisons and is returned unchanged.
float vgClampFloat(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

// t is not limited to 0 .. 1; values outside extrapolate. From 10 to 20, t = 0.25 gives 12.5.
float vgInterpolateSingle(float start, float stop, float t) { return start + (stop - start) * t; }

int vgRound(double value) {
    // nearbyint follows the default rounding mode, which is to nearest, halves to even.
    const double r = std::nearbyint(value);
    // Values outside int saturate and NaN gives 0, since converting them directly is undefined.
    // The negated test is what catches NaN.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return r > 0 ? 2147483647 : (r < 0 ? -2147483647 - 1 : 0);
    return int(r);
}

void vgSinCos(float angle, float& sinValue, float& cosValue) {
    sinValue = std::sin(angle);
    cosValue = std::cos(angle);
}

float vgRadToDeg(float a) { return a * vgRadToDegFactor; }
float vgDegToRad(float a) { return a * vgDegToRadFactor; }

// Drops whole turns towards zero, then lifts results below -180 by one turn: 730 gives 10, -270
// gives 90, and 270 stays 270.
float vgNormalizeAngle(float a) {
    const float turns = std::trunc(a * 0.0027777778f);
    float r = a - turns * 360.0f;
    if (r < -180) r += 360;
    return r;
}

TvgPoint vgPoint(float x, float y) { return {x, y}; }
TvgRect vgRect(float left, float top, float right, float bottom) { return {left, top, right, bottom}; }
TvgPoint vgScalePoint(TvgPoint p, float sx, float sy) { return {p.X * sx, p.Y * sy}; }

// Picks the point with the smaller Y, and on equal Y the one with the smaller X; p1 wins a full
// tie.
TvgPoint vgMinPoint(TvgPoint p1, TvgPoint p2) {
    if (p2.Y < p1.Y || (p2.Y == p1.Y && p2.X < p1.X)) return p2;
    return p1;
}

TvgRect vgBoundsOfPoints(std::span<const TvgPoint> points) {
    // Starts inverted so that the first point replaces all four edges; this presumes coordinates
    // within +-61440. An empty span returns this inverted rectangle, and a ClosePolygon marker
    // counts as an ordinary point.
    TvgRect r{61440, 61440, -61440, -61440};
    for (const TvgPoint& p : points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

// Taking the bounds of the corners puts swapped edges back in order: (10,0,2,5) becomes
// (2,0,10,5).
TvgRect vgNormalizeRect(const TvgRect& r) {
    const TvgPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    return vgBoundsOfPoints(corners);
}

void vgOffsetRect(TvgRect& r, float dx, float dy) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

// Scales about the origin, so the position changes along with the size; a negative factor swaps
// the edges.
void vgScaleRect(TvgRect& r, float sx, float sy) {
    r.Left *= sx;
    r.Right *= sx;
    r.Top *= sy;
    r.Bottom *= sy;
}

// Each side moves by the full amount, so the width grows by 2 * dx; negative amounts shrink the
// rectangle.
void vgInflateRect(TvgRect& r, float dx, float dy) {
    r.Left -= dx;
    r.Top -= dy;
    r.Right += dx;
    r.Bottom += dy;
}

TvgRect vgUnionRect(const TvgRect& r1, const TvgRect& r2) {
    return {std::min(r1.Left, r2.Left), std::min(r1.Top, r2.Top), std::max(r1.Right, r2.Right),
            std::max(r1.Bottom, r2.Bottom)};
}

float vgRectWidth(const TvgRect& r) { return r.Right - r.Left; }
float vgRectHeight(const TvgRect& r) { return r.Bottom - r.Top; }

// Moves r to the origin, then by half the spare space, then to the corner of bounds. Only the half
// is rounded: width 5 in width 10 is shifted by 2.5, rounded to 2. The result is both stored in r
// and returned.
TvgRect vgRectCenter(TvgRect& r, const TvgRect& bounds) {
    vgOffsetRect(r, -r.Left, -r.Top);
    vgOffsetRect(r, float(vgRound((vgRectWidth(bounds) - vgRectWidth(r)) / 2)),
                 float(vgRound((vgRectHeight(bounds) - vgRectHeight(r)) / 2)));
    vgOffsetRect(r, bounds.Left, bounds.Top);
    return r;
}

float vgFitRect(TvgRect& r, const TvgRect& bounds) {
    // Bounds without area would divide by zero below; r is then left as it was.
    if (vgRectWidth(bounds) * vgRectHeight(bounds) == 0) return 1;
    const float byWidth = vgRectWidth(r) / vgRectWidth(bounds);
    const float byHeight = vgRectHeight(r) / vgRectHeight(bounds);
    // The larger ratio decides, so both sides fit and the proportions hold apart from rounding. A
    // 200 x 100 rectangle in 100 x 100 has ratio 2 and becomes 100 x 50, centred 25 down. Below 1
    // the size is kept, as nothing is enlarged.
    const float ratio = byWidth > byHeight ? byWidth : byHeight;
    if (ratio < 1)
        r = vgRect(0, 0, vgRectWidth(r), vgRectHeight(r));
    else
        r = vgRect(0, 0, float(vgRound(vgRectWidth(r) / ratio)), float(vgRound(vgRectHeight(r) / ratio)));
    vgRectCenter(r, bounds);
    return ratio;
}

bool vgIsRectEmpty(const TvgRect& r) { return vgRectWidth(r) <= 0 || vgRectHeight(r) <= 0; }

// Touching edges count as intersecting here, whereas vgIntersectRect asks for an overlap with
// area.
bool vgRectsIntersect(const TvgRect& r1, const TvgRect& r2) {
    return !(r1.Left > r2.Right || r1.Right < r2.Left || r1.Top > r2.Bottom || r1.Bottom < r2.Top);
}

bool vgIntersectRect(TvgRect& dest, const TvgRect& r1, const TvgRect& r2) {
    if (r2.Left < r1.Right && r2.Right > r1.Left && r2.Top < r1.Bottom && r2.Bottom > r1.Top) {
        dest = {std::max(r1.Left, r2.Left), std::max(r1.Top, r2.Top), std::min(r1.Right, r2.Right),
                std::min(r1.Bottom, r2.Bottom)};
        return true;
    }
    // Without an overlap dest is zeroed, so its former content is lost even when false is
    // returned.
    dest = {};
    return false;
}

bool vgPtInRect(TvgPoint p, const TvgRect& r) {
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

TvgVector vgVector(float x, float y, float w) { return {x, y, w}; }
TvgVector vgVectorFromPoint(TvgPoint p, float w) { return {p.X, p.Y, w}; }
TvgPoint vgPointFromVector(const TvgVector& v) { return {v.X, v.Y}; }

// W weighs the translation row: 1 moves the vector as a point, 0 leaves only rotation and scale.
// The third matrix column is not used, and the result has W = 1.
TvgVector vgVectorTransform(const TvgVector& v, const TvgMatrix& m) {
    return {v.X * m.m11 + v.Y * m.m21 + v.W * m.m31, v.X * m.m12 + v.Y * m.m22 + v.W * m.m32, 1};
}

TvgVector vgVectorAdd(const TvgVector& v1, const TvgVector& v2) { return {v1.X + v2.X, v1.Y + v2.Y, 1}; }
TvgVector vgVectorSubtract(const TvgVector& v1, const TvgVector& v2) { return {v1.X - v2.X, v1.Y - v2.Y, 1}; }
TvgVector vgVectorScale(const TvgVector& v, float f) { return {v.X * f, v.Y * f, 1}; }
// This is the squared length, (3,4) giving 25; vgVectorLength takes the root.
float vgVectorNorm(const TvgVector& v) { return v.X * v.X + v.Y * v.Y; }

float vgInvSqrt(float x) {
    const float a = std::fabs(x);
    // Zero gives 1 instead of a division by zero, so normalizing a zero vector leaves it zero.
    return a > 0 ? 1 / std::sqrt(a) : 1;
}

TvgVector vgVectorNormalize(const TvgVector& v) {
    const float f = vgInvSqrt(vgVectorNorm(v));
    // W = 0 makes the result a direction, which vgVectorTransform does not translate.
    return {v.X * f, v.Y * f, 0};
}

float vgVectorLength(const TvgVector& v) { return std::sqrt(v.X * v.X + v.Y * v.Y); }
float vgVectorDotProduct(const TvgVector& v1, const TvgVector& v2) { return v1.X * v2.X + v1.Y * v2.Y; }
float vgVectorCrossProductZ(const TvgVector& v1, const TvgVector& v2) { return v1.X * v2.Y - v1.Y * v2.X; }

float vgVectorAngleCosine(const TvgVector& v1, const TvgVector& v2) {
    const float l1 = vgVectorLength(v1);
    const float l2 = vgVectorLength(v2);
    // A zero vector has no direction; cosine 0 makes vgVectorAngle treat it as perpendicular.
    if (l1 == 0 || l2 == 0) return 0;
    // Rounding can push the quotient past +-1, where the arc-cosine is undefined.
    return vgClampFloat(vgVectorDotProduct(v1, v2) / (l2 * l1), -1, 1);
}

TvgVector vgVectorCombine(const TvgVector& v1, const TvgVector& v2, float f1, float f2) {
    return {v1.X * f1 + v2.X * f2, v1.Y * f1 + v2.Y * f2, 1};
}

// Computes v - 2(v.n)n, which needs n of unit length: (1,1) against (0,-1) gives (1,-1).
TvgVector vgVectorReflect(const TvgVector& v, const TvgVector& n) {
    return vgVectorCombine(v, n, 1, -2 * vgVectorDotProduct(v, n));
}

float vgVectorAngle(const TvgVector& v1, const TvgVector& v2) {
    float result = vgRadToDeg(std::acos(vgVectorAngleCosine(v1, v2)));
    // The sign tells the turning direction: from (1,0) to (0,1) the cross product is 1 and the
    // result -90.
    if (vgVectorCrossProductZ(v1, v2) >= 0) result = -result;
    return result;
}

// With row vectors the product applies m1 first and m2 second, so the argument order matters.
TvgMatrix vgMatrixMultiply(const TvgMatrix& m1, const TvgMatrix& m2) {
    const Cells a = ToCells(m1), b = ToCells(m2);
    Cells c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return FromCells(c);
}

float vgMatrixDeterminant(const TvgMatrix& m) {
    return m.m11 * (m.m22 * m.m33 - m.m23 * m.m32) - m.m12 * (m.m21 * m.m33 - m.m23 * m.m31) +
           m.m13 * (m.m21 * m.m32 - m.m22 * m.m31);
}

void vgAdjointMatrix(TvgMatrix& m) {
    // The copy is needed because the cells are overwritten while later ones still read the old
    // values.
    const TvgMatrix s = m;
    m.m11 = s.m22 * s.m33 - s.m23 * s.m32;
    m.m12 = -(s.m12 * s.m33 - s.m13 * s.m32);
    m.m13 = s.m12 * s.m23 - s.m13 * s.m22;
    m.m21 = -(s.m21 * s.m33 - s.m23 * s.m31);
    m.m22 = s.m11 * s.m33 - s.m13 * s.m31;
    m.m23 = -(s.m11 * s.m23 - s.m13 * s.m21);
    m.m31 = s.m21 * s.m32 - s.m22 * s.m31;
    m.m32 = -(s.m11 * s.m32 - s.m12 * s.m31);
    m.m33 = s.m11 * s.m22 - s.m12 * s.m21;
}

void vgScaleMatrix(TvgMatrix& m, float f) {
    Cells c = ToCells(m);
    for (float& v : c) v *= f;
    m = FromCells(c);
}

void vgInvertMatrix(TvgMatrix& m) {
    const float d = vgMatrixDeterminant(m);
    // A matrix with practically no determinant has no inverse and becomes the identity, without
    // any signal to the caller.
    if (std::fabs(d) < vgDeterminantEpsilon) {
        m = IdentityMatrix;
        return;
    }
    // The determinant was taken before this call, which replaces m; adjoint divided by determinant
    // is the inverse.
    vgAdjointMatrix(m);
    vgScaleMatrix(m, 1 / d);
}

TvgMatrix vgCreateRotationMatrix(float angleRadians) {
    float s, c;
    vgSinCos(angleRadians, s, c);
    TvgMatrix m{};
    m.m11 = c;
    // Sine in the first row turns (1,0) into (c,s), which is clockwise on screen for positive
    // angles because y grows downwards.
    m.m12 = s;
    m.m21 = -s;
    m.m22 = c;
    m.m33 = 1;
    return m;
}

int vgCompareObjects(const void* a, const void* b) {
    if (a == b) return 0;
    // std::less orders pointers into unrelated objects, which a plain < does not guarantee.
    return std::less<const void*>()(a, b) ? 1 : -1;
}

void vgReverseChars(char16_t* chars, int count) {
    if (count > 1) std::reverse(chars, chars + count);
}
