#pragma once
// TvgPathData: the vector outline of the drawing model, a sequence of move, line, cubic-curve
// (always three records per segment) and close records; building, bounds, flattening, the
// binary stream property "Path", the text form of Data and the link to a named path resource.
#include <string>
#include <string_view>
#include <vector>

#include "vg_links.h"
#include "vg_types.h"

enum TvgPathPointKind : uint32_t {
    vgPathPointMoveTo = 0,
    vgPathPointLineTo = 1,
    vgPathPointCurveTo = 2,
    vgPathPointClose = 3,
};

struct TvgPathPoint {
    TvgPathPointKind Kind = vgPathPointMoveTo;
    TvgPoint Point;
    friend bool operator==(const TvgPathPoint&, const TvgPathPoint&) = default;
};

class TvgPathData : public TPersistent, public IvgFreeNotify {
    VG_DECLARE_CLASS
public:
    TvgPathData();
    ~TvgPathData() override;

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& filer) override;
    void FreeNotification(TPersistent* AObject) override;

    std::vector<TvgPathPoint> PathData;
    TNotifyEvent OnChanged;

    // Building; none of these fires OnChanged.
    void MoveTo(TvgPoint P);
    void MoveToRel(TvgPoint P);
    void LineTo(TvgPoint P);
    void LineToRel(TvgPoint P);
    void HLineTo(float x);
    void HLineToRel(float x);
    void VLineTo(float y);
    void VLineToRel(float y);
    void CurveTo(TvgPoint C1, TvgPoint C2, TvgPoint E);
    void CurveToRel(TvgPoint C1, TvgPoint C2, TvgPoint E);
    void SmoothCurveTo(TvgPoint C2, TvgPoint E);
    void SmoothCurveToRel(TvgPoint C2, TvgPoint E);
    void ClosePath();
    void AddEllipse(const TvgRect& R);
    void AddRectangle(const TvgRect& R, float xRadius, float yRadius, TvgCorners ACorners, TvgCornerType ACornerType);
    void AddArc(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle);

    void Clear();  // fires OnChanged
    bool IsEmpty() const { return PathData.empty(); }
    TvgPoint LastPoint() const;
    TvgPoint StartPoint() const { return FStartPoint; }
    TvgRect GetBounds() const;
    void Scale(float scaleX, float scaleY);
    void Offset(float dX, float dY);
    void ApplyMatrix(const TvgMatrix& M);
    void Flatten(float Flatness = 0.25f);  // fires OnChanged
    // The path as a polygon, sub-polygons closed by ClosePolygon; returns the path's size.
    TvgPoint FlattenToPolygon(TvgPolygon& Polygon, float Flatness = 0.25f) const;

    // Text form (published Data): "M 1,0 L 1,1 Z ". The setter replaces the records and fires
    // OnChanged once; malformed text keeps what was read before the fault and never throws.
    std::string GetData() const;
    void SetData(std::string_view Value);

    // Binary form of the stream property "Path". The reader throws EReadError and keeps the
    // records when the data does not hold what it announces.
    TBytes SavePathBinary() const;
    void LoadPathBinary(const TBytes& data);

    // Link to a named path resource.
    IvgPathSource* Resource() const { return FResource; }
    void SetResource(IvgPathSource* Value);
    const std::string& ResourceName() const { return FResourceName; }
    void SetResourceName(const std::string& Value);
    TvgPathData* ResourcePath();

    // Arc pieces of AddArc without the leading MoveTo or LineTo.
    void AppendArcPieces(TvgPoint Center, TvgPoint Radius, float StartAngle, float SweepAngle);

private:
    void Append(TvgPathPointKind kind, TvgPoint p) { PathData.push_back({kind, p}); }
    void DoChanged();
    void AddArcSvg(TvgPoint P1, TvgPoint P2, TvgPoint radius, float angle, bool largeArc, bool sweep);

    IvgPathSource* FResource = nullptr;
    TPersistent* FResourceObject = nullptr;  // FResource as the object that tells when it dies
    std::string FResourceName;
    TvgPoint FStartPoint;
};
