/*
 * Builds a path as a flat list of records, each a kind and a point, and turns it into bounds,
 * straight lines or a binary form. The drawing calls append records; a cubic curve takes three in
 * a row, and both flattening and loading depend on that grouping. Rectangles, ellipses and arcs
 * are composed from the same calls. MoveTo stores the start of the figure, which ClosePath later
 * records, so closing relies on an earlier move. A path can also refer to another one, linked
 * directly or found by resource name through ResourcePath.
 */
#include "vg_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vg_textforms.h"

namespace {

// A curve that spans far more than its path's tolerance (or has a non-finite size) would otherwise
// ask for millions of points.
constexpr int kMaxFlattenSteps = 4096;

TvgPoint Add(TvgPoint a, TvgPoint b) { return {a.X + b.X, a.Y + b.Y}; }

// The tolerance is flatness percent of the shorter side, but at least 0.05, so that a flat or NaN
// size cannot make CurvePoints divide by zero. Bounds of 200 by 100 with a flatness of 0.25 give s
// = 1 and a tolerance of 0.25.
float Tolerance(const TvgRect& b, float flatness) {
    const float s = vgMinFloat(vgRectWidth(b) / 100, vgRectHeight(b) / 100);
    const float f = flatness * s;
    return f < 0.05f || std::isnan(f) ? 0.05f : f;
}

// The n points of one cubic segment from p0, the first of them p0 itself.
template <class Emit>
void CurvePoints(TvgPoint p0, TvgPoint p1, TvgPoint p2, TvgPoint p3, float f, Emit emit) {
    // The distance from the first control point to the end serves as a rough curve length: 50 with
    // f = 0.25 gives 200 points. The finite test precedes the rounding because an infinite or NaN
    // quotient has no integer value, and the lower limit of 2 keeps n - 1 from being zero below.
    const float len = vgVectorLength(vgVectorSubtract(vgVectorFromPoint(p1), vgVectorFromPoint(p3)));
    int n = std::isfinite(len / f) ? vgRound(len / f) : kMaxFlattenSteps;
    n = std::clamp(n, 2, kMaxFlattenSteps);
    // The curve in power form, a*t^3 + b*t^2 + c*t + p0; at t = 1 the terms add up to p3. Because
    // t is accumulated step by step, the last point meets p3 only within float rounding.
    const TvgPoint c{3 * (p1.X - p0.X), 3 * (p1.Y - p0.Y)};
    const TvgPoint b{3 * (p2.X - p1.X) - c.X, 3 * (p2.Y - p1.Y) - c.Y};
    const TvgPoint a{p3.X - p0.X - c.X - b.X, p3.Y - p0.Y - c.Y - b.Y};
    const float step = 1.0f / float(n - 1);
    float t = 0;
    for (int i = 0; i < n; ++i) {
        const float t2 = t * t, t3 = t2 * t;
        emit(TvgPoint{a.X * t3 + b.X * t2 + c.X * t + p0.X, a.Y * t3 + b.Y * t2 + c.Y * t + p0.Y});
        t += step;
    }
}

void PutInt32(TBytes& out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

void PutFloat(TBytes& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutInt32(out, int32_t(u));
}

// Low byte first, matching PutInt32: the bytes 1, 2, 0, 0 read as 513. The top byte is widened to
// unsigned before the shift, since a value of 128 or more would otherwise reach the sign bit of an
// int.
uint32_t GetUInt32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

float GetFloat(const uint8_t* p) {
    const uint32_t u = GetUInt32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace

const TClassInfo& TvgPathData::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgPathData", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgPathData>());
        // Data and Resource are published but marked as not stored. The points travel in the
        // binary Path property of DefineProperties instead, and the link can be remade from
        // ResourceName, which ResourcePath looks up.
        c.AddProperty<TvgPathData>(
             "Data", TPropKind::String, [](const TvgPathData& p) { return p.GetData(); },
             [](TvgPathData& p, const TVariant& v) { p.SetData(v.ToString()); })
            .Stored = [](const TPersistent&) { return false; };
        c.AddReference<TvgPathData>(
             "Resource", [](const TvgPathData& p) { return p.FResource ? p.FResource->LinkObject() : nullptr; },
             [](TvgPathData& p, TPersistent* v) { p.SetResource(dynamic_cast<IvgPathSource*>(v)); })
            .Stored = [](const TPersistent&) { return false; };
        c.AddProperty<TvgPathData>(
            "ResourceName", TPropKind::String, [](const TvgPathData& p) { return p.FResourceName; },
            [](TvgPathData& p, const TVariant& v) { p.SetResourceName(v.ToString()); }, TVariant(""));
        return c;
    }();
    return info;
}

TvgPathData::TvgPathData() = default;

TvgPathData::~TvgPathData() {
    // Without this the scene object would keep a listener that no longer exists and notify it when
    // it is destroyed itself.
    if (FResource) FResource->RemoveFreeNotify(this);
}

void TvgPathData::DoChanged() {
    if (OnChanged) OnChanged(this);
}

void TvgPathData::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgPathData*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // The cast is needed because ResourcePath may link the source to the object its name refers
    // to, which changes the source and can fire its event.
    auto* source = const_cast<TvgPathData*>(src);
    if (source->ResourcePath()) {
        SetResource(source->FResource);
        // Linking has already taken the name reported by the resource; this puts the source's own
        // spelling of it in place. Each of the two setters may fire OnChanged before the final
        // call does.
        SetResourceName(source->FResourceName);
    } else {
        PathData = source->PathData;
    }
    DoChanged();
}

