/*
 * Draws the basic vector shapes of a scene and describes their properties for the class registry.
 * Each class builds its TClassInfo once, on first use, with lambdas that read and write a property
 * through the normal getters, setters or fields. Setters ignore an equal value, store a new one
 * and ask for a repaint. During a paint pass BeforePaint loads the shape's brushes and stroke
 * settings into the canvas, Paint draws with them and AfterPaint puts dash and thickness back.
 * Blurred shapes keep a bitmap that FRecreate marks as stale, while callouts, pies and path shapes
 * go through TvgPathData.
 */
#include "vg_shapes.h"

#include <algorithm>
#include <cmath>

#include "vg_bitmap.h"
#include "vg_effects.h"
#include "vg_registry.h"
#include "vg_text_image.h"

namespace {

// Adds the fill and stroke properties a concrete shape publishes.
template <class C>
void AddLook(TClassInfo& c, bool fill) {
    // TvgLine passes false here, as a line has no area to fill; the other callers publish both
    // brushes. The brushes are handed out as objects, so they have no setter.
    if (fill) c.template AddObject<C>("Fill", [](C& s) { return static_cast<TPersistent*>(&s.Fill()); });
    c.template AddObject<C>("Stroke", [](C& s) { return static_cast<TPersistent*>(&s.Stroke()); });
    c.template AddProperty<C>(
        "StrokeThickness", TPropKind::Float, [](const C& s) { return double(s.StrokeThickness()); },
        [](C& s, const TVariant& v) { s.SetStrokeThickness(float(v.ToFloat())); }, 1.0);
    c.template AddEnum<C>(
        "StrokeCap", vgStrokeCapInfo(), [](const C& s) { return int64_t(s.StrokeCap()); },
        [](C& s, const TVariant& v) { s.SetStrokeCap(TvgStrokeCap(v.ToInt())); }, int64_t(0));
    c.template AddEnum<C>(
        "StrokeDash", vgStrokeDashInfo(), [](const C& s) { return int64_t(s.StrokeDash()); },
        [](C& s, const TVariant& v) { s.SetStrokeDash(TvgStrokeDash(v.ToInt())); }, int64_t(0));
    c.template AddEnum<C>(
        "StrokeJoin", vgStrokeJoinInfo(), [](const C& s) { return int64_t(s.StrokeJoin()); },
        [](C& s, const TVariant& v) { s.SetStrokeJoin(TvgStrokeJoin(v.ToInt())); }, int64_t(0));
}

}  // namespace

const TEnumInfo& vgCornersInfo() {
    // The table holds names without numbers, so their order has to follow the values of the enum.
    // The corner and side tables also serve set properties, where a value is a mask of bits.
    static const TEnumInfo info{"TvgCorner",
                                {"vgCornerTopLeft", "vgCornerTopRight", "vgCornerBottomLeft", "vgCornerBottomRight"}};
    return info;
}
const TEnumInfo& vgSidesInfo() {
    static const TEnumInfo info{"TvgSide", {"vgSideTop", "vgSideLeft", "vgSideBottom", "vgSideRight"}};
    return info;
}
const TEnumInfo& vgCornerTypeInfo() {
    static const TEnumInfo info{"TvgCornerType",
                                {"vgCornerRound", "vgCornerBevel", "vgCornerInnerRound", "vgCornerInnerLine"}};
    return info;
}

// ---------------------------------------------------------------- shape

const TClassInfo& TvgShape::StaticClassInfo() {
    // Asking for the parent's info inside the initialiser makes sure the parent is built before
    // this class. The same chain holds for the classes below, whatever class is asked for first.
    static const TClassInfo info("TvgShape", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<TvgShape>());
    return info;
}

// Both brushes exist before their handlers are attached, so building them triggers no repaint. The
// colours carry alpha in the top byte: an opaque light grey fill and an opaque black stroke.
TvgShape::TvgShape(TComponent* AOwner)
    : TvgVisualObject(AOwner),
      FFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFE0E0E0)),
      FStroke(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000)) {
    FFill->OnChanged = [this](TPersistent* s) { FillChanged(s); };
    FStroke->OnChanged = [this](TPersistent* s) { StrokeChanged(s); };
}

// The handlers capture this, so they are taken off before the members go, and no late notification
// can reach a shape that is being destroyed. This also removes handlers that a derived class has
// put in their place.
TvgShape::~TvgShape() {
    FFill->OnChanged = nullptr;
    FStroke->OnChanged = nullptr;
}

// Shared by the setters whose value affects the effects as well as the picture. Setters compare
// first, so setting the same value again costs neither an effect update nor a repaint.
void TvgShape::LookChanged() {
    UpdateEffects();
    Repaint();
}

void TvgShape::SetStrokeThickness(float Value) {
    if (Value == FStrokeThickness) return;
    FStrokeThickness = Value;
    LookChanged();
}
void TvgShape::SetStrokeCap(TvgStrokeCap Value) {
    if (Value == FStrokeCap) return;
    FStrokeCap = Value;
    LookChanged();
}
void TvgShape::SetStrokeJoin(TvgStrokeJoin Value) {
    if (Value == FStrokeJoin) return;
    FStrokeJoin = Value;
    LookChanged();
}
void TvgShape::SetStrokeDash(TvgStrokeDash Value) {
    if (Value == FStrokeDash) return;
    FStrokeDash = Value;
    LookChanged();
}

// Called when the fill brush reports a change. While the update counter is above zero the repaint
// is left out, but the effects are told of each change all the same.
void TvgShape::FillChanged(TPersistent*) {
    if (UpdateCounter() == 0) Repaint();
    UpdateEffects();
}

void TvgShape::StrokeChanged(TPersistent*) {
    if (UpdateCounter() == 0) Repaint();
    UpdateEffects();
}

// A stroke lies half on each side of its outline, so the outline moves in by half the thickness to
// keep the whole stroke inside the object. With a thickness of 4, a local rect of 0, 0, 100, 50
// becomes 2, 2, 98, 48. A stroke of style vgBrushNone needs no room, and the rect stays as it is.
TvgRect TvgShape::GetShapeRect() {
    TvgRect r = GetLocalRect();
    if (FStroke->Style() != vgBrushNone) vgInflateRect(r, -FStrokeThickness / 2, -FStrokeThickness / 2);
    return r;
}

