#pragma once
// Value types and pure routines of the drawing model: points, rectangles, homogeneous vectors,
// 3 x 3 matrices (row vectors: [x y 1] times the matrix), pixel blocks and small enumerations.
// Geometry is single precision, y grows downwards, angles are degrees unless a name says radians.
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct TvgPoint {
    float X = 0, Y = 0;
    friend bool operator==(const TvgPoint&, const TvgPoint&) = default;
};

struct TvgRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    TvgPoint TopLeft() const { return {Left, Top}; }
    TvgPoint BottomRight() const { return {Right, Bottom}; }
    friend bool operator==(const TvgRect&, const TvgRect&) = default;
};

using TvgVectorArray = std::array<float, 3>;

struct TvgVector {
    float X = 0, Y = 0, W = 0;
    TvgVectorArray V() const { return {X, Y, W}; }
    friend bool operator==(const TvgVector&, const TvgVector&) = default;
};

struct TvgMatrix {
    float m11 = 0, m12 = 0, m13 = 0;
    float m21 = 0, m22 = 0, m23 = 0;
    float m31 = 0, m32 = 0, m33 = 0;
    // Element [row][col], both 0 .. 2.
    float At(int row, int col) const;
    void Set(int row, int col, float value);
    friend bool operator==(const TvgMatrix&, const TvgMatrix&) = default;
};

using TvgPolygon = std::vector<TvgPoint>;
using TvgCubicBezier = std::array<TvgPoint, 4>;
using TvgPointArray = TvgPoint[];  // a block of points without bound checks
using PvgPointArray = TvgPoint*;

// One colour or pixel: $AARRGGBB, in memory the bytes B, G, R, A.
struct TvgColorRec {
    uint32_t Color = 0;
    uint8_t B() const { return Color & 0xFF; }
    uint8_t G() const { return (Color >> 8) & 0xFF; }
    uint8_t R() const { return (Color >> 16) & 0xFF; }
    uint8_t A() const { return Color >> 24; }
    uint16_t LoWord() const { return Color & 0xFFFF; }
    uint16_t HiWord() const { return Color >> 16; }
};
using TvgColorArray = uint32_t[];  // a pixel block or one of its rows, without bound checks
using PvgColorArray = uint32_t*;

struct TvgColor24 {
    uint8_t R = 0, G = 0, B = 0;
};

struct TvgColorIdent {
    const char* Name;
    const char* Value;
};

enum TvgCorner { vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft, vgCornerBottomRight };
using TvgCorners = uint8_t;  // bit (1 << TvgCorner) per member: 1, 2, 4, 8
constexpr TvgCorners vgCornerBit(TvgCorner c) { return TvgCorners(1u << c); }
enum TvgCornerType { vgCornerRound, vgCornerBevel, vgCornerInnerRound, vgCornerInnerLine };
enum TvgSide { vgSideTop, vgSideLeft, vgSideBottom, vgSideRight };
using TvgSides = uint8_t;
constexpr TvgSides vgSideBit(TvgSide s) { return TvgSides(1u << s); }
enum TvgAnimationType { vgAnimationIn, vgAnimationOut, vgAnimationInOut };
enum TvgInterpolationType {
    vgInterpolationLinear,
    vgInterpolationQuadratic,
    vgInterpolationCubic,
    vgInterpolationQuartic,
    vgInterpolationQuintic,
    vgInterpolationSinusoidal,
    vgInterpolationExponential,
    vgInterpolationCircular,
    vgInterpolationElastic,
    vgInterpolationBack,
    vgInterpolationBounce
};

inline constexpr TvgMatrix IdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr TvgPoint ClosePolygon{65535, 65535};
inline constexpr TvgCorners AllCorners = 0x0F;
inline constexpr TvgSides AllSides = 0x0F;
inline constexpr float vgPi = 3.1415927f;
inline constexpr float vgDegToRadFactor = 0.017453292f;
inline constexpr float vgRadToDegFactor = 57.29578f;
inline constexpr float vgDeterminantEpsilon = 1e-40f;  // a denormal Single