void TvgPathData::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "Path", [this](const TBytes& data) { LoadPathBinary(data); }, [this] { return SavePathBinary(); },
        !PathData.empty());
}

// Only the pointers are dropped. FResourceName stays, so a later ResourcePath can link to another
// object of that name.
void TvgPathData::FreeNotification(TPersistent* AObject) { vgDropLink(FResource, FResourceObject, AObject); }

void TvgPathData::SetResource(IvgPathSource* Value) {
    if (!vgSetLink<IvgPathSource>(this, FResource, FResourceObject, Value, FResourceName,
                                  TvgLinkName::AfterNotifyClearOnUnlink))
        return;
    DoChanged();
}

void TvgPathData::SetResourceName(const std::string& Value) {
    if (Value == FResourceName) return;
    FResourceName = Value;
    DoChanged();
}

// A direct link wins over the name. With only a name, the object is looked up and linked on first
// use, so this call can fire OnChanged through SetResource. A name that finds no path source gives
// nullptr and is looked up again on the next call.
TvgPathData* TvgPathData::ResourcePath() {
    if (FResource) return FResource->GetResourcePath();
    if (FResourceName.empty()) return nullptr;
    if (auto* source = dynamic_cast<IvgPathSource*>(vgFindObjectByResourceName(FResourceName))) SetResource(source);
    return FResource ? FResource->GetResourcePath() : nullptr;
}

TvgPoint TvgPathData::LastPoint() const { return PathData.empty() ? TvgPoint{} : PathData.back().Point; }

void TvgPathData::MoveTo(TvgPoint P) {
    Append(vgPathPointMoveTo, P);
    FStartPoint = P;
}

void TvgPathData::MoveToRel(TvgPoint P) { MoveTo(Add(LastPoint(), P)); }
void TvgPathData::LineTo(TvgPoint P) { Append(vgPathPointLineTo, P); }
void TvgPathData::LineToRel(TvgPoint P) { LineTo(Add(LastPoint(), P)); }
void TvgPathData::HLineTo(float x) { LineTo({x, LastPoint().Y}); }
void TvgPathData::HLineToRel(float x) { LineTo({LastPoint().X + x, LastPoint().Y}); }
void TvgPathData::VLineTo(float y) { LineTo({LastPoint().X, y}); }
void TvgPathData::VLineToRel(float y) { LineTo({LastPoint().X, LastPoint().Y + y}); }

void TvgPathData::CurveTo(TvgPoint C1, TvgPoint C2, TvgPoint E) {
    Append(vgPathPointCurveTo, C1);
    Append(vgPathPointCurveTo, C2);
    Append(vgPathPointCurveTo, E);
}

