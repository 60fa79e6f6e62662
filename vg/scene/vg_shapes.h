/*
 * Builds the drawable objects as a class tree over TvgShape, which owns a fill brush and a stroke
 * brush and adds the thickness, cap, join and dash of the outline. Derived classes add their own
 * geometry settings and override Paint where they draw differently, and some also override
 * PointInObject for hit tests. Look setters end in a shared protected step, LookChanged, while
 * brush changes have their own virtual hooks, FillChanged and StrokeChanged. The two blurred
 * classes keep a bitmap with a recreate flag and a rebuild counter, and override inherited setters
 * and FillChanged.
 */
#pragma once
// The drawing primitives of the scene: a shape has a fill and a stroke and draws its geometry in
// its local rect. Lines, rectangles (with chosen sides and corners), round and blurred rectangles,
// callouts, ellipses, circles, pies, arcs, paths and the scroll arrows.
#include <memory>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_path.h"
#include "vg_visual.h"

enum TvgLineType { vgLineNormal, vgLineHorizontal, vgLineVertical };
enum TvgCalloutPosition { vgCalloutTop, vgCalloutLeft, vgCalloutBottom, vgCalloutRight };
// The zero value is vgPathOriginal, but a new TvgCustomPath starts at vgPathStretch, so zero must
// not be taken as the default mode.
enum TvgPathWrap { vgPathOriginal, vgPathFit, vgPathStretch, vgPathTile };

class TvgShape : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgShape(TComponent* AOwner);
    ~TvgShape() override;

    // The method is const yet hands out a brush that can be changed, because constness does not
    // pass through the owning pointer. The reference is good for as long as the shape lives.
    TvgBrush& Fill() const { return *FFill; }
    TvgBrush& Stroke() const { return *FStroke; }
    // Assigns into the brush the shape already owns instead of replacing it, so references taken
    // earlier from Fill() stay valid and the caller keeps its own brush.
    void SetFill(const TvgBrush& Value) { FFill->Assign(Value); }
    void SetStroke(const TvgBrush& Value) { FStroke->Assign(Value); }
    float StrokeThickness() const { return FStrokeThickness; }
    void SetStrokeThickness(float Value);
    TvgStrokeCap StrokeCap() const { return FStrokeCap; }
    void SetStrokeCap(TvgStrokeCap Value);
    TvgStrokeJoin StrokeJoin() const { return FStrokeJoin; }
    void SetStrokeJoin(TvgStrokeJoin Value);
    TvgStrokeDash StrokeDash() const { return FStrokeDash; }
    void SetStrokeDash(TvgStrokeDash Value);
    virtual TvgRect GetShapeRect();
    // A non-virtual front for GetShapeRect: an override in a derived class takes effect for
    // callers of either method.
    TvgRect ShapeRect() { return GetShapeRect(); }

    // Virtual because the blurred shapes need their own reaction to a new fill. StrokeChanged has
    // the same form, but no class here overrides it.
    virtual void FillChanged(TPersistent* Sender);
    virtual void StrokeChanged(TPersistent* Sender);
    void BeforePaint() override;
    void AfterPaint() override;

protected:
    // The shared step of the look setters: effects rebuilt, the object redrawn.
    void LookChanged();
    void DrawDesignFrame();

private:
    // Both brushes are dereferenced by the accessors without a null check, so they must exist from
    // the end of construction and must not be reset later.
    std::unique_ptr<TvgBrush> FFill;
    float FStrokeThickness = 1;
    std::unique_ptr<TvgBrush> FStroke;
    TvgStrokeCap FStrokeCap = vgCapFlat;
    TvgStrokeJoin FStrokeJoin = vgJoinMiter;
    TvgStrokeDash FStrokeDash = vgDashSolid;
};

class TvgLine : public TvgShape {
    VG_DECLARE_CLASS
public:
    explicit TvgLine(TComponent* AOwner);
    TvgLineType LineType() const { return FLineType; }
    void SetLineType(TvgLineType Value);
    void Paint() override;

private:
    TvgLineType FLineType = vgLineNormal;
};