// The conversion error of number texts (vgStrToFloat and the callers that let it through).
class EvgConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pixel blocks (32-bit cells).
void vgMoveLongwords(const uint32_t* src, uint32_t* dst, int count);
void vgFillLongwords(uint32_t* dst, int count, uint32_t value);
void vgFillAlpha(uint32_t* dst, int count, uint8_t alpha);
void vgFillLongwordsRect(uint32_t* dst, int width, int height, int left, int top, int right, int bottom,
                         uint32_t value);

// Floats.
float vgMaxFloat(float a, float b);
float vgMinFloat(float a, float b);
float vgClampFloat(float value, float min, float max);
float vgInterpolateSingle(float start, float stop, float t);
// Round half to even, as every Round of the drawing model.
int vgRound(double value);

// Angles.
void vgSinCos(float angle, float& sinValue, float& cosValue);
float vgRadToDeg(float a);
float vgDegToRad(float a);
float vgNormalizeAngle(float a);

// Points and rectangles.
TvgPoint vgPoint(float x, float y);
TvgRect vgRect(float left, float top, float right, float bottom);
TvgPoint vgScalePoint(TvgPoint p, float sx, float sy);
TvgPoint vgMinPoint(TvgPoint p1, TvgPoint p2);
TvgRect vgBoundsOfPoints(std::span<const TvgPoint> points);
TvgRect vgNormalizeRect(const TvgRect& r);
void vgOffsetRect(TvgRect& r, float dx, float dy);
void vgScaleRect(TvgRect& r, float sx, float sy);
void vgInflateRect(TvgRect& r, float dx, float dy);
TvgRect vgUnionRect(const TvgRect& r1, const TvgRect& r2);
float vgRectWidth(const TvgRect& r);
float vgRectHeight(const TvgRect& r);
TvgRect vgRectCenter(TvgRect& r, const TvgRect& bounds);
float vgFitRect(TvgRect& r, const TvgRect& bounds);
bool vgIsRectEmpty(const TvgRect& r);
bool vgRectsIntersect(const TvgRect& r1, const TvgRect& r2);
bool vgIntersectRect(TvgRect& dest, const TvgRect& r1, const TvgRect& r2);
bool vgPtInRect(TvgPoint p, const TvgRect& r);

// Vectors.
TvgVector vgVector(float x, float y, float w = 1);
TvgVector vgVectorFromPoint(TvgPoint p, float w = 1);
TvgPoint vgPointFromVector(const TvgVector& v);
TvgVector vgVectorTransform(const TvgVector& v, const TvgMatrix& m);
TvgVector vgVectorAdd(const TvgVector& v1, const TvgVector& v2);
TvgVector vgVectorSubtract(const TvgVector& v1, const TvgVector& v2);
TvgVector vgVectorScale(const TvgVector& v, float f);
float vgVectorNorm(const TvgVector& v);
float vgInvSqrt(float x);
TvgVector vgVectorNormalize(const TvgVector& v);
float vgVectorLength(const TvgVector& v);
float vgVectorDotProduct(const TvgVector& v1, const TvgVector& v2);
float vgVectorCrossProductZ(const TvgVector& v1, const TvgVector& v2);
float vgVectorAngleCosine(const TvgVector& v1, const TvgVector& v2);
TvgVector vgVectorCombine(const TvgVector& v1, const TvgVector& v2, float f1, float f2);
TvgVector vgVectorReflect(const TvgVector& v, const TvgVector& n);
float vgVectorAngle(const TvgVector& v1, const TvgVector& v2);

// Matrices.
TvgMatrix vgMatrixMultiply(const TvgMatrix& m1, const TvgMatrix& m2);
float vgMatrixDeterminant(const TvgMatrix& m);
void vgAdjointMatrix(TvgMatrix& m);
void vgScaleMatrix(TvgMatrix& m, float f);
void vgInvertMatrix(TvgMatrix& m);
TvgMatrix vgCreateRotationMatrix(float angleRadians);

// Others.
// Object order of sorted lists: 0 when equal, 1 when a is below b, -1 when above.
int vgCompareObjects(const void* a, const void* b);
void vgReverseChars(char16_t* chars, int count);