// All three offsets count from the point where the curve starts, not from one another.
void TvgPathData::CurveToRel(TvgPoint C1, TvgPoint C2, TvgPoint E) {
    const TvgPoint last = LastPoint();
    CurveTo(Add(last, C1), Add(last, C2), Add(last, E));
}

// The first control point mirrors the next to last record through the last point, so the curve
// leaves in the direction the previous one arrived. With a last point of (10, 0) and a control
// point of (8, 3) before it, c1 is (12, -3). With fewer than three records there is nothing to
// mirror and C2 serves for both.
void TvgPathData::SmoothCurveTo(TvgPoint C2, TvgPoint E) {
    TvgPoint c1 = C2;
    if (PathData.size() >= 3) {
        const TvgPoint last = LastPoint();
        const TvgPoint previous = PathData[PathData.size() - 2].Point;
        c1 = {2 * last.X - previous.X, 2 * last.Y - previous.Y};
    }
    CurveTo(c1, C2, E);
}

void TvgPathData::SmoothCurveToRel(TvgPoint C2, TvgPoint E) {
    const TvgPoint last = LastPoint();
    SmoothCurveTo(Add(last, C2), Add(last, E));
}

// The record carries the start of the figure, so LastPoint, and with it any relative call that
// follows, continues from there.
void TvgPathData::ClosePath() { Append(vgPathPointClose, FStartPoint); }

void TvgPathData::AddEllipse(const TvgRect& R) {
    const float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    // The factor is 4/3 * (sqrt(2) - 1), with which a cubic closely follows a quarter circle. A
    // width of 200 puts the control points about 55.2 from the middle of each side.
    const float kx = vgRectWidth(R) / 2 * 0.5522847498f, ky = vgRectHeight(R) / 2 * 0.5522847498f;
    MoveTo({R.Left, cy});
    CurveTo({R.Left, cy - ky}, {cx - kx, R.Top}, {cx, R.Top});
    CurveTo({cx + kx, R.Top}, {R.Right, cy - ky}, {R.Right, cy});
    CurveTo({R.Right, cy + ky}, {cx + kx, R.Bottom}, {cx, R.Bottom});
    CurveTo({cx - kx, R.Bottom}, {R.Left, cy + ky}, {R.Left, cy});
}

void TvgPathData::AddRectangle(const TvgRect& R, float xRadius, float yRadius, TvgCorners ACorners,
                               TvgCornerType ACornerType) {
    // Opposite corners may meet but not overlap: a width of 10 with an xRadius of 8 gives 5. The
    // two axes are limited separately, so a round corner can become elliptical.
    if (vgRectWidth(R) - 2 * xRadius < 0) xRadius = vgRectWidth(R) / 2;
    if (vgRectHeight(R) - 2 * yRadius < 0) yRadius = vgRectHeight(R) / 2;
    const float hx = xRadius / 2, hy = yRadius / 2;
    const float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;

    // Each corner: the square corner point, the round/inner-round control points, the two inner
    // line points and the last point.
    struct Corner {
        TvgCorner id;
        TvgPoint square, round1, round2, inner1, inner2, line1, line2, last;
    };
    // The corners run in drawing order from the top left, and each entry assumes the pen stands
    // where its corner begins. The order must match edgeEnds. For a top left corner at (0, 0) with
    // radii of 10, the round form goes from (0, 10) over the control points (0, 5) and (5, 0) to
    // (10, 0).
    const Corner corners[4] = {
        {vgCornerTopLeft,
         {L, T},
         {L, T + hy},
         {L + hx, T},
         {L + hx, T + yRadius},
         {L + xRadius, T + hy},
         {L + hx, T + yRadius},
         {L + xRadius, T + hy},
         {L + xRadius, T}},
        {vgCornerTopRight,
         {Rt, T},
         {Rt - hx, T},
         {Rt, T + hy},
         {Rt - xRadius, T + hy},
         {Rt - hx, T + yRadius},
         {Rt - xRadius, T + hy},
         {Rt - hx, T + yRadius},
         {Rt, T + yRadius}},
        {vgCornerBottomRight,
         {Rt, B},
         {Rt, B - hy},
         {Rt - hx, B},
         {Rt - hx, B - yRadius},
         {Rt - xRadius, B - hy},
         {Rt - hx, B - yRadius},
         {Rt - xRadius, B - hy},
         {Rt - xRadius, B}},
        {vgCornerBottomLeft,
         {L, B},
         {L + hx, B},
         {L, B - hy},
         {L + xRadius, B - hy},
         {L + hx, B - yRadius},
         {L + xRadius, B - hy},
         {L + hx, B - yRadius},
         {L, B - yRadius}},
    };
    // Where each edge ends and the next corner begins. There are three, because ClosePath draws
    // the left edge back to the first move.
    const TvgPoint edgeEnds[3] = {{Rt - xRadius, T}, {Rt, B - yRadius}, {L + xRadius, B}};

    MoveTo({L, T + yRadius});
    for (int i = 0; i < 4; ++i) {
        const Corner& c = corners[i];
        // An unselected corner stays square but still ends at its last point, so the edge that
        // follows starts at the same place in both cases.
        if (!(ACorners & vgCornerBit(c.id))) {
            LineTo(c.square);
            LineTo(c.last);
        } else {
            switch (ACornerType) {
            case vgCornerRound: CurveTo(c.round1, c.round2, c.last); break;
            case vgCornerBevel: LineTo(c.last); break;
            case vgCornerInnerRound: CurveTo(c.inner1, c.inner2, c.last); break;
            case vgCornerInnerLine:
                LineTo(c.line1);
                LineTo(c.line2);
                LineTo(c.last);
                break;
            }
        }
        if (i < 3) LineTo(edgeEnds[i]);
    }
    ClosePath();
}