// Copies the look into the canvas, so Paint methods need not set brushes themselves. As these are
// copies, a Paint that alters the canvas stroke, as DrawDesignFrame does, leaves the shape's own
// brush alone.
void TvgShape::BeforePaint() {
    TvgVisualObject::BeforePaint();
    TvgCanvas* c = Canvas();
    if (!c) return;
    c->Fill().Assign(*FFill);
    c->Stroke().Assign(*FStroke);
    c->StrokeThickness = FStrokeThickness;
    c->StrokeCap = FStrokeCap;
    c->StrokeJoin = FStrokeJoin;
    c->SetStrokeDash(FStrokeDash);
}

void TvgShape::AfterPaint() {
    TvgVisualObject::AfterPaint();
    TvgCanvas* c = Canvas();
    if (!c) return;
    // Only dash and thickness are put back here. Code that paints later must set the brushes, cap
    // and join it depends on.
    c->SetStrokeDash(vgDashSolid);
    c->StrokeThickness = 1;
}

// Draws a dashed outline only for an unlocked object in a design-time scene, and not while
// painting to another target with InPaintTo. It overwrites the canvas stroke, so a Paint method
// has to call it after its own drawing.
void TvgShape::DrawDesignFrame() {
    TvgCanvas* c = Canvas();
    if (!c || !Scene() || !Scene()->GetDesignTime() || Locked() || InPaintTo()) return;
    TvgRect r = GetLocalRect();
    // Half a unit inwards puts the middle of the line, which is 1 thick, half a unit from the
    // edge, so its full width stays inside the object.
    vgInflateRect(r, -0.5f, -0.5f);
    c->StrokeThickness = 1;
    c->SetStrokeDash(vgDashDash);
    c->Stroke().SetStyle(vgBrushSolid);
    // The top byte is alpha: 0xA0 is 160 of 255, so the grey frame lets the picture show through.
    c->Stroke().SetSolidColor(0xA0909090);
    c->DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
    c->SetStrokeDash(vgDashSolid);
}

// ---------------------------------------------------------------- line

const TClassInfo& TvgLine::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgLine", &TvgShape::StaticClassInfo(), TComponent::Factory<TvgLine>());
        // Static like the class info itself, so the name table outlives the lambda that builds the
        // description.
        static const TEnumInfo types{"TvgLineType", {"vgLineNormal", "vgLineHorizontal", "vgLineVertical"}};
        c.AddEnum<TvgLine>(
            "LineType", types, [](const TvgLine& l) { return int64_t(l.FLineType); },
            [](TvgLine& l, const TVariant& v) { l.SetLineType(TvgLineType(v.ToInt())); }, int64_t(0));
        AddLook<TvgLine>(c, false);
        return c;
    }();
    return info;
}

TvgLine::TvgLine(TComponent* AOwner) : TvgShape(AOwner) {}

void TvgLine::SetLineType(TvgLineType Value) {
    if (Value == FLineType) return;
    FLineType = Value;
    Repaint();
}

// The horizontal line runs along the top edge and the vertical one along the left edge, not
// through the middle. The shape rect is already inset, so with a thickness of 2 a horizontal line
// lies at y = 1 and its stroke covers 0 to 2.
void TvgLine::Paint() {
    const TvgRect sr = GetShapeRect();
    const float op = AbsoluteOpacity();
    switch (FLineType) {
    case vgLineNormal: Canvas()->DrawLine({sr.Left, sr.Top}, {sr.Right, sr.Bottom}, op); break;
    case vgLineHorizontal: Canvas()->DrawLine({sr.Left, sr.Top}, {sr.Right, sr.Top}, op); break;
    case vgLineVertical: Canvas()->DrawLine({sr.Left, sr.Top}, {sr.Left, sr.Bottom}, op); break;
    }
}

// ---------------------------------------------------------------- rectangles

template <class C>
static void AddRectangleProps(TClassInfo& c) {
    c.template AddProperty<C>(
        "xRadius", TPropKind::Float, [](const C& r) { return double(r.xRadius()); },
        [](C& r, const TVariant& v) { r.SetxRadius(float(v.ToFloat())); }, 0.0);
    c.template AddProperty<C>(
        "yRadius", TPropKind::Float, [](const C& r) { return double(r.yRadius()); },
        [](C& r, const TVariant& v) { r.SetyRadius(float(v.ToFloat())); }, 0.0);
    // Corners and Sides travel as integer bit masks, while CornerType travels as the number of a
    // single enum value. The casts in getter and setter have to agree with that.
    c.template AddSet<C>(
        "Corners", vgCornersInfo(), [](const C& r) { return int64_t(r.Corners()); },
        [](C& r, const TVariant& v) { r.SetCorners(TvgCorners(v.ToInt())); }, int64_t(AllCorners));
    c.template AddEnum<C>(
        "CornerType", vgCornerTypeInfo(), [](const C& r) { return int64_t(r.CornerType()); },
        [](C& r, const TVariant& v) { r.SetCornerType(TvgCornerType(v.ToInt())); }, int64_t(0));
    c.template AddSet<C>(
        "Sides", vgSidesInfo(), [](const C& r) { return int64_t(r.Sides()); },
        [](C& r, const TVariant& v) { r.SetSides(TvgSides(v.ToInt())); }, int64_t(AllSides));
    AddLook<C>(c, true);
}

// The properties are added here once; the rectangle classes below name this class as their parent
// and add only what is their own.
const TClassInfo& TvgRectangle::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgRectangle", &TvgShape::StaticClassInfo(), TComponent::Factory<TvgRectangle>());
        AddRectangleProps<TvgRectangle>(c);
        return c;
    }();
    return info;
}

TvgRectangle::TvgRectangle(TComponent* AOwner) : TvgShape(AOwner) {}

void TvgRectangle::SetxRadius(float Value) {
    if (Value == FxRadius) return;
    FxRadius = Value;
    LookChanged();
}
void TvgRectangle::SetyRadius(float Value) {
    if (Value == FyRadius) return;
    FyRadius = Value;
    LookChanged();
}
void TvgRectangle::SetCorners(TvgCorners Value) {
    if (Value == FCorners) return;
    FCorners = Value;
    Repaint();
}
void TvgRectangle::SetCornerType(TvgCornerType Value) {
    if (Value == FCornerType) return;
    FCornerType = Value;
    LookChanged();
}
void TvgRectangle::SetSides(TvgSides Value) {
    if (Value == FSides) return;
    FSides = Value;
    LookChanged();
}

namespace {
// Whether a brush would leave the picture as it was: none, or a solid colour with no alpha.
bool PaintsNothing(const TvgBrush& B) {
    // Shifting by 24 leaves just the alpha byte: 0x00FF0000 gives 0 and counts as nothing,
    // 0x01000000 gives 1 and still counts as paint. Styles other than none and solid are taken as
    // visible without looking at their colours.
    return B.Style() == vgBrushNone || (B.Style() == vgBrushSolid && (B.GetSolidColor() >> 24) == 0);
}
}  // namespace