class TvgRectangle : public TvgShape {
    VG_DECLARE_CLASS
public:
    explicit TvgRectangle(TComponent* AOwner);
    float xRadius() const { return FxRadius; }
    float yRadius() const { return FyRadius; }
    TvgCorners Corners() const { return FCorners; }
    TvgCornerType CornerType() const { return FCornerType; }
    TvgSides Sides() const { return FSides; }
    // These setters are virtual so that TvgBlurRectangle can react to a change of outline. A
    // direct write to the fields would bypass those overrides.
    virtual void SetxRadius(float Value);
    virtual void SetyRadius(float Value);
    virtual void SetCorners(TvgCorners Value);
    virtual void SetCornerType(TvgCornerType Value);
    virtual void SetSides(TvgSides Value);
    void Paint() override;

private:
    float FyRadius = 0, FxRadius = 0;
    TvgCorners FCorners = AllCorners;
    TvgCornerType FCornerType = vgCornerRound;
    TvgSides FSides = AllSides;
};

// Adds no behaviour to TvgRectangle, only a class identity of its own; constructors, settings and
// painting are inherited.
class TvgSidesRectangle : public TvgRectangle {
    VG_DECLARE_CLASS
public:
    using TvgRectangle::TvgRectangle;
};

class TvgBlurRectangle : public TvgRectangle {
    VG_DECLARE_CLASS
public:
    explicit TvgBlurRectangle(TComponent* AOwner);
    ~TvgBlurRectangle() override;
    float Softness() const { return FSoftness; }
    void SetSoftness(float Value);
    void SetxRadius(float Value) override;
    void SetyRadius(float Value) override;
    void SetCorners(TvgCorners Value) override;
    void SetCornerType(TvgCornerType Value) override;
    void FillChanged(TPersistent* Sender) override;
    void Paint() override;
    // The shape keeps ownership of the bitmap. The pointer is null while no bitmap is held, and it
    // must not be kept across a replacement of the buffer.
    const TvgBitmap* Buffer() const { return FBuffer.get(); }
    int Rebuilds() const { return FRebuilds; }

private:
    std::unique_ptr<TvgBitmap> FBuffer;
    float FSoftness = 0.3f;
    // Starts true while the buffer pointer starts empty, so a new object does not count as having
    // a finished bitmap.
    bool FRecreate = true;
    int FRebuilds = 0;
};

class TvgRoundRect : public TvgShape {
    VG_DECLARE_CLASS
public:
    explicit TvgRoundRect(TComponent* AOwner);
    TvgCorners Corners() const { return FCorners; }
    virtual void SetCorners(TvgCorners Value);
    void Paint() override;

private:
    TvgCorners FCorners = AllCorners;
};

// Repeats the softness, buffer and flag of TvgBlurRectangle, because the two classes have
// different direct bases. A change to that state in one class does not reach the other.
class TvgBlurRoundRect : public TvgRoundRect {
    VG_DECLARE_CLASS
public:
    explicit TvgBlurRoundRect(TComponent* AOwner);
    ~TvgBlurRoundRect() override;
    float Softness() const { return FSoftness; }
    void SetSoftness(float Value);
    void SetCorners(TvgCorners Value) override;
    void FillChanged(TPersistent* Sender) override;
    void Paint() override;
    int Rebuilds() const { return FRebuilds; }

private:
    std::unique_ptr<TvgBitmap> FBuffer;
    float FSoftness = 0.3f;
    bool FRecreate = true;
    int FRebuilds = 0;
};