// Appends curves only and never the starting point, so the path must already end at the start of
// the arc, as AddArc arranges. Each piece spans at most about a quarter turn, and the last takes
// what remains: a sweep of 200 degrees becomes pieces of 90, 90 and 20.
void TvgPathData::AppendArcPieces(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle) {
    const float twoPi = 2 * vgPi;
    float start = vgDegToRad(StartAngle);
    start = start - twoPi * std::trunc(start / twoPi);
    const float sweep = vgClampFloat(vgDegToRad(SweepAngle), -twoPi, twoPi);
    // A NaN sweep has to leave here: every comparison with it is false, so the loop below would
    // not end. A sweep near zero would bring the division by y0 close to 0 / 0.
    if (std::fabs(sweep) < 1e-10f || std::isnan(sweep) || !std::isfinite(start)) return;
    const float quarter = sweep > 0 ? vgPi / 2 : -vgPi / 2;
    float total = 0;
    float a = start;
    for (bool last = false; !last;) {
        const float previous = total;
        total += quarter;
        float w = quarter;
        // The slack of 0.01 radians absorbs rounding in the sum, so that a full turn gives four
        // pieces and not a tiny fifth. A remainder within the slack is added to the last piece.
        if (sweep > 0 ? total >= sweep - 0.01f : total <= sweep + 0.01f) {
            w = sweep - previous;
            last = true;
        }
        // The piece is first built on the unit circle, symmetric about the x axis from -w/2 to
        // w/2, then turned by a + w/2 and stretched by the radii. For a quarter turn x0 and y0 are
        // about 0.707, tx 0.391 and ty 0.317. A negative sweep makes y0 and ty negative, which
        // reverses the direction.
        const float x0 = std::cos(w / 2), y0 = std::sin(w / 2);
        const float tx = (1 - x0) * 4 / 3;
        const float ty = y0 - tx * x0 / y0;
        const TvgPoint unit[4] = {{x0, -y0}, {x0 + tx, -ty}, {x0 + tx, ty}, {x0, y0}};
        float sn, cs;
        vgSinCos(a + w / 2, sn, cs);
        TvgPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = {Center.X + Radius.X * (unit[i].X * cs - unit[i].Y * sn),
                    Center.Y + Radius.Y * (unit[i].X * sn + unit[i].Y * cs)};
        CurveTo(p[1], p[2], p[3]);
        a += w;
    }
}