void TvgRectangle::Paint() {
    // A hidden focus ring or an empty frame still cost a whole path and its rasterising each pass.
    const float op = AbsoluteOpacity();
    if (op <= 0) return;
    const bool fill = !PaintsNothing(Fill());
    // A thickness of zero or less also rules the stroke out, so the canvas is not asked to outline
    // with it.
    const bool stroke = StrokeThickness() > 0 && !PaintsNothing(Stroke());
    if (!fill && !stroke) return;
    const TvgRect sr = GetShapeRect();
    TvgCanvas* c = Canvas();
    // With all sides present, fill and outline share one rect and the plain outline call is
    // enough.
    if (FSides == AllSides) {
        if (fill) c->FillRect(sr, FxRadius, FyRadius, FCorners, op, FCornerType);
        if (stroke) c->DrawRect(sr, FxRadius, FyRadius, FCorners, op, FCornerType);
        return;
    }
    // Without a stroke on a side, the stroke inset there would leave an unpainted gap, so the fill
    // is stretched to the edge on that side. The left inset serves as the measure for all four:
    // with a thickness of 4 and no top side, sr.Top is 2, e is 2 and f.Top becomes 0.
    TvgRect f = sr;
    const float e = sr.Left;
    if (!(FSides & vgSideBit(vgSideTop))) f.Top -= e;
    if (!(FSides & vgSideBit(vgSideLeft))) f.Left -= e;
    if (!(FSides & vgSideBit(vgSideBottom))) f.Bottom += e;
    if (!(FSides & vgSideBit(vgSideRight))) f.Right += e;
    if (fill) c->FillRect(f, FxRadius, FyRadius, FCorners, op, FCornerType);
    // The outline uses sr and not the stretched f, so the remaining sides stay where they are when
    // another side is switched off.
    if (stroke) c->DrawRectSides(sr, FxRadius, FyRadius, FCorners, op, FSides, FCornerType);
}

// Adds no property of its own; it gives the rectangle, with its inherited Sides property, a second
// class name to be created by.
const TClassInfo& TvgSidesRectangle::StaticClassInfo() {
    static const TClassInfo info("TvgSidesRectangle", &TvgRectangle::StaticClassInfo(),
                                 TComponent::Factory<TvgSidesRectangle>());
    return info;
}

// The blurred shapes render once into a buffer. The buffer is drawn with the object's opacity,
// so it is built opaque: the opacity counts once, and a change of it needs no rebuild.
namespace {

bool SizeBuffer(std::unique_ptr<TvgBitmap>& buffer, float W, float H) {
    // Negative sizes become 0, which gives an empty buffer that the Paint methods skip. Sizes are
    // compared after rounding, so going from 100.2 to 100.4 keeps the buffer. A result of true
    // tells the caller that the old picture is lost and has to be drawn again.
    const int w = std::max(vgRound(W), 0), h = std::max(vgRound(H), 0);
    if (!buffer) {
        buffer = std::make_unique<TvgBitmap>(w, h);
        return true;
    }
    if (buffer->Width() != w || buffer->Height() != h) {
        buffer->SetSize(w, h);
        return true;
    }
    return false;
}

}  // namespace

const TClassInfo& TvgBlurRectangle::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBlurRectangle", &TvgRectangle::StaticClassInfo(), TComponent::Factory<TvgBlurRectangle>());
        // The field is a float, and 0.3f widened to double is not exactly 0.3. Writing
        // double(0.3f) gives the very number the getter returns for a field of 0.3f.
        c.AddProperty<TvgBlurRectangle>(
            "Softness", TPropKind::Float, [](const TvgBlurRectangle& r) { return double(r.FSoftness); },
            [](TvgBlurRectangle& r, const TVariant& v) { r.SetSoftness(float(v.ToFloat())); }, double(0.3f));
        return c;
    }();
    return info;
}

TvgBlurRectangle::TvgBlurRectangle(TComponent* AOwner) : TvgRectangle(AOwner) {
    Stroke().SetStyle(vgBrushNone);
    // The cached picture has the stroke in it too.
    Stroke().OnChanged = [this](TPersistent* S) {
        // This handler replaces the one TvgShape attached, so it has to pass the change on itself;
        // otherwise a change of the stroke would no longer repaint or update the effects.
        StrokeChanged(S);
        FRecreate = true;
    };
}
TvgBlurRectangle::~TvgBlurRectangle() = default;

// Softness sets both the margin and the blur radius of the cached picture, so a repaint alone
// would show the old one again.
void TvgBlurRectangle::SetSoftness(float Value) {
    if (Value == FSoftness) return;
    FSoftness = Value;
    FRecreate = true;
    Repaint();
}
// The inherited setter does the comparing and repainting. The flag is set even when the value is
// unchanged, which costs one needless rebuild at most at the next paint. The other overrides below
// work the same way.
void TvgBlurRectangle::SetxRadius(float Value) {
    TvgRectangle::SetxRadius(Value);
    FRecreate = true;
}
void TvgBlurRectangle::SetyRadius(float Value) {
    TvgRectangle::SetyRadius(Value);
    FRecreate = true;
}
void TvgBlurRectangle::SetCorners(TvgCorners Value) {
    TvgRectangle::SetCorners(Value);
    FRecreate = true;
}
void TvgBlurRectangle::SetCornerType(TvgCornerType Value) {
    TvgRectangle::SetCornerType(Value);
    FRecreate = true;
}
void TvgBlurRectangle::FillChanged(TPersistent* Sender) {
    TvgRectangle::FillChanged(Sender);
    FRecreate = true;
}