class TvgCalloutRectangle : public TvgRectangle {
    VG_DECLARE_CLASS
public:
    explicit TvgCalloutRectangle(TComponent* AOwner);
    ~TvgCalloutRectangle() override;
    float CalloutWidth() const { return FCalloutWidth; }
    float CalloutLength() const { return FCalloutLength; }
    TvgCalloutPosition CalloutPosition() const { return FCalloutPosition; }
    float CalloutOffset() const { return FCalloutOffset; }
    void SetCalloutWidth(float Value);
    void SetCalloutLength(float Value);
    void SetCalloutPosition(TvgCalloutPosition Value);
    void SetCalloutOffset(float Value);
    void UpdatePath();
    // Gives read access to the owned path without a null check; the reference must not outlive the
    // callout.
    const TvgPathData& Path() const { return *FPath; }
    void Paint() override;

private:
    std::unique_ptr<TvgPathData> FPath;
    float FCalloutWidth = 23, FCalloutLength = 11;
    TvgCalloutPosition FCalloutPosition = vgCalloutTop;
    float FCalloutOffset = 0;
};

class TvgEllipse : public TvgShape {
    VG_DECLARE_CLASS
public:
    using TvgShape::TvgShape;
    void Paint() override;
    bool PointInObject(float X, float Y) override;
};

class TvgCircle : public TvgEllipse {
    VG_DECLARE_CLASS
public:
    using TvgEllipse::TvgEllipse;
    TvgRect CircleRect();
    void Paint() override;
};

class TvgPie : public TvgEllipse {
    VG_DECLARE_CLASS
public:
    explicit TvgPie(TComponent* AOwner) : TvgEllipse(AOwner) {}
    float StartAngle() const { return FStartAngle; }
    float EndAngle() const { return FEndAngle; }
    void SetStartAngle(float Value);
    void SetEndAngle(float Value);
    void BuildPath(TvgPathData& Path);
    void Paint() override;
    bool PointInObject(float X, float Y) override;

private:
    // The default end lies below the default start, 0 against -90, so code that uses the pair must
    // not assume that the end is the larger number.
    float FStartAngle = 0, FEndAngle = -90;
};

// Keeps its own pair of angles, since it derives from TvgEllipse and not from TvgPie. It overrides
// Paint but not PointInObject, so hits are tested by the ellipse's method.
class TvgArc : public TvgEllipse {
    VG_DECLARE_CLASS
public:
    explicit TvgArc(TComponent* AOwner);
    float StartAngle() const { return FStartAngle; }
    float EndAngle() const { return FEndAngle; }
    void SetStartAngle(float Value);
    void SetEndAngle(float Value);
    void Paint() override;

private:
    float FStartAngle = 0, FEndAngle = -90;
};

class TvgCustomPath : public TvgShape {
    VG_DECLARE_CLASS
public:
    explicit TvgCustomPath(TComponent* AOwner);
    ~TvgCustomPath() override;
    TvgPathData& Data() const { return *FData; }
    using TvgShape::SetData;  // the variant setter stays reachable beside the typed one
    // Fills the owned path in place, so the object returned by Data() stays the same one after new
    // geometry is set.
    void SetData(const TvgPathData& Value) { FData->Assign(Value); }
    TvgPathWrap WrapMode() const { return FWrapMode; }
    void SetWrapMode(TvgPathWrap Value);
    void Paint() override;
    bool PointInObject(float X, float Y) override;
    // The number of tiles vgPathTile draws for the current size and path; bounded.
    int TileCount();

private:
    std::unique_ptr<TvgPathData> FData;
    TvgPathWrap FWrapMode = vgPathStretch;
};

class TvgPath : public TvgCustomPath {
    VG_DECLARE_CLASS
public:
    using TvgCustomPath::TvgCustomPath;
};

// Declares only a constructor, as does the right arrow, so painting, hit tests and wrapping are
// those of TvgCustomPath working on the stored path data.
class TvgScrollArrowLeft : public TvgCustomPath {
    VG_DECLARE_CLASS
public:
    explicit TvgScrollArrowLeft(TComponent* AOwner);
};

class TvgScrollArrowRight : public TvgCustomPath {
    VG_DECLARE_CLASS
public:
    explicit TvgScrollArrowRight(TComponent* AOwner);
};

const TEnumInfo& vgCornersInfo();
const TEnumInfo& vgSidesInfo();
const TEnumInfo& vgCornerTypeInfo();

// Registers the shapes, texts, images and paint boxes under "Shapes".
void vgRegisterShapeClasses();