void TvgPathData::AddArc(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle) {
    const float sweep = vgClampFloat(vgDegToRad(SweepAngle), -2 * vgPi, 2 * vgPi);
    // The test of AppendArcPieces is repeated here so that an empty sweep leaves no stray move or
    // line in the path.
    if (std::fabs(sweep) < 1e-10f || std::isnan(sweep)) return;
    // The first point of the first piece, as AppendArcPieces computes it.
    float start = vgDegToRad(StartAngle);
    start = start - 2 * vgPi * std::trunc(start / (2 * vgPi));
    float sn, cs;
    vgSinCos(start, sn, cs);
    const TvgPoint first{Center.X + Radius.X * cs, Center.Y + Radius.Y * sn};
    if (PathData.empty())
        MoveTo(first);
    else
        LineTo(first);
    AppendArcPieces(Center, Radius, StartAngle, SweepAngle);
}

void TvgPathData::Clear() {
    PathData.clear();
    DoChanged();
}

// Curve control points count like any other point, so the box can be larger than the drawn curve.
// Close records are skipped.
TvgRect TvgPathData::GetBounds() const {
    if (PathData.empty()) return {};
    // Seeded from the first point: a fixed seed is wrong for shapes that lie beyond it.
    bool seeded = false;
    TvgRect r{};
    for (const TvgPathPoint& p : PathData) {
        if (p.Kind == vgPathPointClose) continue;
        if (!seeded) {
            r = {p.Point.X, p.Point.Y, p.Point.X, p.Point.Y};
            seeded = true;
        }
        r.Left = std::min(r.Left, p.Point.X);
        r.Top = std::min(r.Top, p.Point.Y);
        r.Right = std::max(r.Right, p.Point.X);
        r.Bottom = std::max(r.Bottom, p.Point.Y);
    }
    // A straight horizontal or vertical path would have no extent on one side. A line from (0, 5)
    // to (10, 5) gets a bottom of 5.001.
    if (vgRectWidth(r) == 0) r.Right = r.Left + 0.001f;
    if (vgRectHeight(r) == 0) r.Bottom = r.Top + 0.001f;
    return r;
}

void TvgPathData::Scale(float scaleX, float scaleY) {
    for (TvgPathPoint& p : PathData)
        if (p.Kind != vgPathPointClose) p.Point = {p.Point.X * scaleX, p.Point.Y * scaleY};
}

void TvgPathData::Offset(float dX, float dY) {
    for (TvgPathPoint& p : PathData)
        if (p.Kind != vgPathPointClose) p.Point = {p.Point.X + dX, p.Point.Y + dY};
}

void TvgPathData::ApplyMatrix(const TvgMatrix& M) {
    for (TvgPathPoint& p : PathData)
        if (p.Kind != vgPathPointClose) p.Point = vgPointFromVector(vgVectorTransform(vgVectorFromPoint(p.Point), M));
}

namespace {

// Walks the records with curves flattened. A curve group cut short at the end (possible only in
// records set from outside) is taken as straight lines to its points.
template <class OnMove, class OnLine, class OnClose>
void WalkFlattened(const std::vector<TvgPathPoint>& records, float f, OnMove onMove, OnLine onLine, OnClose onClose) {
    TvgPoint previous;
    for (size_t i = 0; i < records.size(); ++i) {
        const TvgPathPoint& r = records[i];
        switch (r.Kind) {
        case vgPathPointMoveTo:
            onMove(r.Point);
            previous = r.Point;
            break;
        case vgPathPointLineTo:
            onLine(r.Point);
            previous = r.Point;
            break;
        case vgPathPointCurveTo:
            if (i + 2 < records.size() && records[i + 1].Kind == vgPathPointCurveTo &&
                records[i + 2].Kind == vgPathPointCurveTo) {
                // CurvePoints emits its starting point too, so the point before a curve appears
                // twice in the result. The two further records of the group are then skipped, the
                // loop itself moving past the first.
                CurvePoints(previous, r.Point, records[i + 1].Point, records[i + 2].Point, f, onLine);
                previous = records[i + 2].Point;
                i += 2;
            } else {
                onLine(r.Point);
                previous = r.Point;
            }
            break;
        case vgPathPointClose: onClose(); break;
        }
    }
}

}  // namespace