void TvgBlurRectangle::Paint() {
    // The blur radius in whole pixels: a softness of 0.3 gives 4.5, cut to 4. Below 1/15 it
    // becomes 0, with no margin left around the shape.
    const int a = int(std::trunc(FSoftness * 15));
    // This must come before the test for an empty buffer, as it also creates the buffer on the
    // first paint.
    if (SizeBuffer(FBuffer, FWidth, FHeight)) FRecreate = true;
    if (FBuffer->IsEmpty()) return;
    const float op = AbsoluteOpacity();
    if (FRecreate) {
        // The shape is drawn smaller by the blur radius on each side, so the blur has room to
        // spread inside the buffer. At 100 by 50 and a radius of 4 it covers 4, 4 to 96, 46.
        const TvgRect r = vgRect(float(a), float(a), FWidth - float(a), FHeight - float(a));
        // Wipes the old picture to fully transparent; otherwise the new one would be drawn over
        // its remains.
        FBuffer->Clear(0);
        if (TvgCanvas* bc = FBuffer->GetCanvas()) {
            bc->Fill().Assign(Fill());
            bc->FillRect(r, xRadius(), yRadius(), Corners(), 1, CornerType());
            bc->Stroke().Assign(Stroke());
            bc->DrawRect(r, xRadius(), yRadius(), Corners(), 1, CornerType());
        }
        StackBlurBitmap(*FBuffer, a);
        // Cleared only after the picture is complete, so later paints take the short way and just
        // draw the bitmap. FRebuilds counts how often the costly part has run.
        FRecreate = false;
        ++FRebuilds;
    }
    Canvas()->DrawBitmap(*FBuffer, GetLocalRect(), GetLocalRect(), op, true);
}

const TClassInfo& TvgRoundRect::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgRoundRect", &TvgShape::StaticClassInfo(), TComponent::Factory<TvgRoundRect>());
        c.AddSet<TvgRoundRect>(
            "Corners", vgCornersInfo(), [](const TvgRoundRect& r) { return int64_t(r.FCorners); },
            [](TvgRoundRect& r, const TVariant& v) { r.SetCorners(TvgCorners(v.ToInt())); }, int64_t(AllCorners));
        AddLook<TvgRoundRect>(c, true);
        return c;
    }();
    return info;
}

TvgRoundRect::TvgRoundRect(TComponent* AOwner) : TvgShape(AOwner) {}

void TvgRoundRect::SetCorners(TvgCorners Value) {
    if (Value == FCorners) return;
    FCorners = Value;
    Repaint();
}

void TvgRoundRect::Paint() {
    const TvgRect sr = GetShapeRect();
    // Half of the shorter side makes that end a full half circle. For 100 by 40 with a stroke of 2
    // the inset height is 38 and the radius 19. FWidth and FHeight can decide which side is
    // shorter because the inset is equal on both.
    const float r = FHeight >= FWidth ? vgRectWidth(sr) / 2 : vgRectHeight(sr) / 2;
    Canvas()->FillRect(sr, r, r, FCorners, AbsoluteOpacity(), vgCornerRound);
    Canvas()->DrawRect(sr, r, r, FCorners, AbsoluteOpacity(), vgCornerRound);
}

const TClassInfo& TvgBlurRoundRect::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBlurRoundRect", &TvgRoundRect::StaticClassInfo(), TComponent::Factory<TvgBlurRoundRect>());
        c.AddProperty<TvgBlurRoundRect>(
            "Softness", TPropKind::Float, [](const TvgBlurRoundRect& r) { return double(r.FSoftness); },
            [](TvgBlurRoundRect& r, const TVariant& v) { r.SetSoftness(float(v.ToFloat())); }, double(0.3f));
        return c;
    }();
    return info;
}

TvgBlurRoundRect::TvgBlurRoundRect(TComponent* AOwner) : TvgRoundRect(AOwner) {
    Stroke().SetStyle(vgBrushNone);
    // The cached picture has the stroke in it too.
    Stroke().OnChanged = [this](TPersistent* S) {
        // As in TvgBlurRectangle, the replaced handler did the repainting, so StrokeChanged has to
        // be called from here.
        StrokeChanged(S);
        FRecreate = true;
    };
}
TvgBlurRoundRect::~TvgBlurRoundRect() = default;

void TvgBlurRoundRect::SetSoftness(float Value) {
    if (Value == FSoftness) return;
    FSoftness = Value;
    FRecreate = true;
    Repaint();
}
void TvgBlurRoundRect::SetCorners(TvgCorners Value) {
    TvgRoundRect::SetCorners(Value);
    FRecreate = true;
}
void TvgBlurRoundRect::FillChanged(TPersistent* Sender) {
    TvgRoundRect::FillChanged(Sender);
    FRecreate = true;
}

// Follows the same steps as TvgBlurRectangle::Paint: size the buffer, leave if it is empty,
// rebuild if stale, then draw it with the current opacity.
void TvgBlurRoundRect::Paint() {
    const int a = int(std::trunc(FSoftness * 15));
    if (SizeBuffer(FBuffer, FWidth, FHeight)) FRecreate = true;
    if (FBuffer->IsEmpty()) return;
    if (FRecreate) {
        const TvgRect r = vgRect(float(a), float(a), FWidth - float(a), FHeight - float(a));
        // The radius comes from the rect after the blur margin is taken off: at 100 by 40 and a
        // margin of 4 the height is 32 and the radius 16.
        const float k = vgRectHeight(r) / 2;
        FBuffer->Clear(0);
        if (TvgCanvas* bc = FBuffer->GetCanvas()) {
            bc->Fill().Assign(Fill());
            bc->FillRect(r, k, k, Corners(), 1, vgCornerRound);
            bc->Stroke().Assign(Stroke());
            bc->DrawRect(r, k, k, Corners(), 1, vgCornerRound);
        }
        StackBlurBitmap(*FBuffer, a);
        FRecreate = false;
        ++FRebuilds;
    }
    Canvas()->DrawBitmap(*FBuffer, GetLocalRect(), GetLocalRect(), AbsoluteOpacity(), true);
}

// ---------------------------------------------------------------- callout

const TClassInfo& TvgCalloutRectangle::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCalloutRectangle;
        TClassInfo c("TvgCalloutRectangle", &TvgRectangle::StaticClassInfo(), TComponent::Factory<C>());
        // The order of these names has to match the enum values, as the getter passes only the
        // number.
        static const TEnumInfo positions{"TvgCalloutPosition",
                                         {"vgCalloutTop", "vgCalloutLeft", "vgCalloutBottom", "vgCalloutRight"}};
        c.AddProperty<C>(
            "CalloutWidth", TPropKind::Float, [](const C& r) { return double(r.FCalloutWidth); },
            [](C& r, const TVariant& v) { r.SetCalloutWidth(float(v.ToFloat())); }, 23.0);
        c.AddProperty<C>(
            "CalloutLength", TPropKind::Float, [](const C& r) { return double(r.FCalloutLength); },
            [](C& r, const TVariant& v) { r.SetCalloutLength(float(v.ToFloat())); }, 11.0);
        c.AddEnum<C>(
            "CalloutPosition", positions, [](const C& r) { return int64_t(r.FCalloutPosition); },
            [](C& r, const TVariant& v) { r.SetCalloutPosition(TvgCalloutPosition(v.ToInt())); }, int64_t(0));
        c.AddProperty<C>(
            "CalloutOffset", TPropKind::Float, [](const C& r) { return double(r.FCalloutOffset); },
            [](C& r, const TVariant& v) { r.SetCalloutOffset(float(v.ToFloat())); }, 0.0);
        return c;
    }();
    return info;
}

TvgCalloutRectangle::TvgCalloutRectangle(TComponent* AOwner)
    : TvgRectangle(AOwner),
      FPath(std::make_unique<TvgPathData>()) {}
TvgCalloutRectangle::~TvgCalloutRectangle() = default;

// The callout setters rebuild the outline at once and then ask for a repaint, so FPath already
// matches the new value before the next paint.
void TvgCalloutRectangle::SetCalloutWidth(float Value) {
    if (Value == FCalloutWidth) return;
    FCalloutWidth = Value;
    UpdatePath();
    Repaint();
}
void TvgCalloutRectangle::SetCalloutLength(float Value) {
    if (Value == FCalloutLength) return;
    FCalloutLength = Value;
    UpdatePath();
    Repaint();
}
void TvgCalloutRectangle::SetCalloutPosition(TvgCalloutPosition Value) {
    if (Value == FCalloutPosition) return;
    FCalloutPosition = Value;
    UpdatePath();
    Repaint();
}
void TvgCalloutRectangle::SetCalloutOffset(float Value) {
    if (Value == FCalloutOffset) return;
    FCalloutOffset = Value;
    UpdatePath();
    Repaint();
}

// Builds the outline by travelling clockwise: it starts on the left side just below the top left
// corner, goes along the top, down the right, back along the bottom and up the left. Each present
// side adds a line, with the callout in it where it belongs, and an absent side becomes a move.
// Points therefore have to be given in the direction of travel.
void TvgCalloutRectangle::UpdatePath() {
    const float L = FCalloutLength, cw = FCalloutWidth, o = FCalloutOffset;
    TvgRect R = GetShapeRect();
    // The body gives up the callout's length on the side the callout points to, so the tip ends at
    // the edge of the shape rect and not outside it.
    switch (FCalloutPosition) {
    case vgCalloutTop: R.Top += L; break;
    case vgCalloutLeft: R.Left += L; break;
    case vgCalloutBottom: R.Bottom -= L; break;
    case vgCalloutRight: R.Right -= L; break;
    }
    const TvgSides sides = Sides();
    // Stretches the body outwards at absent sides, by the same rule as TvgRectangle::Paint.
    if (sides != AllSides) {
        const float e = R.Left;
        if (!(sides & vgSideBit(vgSideTop))) R.Top -= e;
        if (!(sides & vgSideBit(vgSideLeft))) R.Left -= e;
        if (!(sides & vgSideBit(vgSideBottom))) R.Bottom += e;
        if (!(sides & vgSideBit(vgSideRight))) R.Right += e;
    }
    float xr = xRadius(), yr = yRadius();
    // Opposite corners may meet in the middle but not overlap. A radius of 20 on a body 30 wide is
    // cut to 15; width and height are limited separately.
    if (vgRectWidth(R) < 2 * xr) xr = vgRectWidth(R) / 2;
    if (vgRectHeight(R) < 2 * yr) yr = vgRectHeight(R) / 2;
    TvgPathData& p = *FPath;
    auto has = [&](TvgSide s) { return (sides & vgSideBit(s)) != 0; };
    auto add = [](TvgPoint a, TvgPoint b) { return vgPoint(a.X + b.X, a.Y + b.Y); };
    // Half of the way from K to a, as a vector and not as a point; add puts it onto a corner
    // point.
    auto half = [](TvgPoint k, TvgPoint a) { return vgPoint((a.X - k.X) / 2, (a.Y - k.Y) / 2); };
    // A corner at K entered at F and left at E, in the direction of travel.
    auto corner = [&](TvgCorner which, TvgPoint F, TvgPoint K, TvgPoint E, bool before, bool after) {
        // An example for the top left, with F at 0, 10, K at 0, 0 and E at 10, 0: toF is 0, 5 and
        // toE is 5, 0. The round corner bends with control points 0, 5 and 5, 0, while the inner
        // round one uses 5, 10 and 10, 5 and so bends inwards. The inner line visits those last
        // two points with straight lines.
        if (Corners() & vgCornerBit(which)) {
            const TvgPoint toF = half(K, F), toE = half(K, E);
            switch (CornerType()) {
            case vgCornerRound: p.CurveTo(add(K, toF), add(K, toE), E); break;
            case vgCornerBevel: p.LineTo(E); break;
            case vgCornerInnerRound: p.CurveTo(add(F, toE), add(E, toF), E); break;
            case vgCornerInnerLine:
                p.LineTo(add(F, toE));
                p.LineTo(add(E, toF));
                p.LineTo(E);
                break;
            }
            return;
        }
        // A corner that is not in the set stays square. Its two legs belong to the neighbouring
        // sides, so a leg is drawn only if its side is present; a move keeps the pen position
        // right without leaving a stroke.
        if (before)
            p.LineTo(K);
        else
            p.MoveTo(K);
        if (after)
            p.LineTo(E);
        else
            p.MoveTo(E);
    };
    const float Lf = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // The path object is reused from one call to the next, so the old outline has to go first.
    p.Clear();
    p.MoveTo({Lf, T + yr});
    corner(vgCornerTopLeft, {Lf, T + yr}, {Lf, T}, {Lf + xr, T}, has(vgSideLeft), has(vgSideTop));
    // The callout is part of its side: if the side is absent there is only a move to the next
    // corner, and no callout is drawn.
    if (has(vgSideTop)) {
        if (FCalloutPosition == vgCalloutTop) {
            if (o == 0) {
                const float c = (R.Right - R.Left) / 2;
                p.LineTo({c - cw / 2, T});
                p.LineTo({c, T - L});
                p.LineTo({c + cw / 2, T});
            } else if (o > 0) {
                // A positive offset counts from the left end. With an offset of 10 and a width of
                // 23 the base runs from Lf + 10 to Lf + 33, with the tip at Lf + 21.5.
                p.LineTo({Lf + o, T});
                p.LineTo({Lf + o + cw / 2, T - L});
                p.LineTo({Lf + o + cw, T});
            } else {
                // A negative offset counts from the right end instead: with -10 and a width of 23
                // the base runs from Rt - 33 to Rt - 10, and the tip is at Rt - 21.5.
                p.LineTo({Rt - std::abs(o) - cw, T});
                p.LineTo({Rt - std::abs(o) - cw / 2, T - L});
                p.LineTo({Rt - std::abs(o), T});
            }
        }
        p.LineTo({Rt - xr, T});
    } else {
        p.MoveTo({Rt - xr, T});
    }
    corner(vgCornerTopRight, {Rt - xr, T}, {Rt, T}, {Rt, T + yr}, has(vgSideTop), has(vgSideRight));
    if (has(vgSideRight)) {
        if (FCalloutPosition == vgCalloutRight) {
            if (o == 0) {
                const float c = (R.Bottom - R.Top) / 2;
                p.LineTo({Rt, c - cw / 2});
                p.LineTo({Rt + L, c});
                p.LineTo({Rt, c + cw / 2});
            } else {
                const float b = o > 0 ? T : B;
                p.LineTo({Rt, b + o});
                p.LineTo({Rt + L, b + o + cw / 2});
                p.LineTo({Rt, b + o + cw});
            }
        }
        p.LineTo({Rt, B - yr});
    } else {
        p.MoveTo({Rt, B - yr});
    }
    corner(vgCornerBottomRight, {Rt, B - yr}, {Rt, B}, {Rt - xr, B}, has(vgSideRight), has(vgSideBottom));
    if (has(vgSideBottom)) {
        if (FCalloutPosition == vgCalloutBottom) {
            if (o == 0) {
                const float c = (R.Right - R.Left) / 2;
                p.LineTo({c + cw / 2, B});
                p.LineTo({c, B + L});
                p.LineTo({c - cw / 2, B});
            } else if (o > 0) {
                // The bottom is travelled from right to left, so the far end of the base comes
                // first. Using the order of the top side here would make the outline cross itself.
                p.LineTo({Lf + o + cw, B});
                p.LineTo({Lf + o + cw / 2, B + L});
                p.LineTo({Lf + o, B});
            } else {
                p.LineTo({Rt - std::abs(o), B});
                p.LineTo({Rt - std::abs(o) - cw / 2, B + L});
                p.LineTo({Rt - std::abs(o) - cw, B});
            }
        }
        p.LineTo({Lf + xr, B});
    } else {
        p.MoveTo({Lf + xr, B});
    }
    corner(vgCornerBottomLeft, {Lf + xr, B}, {Lf, B}, {Lf, B - yr}, has(vgSideBottom), has(vgSideLeft));
    if (has(vgSideLeft)) {
        if (FCalloutPosition == vgCalloutLeft) {
            if (o == 0) {
                const float c = (R.Bottom - R.Top) / 2;
                p.LineTo({Lf, c + cw / 2});
                p.LineTo({Lf - L, c});
                p.LineTo({Lf, c - cw / 2});
            } else {
                const float b = o > 0 ? T : B;
                // The left side is travelled upwards, so the lower end of the base comes first.
                // With an offset of 10 and a width of 23 the points lie at T + 33, T + 21.5 and T
                // + 10.
                p.LineTo({Lf, b + o + cw});
                p.LineTo({Lf - L, b + o + cw / 2});
                p.LineTo({Lf, b + o});
            }
        }
        p.LineTo({Lf, T + yr});
    }
}