void TvgPathData::Flatten(float Flatness) {
    if (PathData.empty()) return;
    // The tolerance needs the bounds of the original records, so it is taken before they are moved
    // away.
    const float f = Tolerance(GetBounds(), Flatness);
    // MoveTo, LineTo and ClosePath append to PathData during the walk, so the walk has to read
    // from a separate list.
    const std::vector<TvgPathPoint> old = std::move(PathData);
    PathData.clear();
    WalkFlattened(
        old, f, [this](TvgPoint p) { MoveTo(p); }, [this](TvgPoint p) { LineTo(p); }, [this] { ClosePath(); });
    DoChanged();
}

// Unlike Flatten this leaves the path as it is, and it returns the width and height of its bounds.
// For a closed figure the polygon repeats the starting point and then holds the ClosePolygon
// marker, which readers must not treat as a coordinate.
TvgPoint TvgPathData::FlattenToPolygon(TvgPolygon& Polygon, float Flatness) const {
    Polygon.clear();
    if (PathData.empty()) return {};
    const TvgRect b = GetBounds();
    const float f = Tolerance(b, Flatness);
    TvgPoint figureStart;
    WalkFlattened(
        PathData, f,
        [&](TvgPoint p) {
            Polygon.push_back(p);
            figureStart = p;
        },
        [&](TvgPoint p) { Polygon.push_back(p); },
        [&] {
            Polygon.push_back(figureStart);
            Polygon.push_back(ClosePolygon);
        });
    return {std::fabs(vgRectWidth(b)), std::fabs(vgRectHeight(b))};
}

TBytes TvgPathData::SavePathBinary() const {
    TBytes out;
    // A count of 4 bytes, then 12 per record for kind, X and Y: three records take 40 bytes.
    out.reserve(4 + 12 * PathData.size());
    PutInt32(out, int32_t(PathData.size()));
    for (const TvgPathPoint& p : PathData) {
        PutInt32(out, int32_t(p.Kind));
        PutFloat(out, p.Point.X);
        PutFloat(out, p.Point.Y);
    }
    return out;
}

void TvgPathData::LoadPathBinary(const TBytes& data) {
    if (data.size() < 4)
        throw EReadError("Path data is " + std::to_string(data.size()) + " bytes, too short for its count");
    const int32_t n = int32_t(GetUInt32(data.data()));
    // A zero or negative count means an empty path, whatever bytes follow.
    if (n < 1) {
        PathData.clear();
        return;
    }
    const size_t body = data.size() - 4;
    // The older layout packs each record into 9 bytes: a byte kind and two floats.
    const bool packed = body / size_t(n) == 9;
    // Ten records with a body of 90 bytes are packed, since 90 / 10 = 9; with 120 bytes they use
    // the 12-byte layout that SavePathBinary writes.
    const size_t recordSize = packed ? 9 : 12;
    // The count is checked against the bytes present before the list is allocated, so a wrong
    // count neither reserves huge memory nor reads past the end.
    if (body / recordSize < size_t(n))
        throw EReadError("Path data announces " + std::to_string(n) + " records but holds " +
                         std::to_string(body / recordSize));
    // Records are gathered aside and moved in at the end, so the path keeps its old points when a
    // check throws.
    std::vector<TvgPathPoint> records(static_cast<size_t>(n));
    // Counts curve records over the whole data without a reset. Another kind may only follow at a
    // multiple of three: two curve records and then a move stop the loop at a count of 2, and the
    // test after the loop throws.
    int curveRun = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* p = data.data() + 4 + i * recordSize;
        const uint32_t kind = packed ? p[0] : GetUInt32(p);
        const uint8_t* xy = p + (packed ? 1 : 4);
        if (kind > vgPathPointClose)
            throw EReadError("Path record " + std::to_string(i) + " has the unknown kind " + std::to_string(kind));
        if (kind == vgPathPointCurveTo)
            ++curveRun;
        else if (curveRun % 3 != 0)
            break;
        records[i] = {TvgPathPointKind(kind), {GetFloat(xy), GetFloat(xy + 4)}};
    }
    if (curveRun % 3 != 0) throw EReadError("Path data has a curve of fewer than three points");
    PathData = std::move(records);
}