void TvgCalloutRectangle::Paint() {
    // Size, radii, corners, sides and stroke also shape the outline, and their setters do not call
    // UpdatePath, so it is built anew for each paint.
    UpdatePath();
    // Passing the path's own bounds as the target draws it where it was built, without scaling.
    // The bounds include the callout's tip.
    const TvgRect b = FPath->GetBounds();
    Canvas()->FillPath(*FPath, b, AbsoluteOpacity());
    Canvas()->DrawPath(*FPath, b, AbsoluteOpacity());
}

// ---------------------------------------------------------------- ellipses

const TClassInfo& TvgEllipse::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgEllipse", &TvgShape::StaticClassInfo(), TComponent::Factory<TvgEllipse>());
        AddLook<TvgEllipse>(c, true);
        return c;
    }();
    return info;
}

void TvgEllipse::Paint() {
    const TvgRect sr = GetShapeRect();
    Canvas()->FillEllipse(sr, AbsoluteOpacity());
    Canvas()->DrawEllipse(sr, AbsoluteOpacity());
}

// Maps the point so that the ellipse becomes a unit circle around 0, 0. For 100 by 50, the middle
// 50, 25 gives 0, 0, the right end 100, 25 gives 1, 0 and still counts as inside, and the corner
// 0, 0 gives a sum of 2 and is outside.
bool TvgEllipse::PointInObject(float X, float Y) {
    // An ellipse without area contains no point, and leaving here also avoids dividing by zero
    // below.
    if (FWidth * FHeight == 0) return false;
    const TvgPoint p = AbsoluteToLocal({X, Y});
    const float a = (2 * p.X - FWidth) / FWidth, b = (2 * p.Y - FHeight) / FHeight;
    return a * a + b * b <= 1;
}

const TClassInfo& TvgCircle::StaticClassInfo() {
    static const TClassInfo info("TvgCircle", &TvgEllipse::StaticClassInfo(), TComponent::Factory<TvgCircle>());
    return info;
}

// Starts from a square with the longer side and fits it into the shape rect. Both sides of the
// square are equal, so fitting it in proportion gives a circle and not an ellipse.
TvgRect TvgCircle::CircleRect() {
    const float m = std::max(FWidth, FHeight);
    TvgRect c = vgRect(0, 0, m, m);
    vgFitRect(c, GetShapeRect());
    return c;
}

void TvgCircle::Paint() {
    const TvgRect c = CircleRect();
    Canvas()->FillEllipse(c, AbsoluteOpacity());
    Canvas()->DrawEllipse(c, AbsoluteOpacity());
}

template <class C>
static void AddAngles(TClassInfo& c) {
    // Used by TvgPie and TvgArc, which each have their own angle fields and setters and share only
    // the ellipse as their parent.
    c.template AddProperty<C>(
        "StartAngle", TPropKind::Float, [](const C& s) { return double(s.StartAngle()); },
        [](C& s, const TVariant& v) { s.SetStartAngle(float(v.ToFloat())); }, 0.0);
    c.template AddProperty<C>(
        "EndAngle", TPropKind::Float, [](const C& s) { return double(s.EndAngle()); },
        [](C& s, const TVariant& v) { s.SetEndAngle(float(v.ToFloat())); }, -90.0);
}

const TClassInfo& TvgPie::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgPie", &TvgEllipse::StaticClassInfo(), TComponent::Factory<TvgPie>());
        AddAngles<TvgPie>(c);
        return c;
    }();
    return info;
}

void TvgPie::SetStartAngle(float Value) {
    if (Value == FStartAngle) return;
    FStartAngle = Value;
    Repaint();
}
void TvgPie::SetEndAngle(float Value) {
    if (Value == FEndAngle) return;
    FEndAngle = Value;
    Repaint();
}

// Runs from the centre along the arc and back to the centre. It adds to the path it is given, so
// callers pass a fresh one. Paint and PointInObject both use it, which keeps the clickable area
// equal to the drawn one.
void TvgPie::BuildPath(TvgPathData& Path) {
    const float t = StrokeThickness();
    Path.MoveTo({FWidth / 2, FHeight / 2});
    // The radii leave room for half the stroke: a width of 100 and a thickness of 4 give 48.
    // AddArc gets the sweep and not the end angle, so a start of 30 and an end of -60 pass -90.
    Path.AddArc({FWidth / 2, FHeight / 2}, {(FWidth - t) / 2, (FHeight - t) / 2}, FStartAngle, FEndAngle - FStartAngle);
    Path.LineTo({FWidth / 2, FHeight / 2});
    Path.ClosePath();
}

void TvgPie::Paint() {
    TvgPathData path;
    BuildPath(path);
    const TvgRect b = path.GetBounds();
    Canvas()->FillPath(path, b, AbsoluteOpacity());
    Canvas()->DrawPath(path, b, AbsoluteOpacity());
}

bool TvgPie::PointInObject(float X, float Y) {
    TvgCanvas* c = Canvas();
    // The path test needs a canvas. Without one the whole ellipse answers, so points outside the
    // slice can count as hits too.
    if (!c) return TvgEllipse::PointInObject(X, Y);
    TvgPathData path;
    BuildPath(path);
    return c->PtInPath(AbsoluteToLocal({X, Y}), path.GetBounds(), path);
}

const TClassInfo& TvgArc::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgArc", &TvgEllipse::StaticClassInfo(), TComponent::Factory<TvgArc>());
        AddAngles<TvgArc>(c);
        return c;
    }();
    return info;
}

TvgArc::TvgArc(TComponent* AOwner) : TvgEllipse(AOwner) {
    // An arc is normally just a line, so no fill is made the brush's default style as well as its
    // current one.
    Fill().DefaultStyle = vgBrushNone;
    Fill().SetStyle(vgBrushNone);
}

void TvgArc::SetStartAngle(float Value) {
    if (Value == FStartAngle) return;
    FStartAngle = Value;
    Repaint();
}
void TvgArc::SetEndAngle(float Value) {
    if (Value == FEndAngle) return;
    FEndAngle = Value;
    Repaint();
}

void TvgArc::Paint() {
    const float t = StrokeThickness();
    // As in TvgPie, half the stroke is taken off each radius so the line stays inside the object.
    const TvgPoint c{FWidth / 2, FHeight / 2}, r{(FWidth - t) / 2, (FHeight - t) / 2};
    Canvas()->FillArc(c, r, FStartAngle, FEndAngle, AbsoluteOpacity());
    Canvas()->DrawArc(c, r, FStartAngle, FEndAngle, AbsoluteOpacity());
}

// ---------------------------------------------------------------- paths

const TClassInfo& TvgCustomPath::StaticClassInfo() {
    // Publishes no properties here; the derived path classes add Data, WrapMode and the look
    // themselves through AddPathProps.
    static const TClassInfo info("TvgCustomPath", &TvgShape::StaticClassInfo(), TComponent::Factory<TvgCustomPath>());
    return info;
}

TvgCustomPath::TvgCustomPath(TComponent* AOwner) : TvgShape(AOwner), FData(std::make_unique<TvgPathData>()) {
    FData->OnChanged = [this](TPersistent*) { Repaint(); };
}

// The handler captures this, so it is removed before the path data is destroyed along with the
// other members.
TvgCustomPath::~TvgCustomPath() { FData->OnChanged = nullptr; }

void TvgCustomPath::SetWrapMode(TvgPathWrap Value) {
    if (Value == FWrapMode) return;
    FWrapMode = Value;
    Repaint();
}

namespace {
// Tiles of a path whose bounds are (nearly) without extent: one, not a count without a value.
constexpr float kMinTile = 0.01f;
// Limits both the count reported by TileCount and the number of tiles Paint draws, so a tiny path
// in a large object cannot hold up a paint pass.
constexpr int kMaxTiles = 10000;

int Repeats(float extent, float tile) {
    // Written as a negated comparison because any comparison with NaN is false. A return of 0
    // means no repeats, so one tile is still drawn.
    if (!(tile >= kMinTile)) return 0;  // NaN too
    const double n = double(extent) / double(tile);
    if (std::isnan(n)) return 0;
    // Clamping comes before rounding because the quotient may not fit an int: 1e9 divided by 0.01
    // is 1e11. A negative extent can give -1, and with the callers' extra one that makes no tiles
    // at all.
    return vgRound(std::clamp(n, -1.0, double(kMaxTiles)));  // no count beyond what is ever drawn
}
}  // namespace

// Takes the resource path if there is one, as Paint does, and tells how many tiles the tile mode
// draws. The added ones match the inclusive loops there: a 30 by 30 path in a 100 by 50 object
// gives 3 + 1 columns and 2 + 1 rows, so 12 tiles.
int TvgCustomPath::TileCount() {
    TvgPathData* p = FData->ResourcePath() ? FData->ResourcePath() : FData.get();
    if (p->IsEmpty()) return 0;
    const TvgRect b = p->GetBounds();
    const int64_t n = int64_t(Repeats(FWidth, vgRectWidth(b)) + 1) * int64_t(Repeats(FHeight, vgRectHeight(b)) + 1);
    return int(std::min<int64_t>(n, kMaxTiles));
}

void TvgCustomPath::Paint() {
    TvgPathData* p = FData->ResourcePath() ? FData->ResourcePath() : FData.get();
    TvgCanvas* c = Canvas();
    if (!p->IsEmpty()) {
        const TvgRect sr = GetShapeRect();
        const float op = AbsoluteOpacity();
        TvgRect b = p->GetBounds();
        const float w = vgRectWidth(b), h = vgRectHeight(b);
        // Draws the path into the given target rect, fill first so the stroke stays on top. The
        // wrap modes differ only in the rects they pass.
        auto both = [&](const TvgRect& r) {
            c->FillPath(*p, r, op);
            c->DrawPath(*p, r, op);
        };
        switch (FWrapMode) {
        case vgPathOriginal: {
            const uint32_t s = c->SaveCanvas();
            // At its own size the path may be larger than the object, so it is clipped. The saved
            // state is restored afterwards, or the clip would also cut what is drawn next.
            c->IntersectClipRect(GetLocalRect());
            // The target keeps the size of the bounds, so nothing is scaled; it only moves by the
            // stroke inset.
            TvgRect r = b;
            vgOffsetRect(r, sr.Left, sr.Top);
            both(r);
            c->RestoreCanvas(s);
            break;
        }
        case vgPathFit: {
            TvgRect r = b;
            vgFitRect(r, sr);
            both(r);
            break;
        }
        case vgPathStretch: both(sr); break;
        case vgPathTile: {
            const uint32_t s = c->SaveCanvas();
            c->IntersectClipRect(GetLocalRect());
            const int ni = Repeats(FWidth, w), nj = Repeats(FHeight, h);
            int drawn = 0;
            // Both loops check the limit, as leaving only the inner one would let the outer one go
            // on through the remaining columns.
            for (int i = 0; i <= ni && drawn < kMaxTiles; ++i)
                for (int j = 0; j <= nj && drawn < kMaxTiles; ++j, ++drawn) {
                    TvgRect r = b;
                    // Each tile keeps the stroke inset on both of its sides, so neighbouring
                    // strokes do not overlap. A path 30 wide with a thickness of 4 has an inset of
                    // 2 and a step of 34, which shifts the tiles by 2, 36 and 70.
                    vgOffsetRect(r, sr.Left + (w + 2 * sr.Left) * float(i), sr.Top + (h + 2 * sr.Top) * float(j));
                    both(r);
                }
            c->RestoreCanvas(s);
            break;
        }
        }
    }
    // Comes last because it changes the canvas stroke, and outside the test for an empty path so
    // that an object without data can still be seen in the designer.
    DrawDesignFrame();
}

bool TvgCustomPath::PointInObject(float X, float Y) {
    // The same conditions under which the design frame is drawn: there the whole object can be
    // picked, not just the path inside it.
    if (Scene() && Scene()->GetDesignTime() && !Locked() && !InPaintTo()) return TvgVisualObject::PointInObject(X, Y);
    TvgCanvas* c = Canvas();
    if (c) {
        TvgPathData* res = FData->ResourcePath();
        // A path needs at least two points to be tested. The resource path is tried first, then
        // the object's own data; if neither will do, the inherited test decides.
        TvgPathData* p = res && res->PathData.size() > 1 ? res : (FData->PathData.size() > 1 ? FData.get() : nullptr);
        if (p) return c->PtInPath(AbsoluteToLocal({X, Y}), GetShapeRect(), *p);
    }
    return TvgVisualObject::PointInObject(X, Y);
}

template <class C>
static void AddPathProps(TClassInfo& c) {
    static const TEnumInfo wraps{"TvgPathWrap", {"vgPathOriginal", "vgPathFit", "vgPathStretch", "vgPathTile"}};
    c.template AddObject<C>("Data", [](C& s) { return static_cast<TPersistent*>(&s.Data()); });
    c.template AddEnum<C>(
        "WrapMode", wraps, [](const C& s) { return int64_t(s.WrapMode()); },
        [](C& s, const TVariant& v) { s.SetWrapMode(TvgPathWrap(v.ToInt())); }, int64_t(vgPathStretch));
    AddLook<C>(c, true);
}

const TClassInfo& TvgPath::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgPath", &TvgCustomPath::StaticClassInfo(), TComponent::Factory<TvgPath>());
        AddPathProps<TvgPath>(c);
        return c;
    }();
    return info;
}

const TClassInfo& TvgScrollArrowLeft::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgScrollArrowLeft", &TvgCustomPath::StaticClassInfo(),
                     TComponent::Factory<TvgScrollArrowLeft>());
        AddPathProps<TvgScrollArrowLeft>(c);
        return c;
    }();
    return info;
}

TvgScrollArrowLeft::TvgScrollArrowLeft(TComponent* AOwner) : TvgCustomPath(AOwner) {
    // A triangle in a unit square with its tip in the middle of the left edge. It is scaled to 100
    // by 100, and vgPathFit then fits it to the object, so the arrow keeps its proportions at any
    // size.
    Data().SetData("M 1,0 L 1,1 L 0,0.500 L 1,0 Z");
    Data().Scale(100, 100);
    SetWrapMode(vgPathFit);
}

const TClassInfo& TvgScrollArrowRight::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgScrollArrowRight", &TvgCustomPath::StaticClassInfo(),
                     TComponent::Factory<TvgScrollArrowRight>());
        AddPathProps<TvgScrollArrowRight>(c);
        return c;
    }();
    return info;
}

TvgScrollArrowRight::TvgScrollArrowRight(TComponent* AOwner) : TvgCustomPath(AOwner) {
    // The mirror image of the left arrow: the upright edge is on the left and the tip in the
    // middle of the right.
    Data().SetData("M 0,0 L 0,1 L 1,0.500 Z");
    Data().Scale(100, 100);
    SetWrapMode(vgPathFit);
}

void vgRegisterShapeClasses() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a call that came back here during the registration would
    // return at once instead of registering everything twice.
    done = true;
    // The scene, visual and effect classes are registered first, so they are in place before the
    // shapes that build on them.
    vgRegisterSceneClasses();
    vgRegisterVisualClasses();
    vgRegisterEffectClasses();
    // TvgShape and TvgCustomPath are left out of these lists, as they serve as bases for the
    // others. Text, image and paint box are listed under the same heading although they are
    // defined elsewhere.
    RegisterObjectClasses(
        "Shapes", {&TvgLine::StaticClassInfo(), &TvgRectangle::StaticClassInfo(), &TvgSidesRectangle::StaticClassInfo(),
                   &TvgBlurRectangle::StaticClassInfo(), &TvgRoundRect::StaticClassInfo(),
                   &TvgBlurRoundRect::StaticClassInfo(), &TvgEllipse::StaticClassInfo(), &TvgCircle::StaticClassInfo(),
                   &TvgArc::StaticClassInfo(), &TvgPie::StaticClassInfo(), &TvgText::StaticClassInfo(),
                   &TvgPath::StaticClassInfo(), &TvgImage::StaticClassInfo(), &TvgPaintBox::StaticClassInfo()});
    RegisterObjectClasses("Shapes", {&TvgScrollArrowLeft::StaticClassInfo(), &TvgScrollArrowRight::StaticClassInfo()});
    RegisterObjectClasses("Shapes", {&TvgCalloutRectangle::StaticClassInfo()});
}
