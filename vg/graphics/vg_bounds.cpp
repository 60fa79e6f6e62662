/*
 * Provides observable geometry values: four edges, an X/Y pair, and a transform that combines
 * several pairs and an angle into one matrix. Setters store a value and then call the owner's
 * handler. The transform hooks itself into its pairs this way, so editing one of them rebuilds the
 * matrix and then raises the transform's own event. For streaming, edges and pairs are written as
 * one string, and only when they differ from the default given at construction.
 */
#include "vg_bounds.h"

#include "vg_textforms.h"

namespace {
// Marks properties that can be set by name but are not written one by one; DefineProperties stores
// the combined text instead.
bool NeverStored(const TPersistent&) { return false; }
}  // namespace

// ---- TvgBounds

const TClassInfo& TvgBounds::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBounds", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgBounds>());
        c.AddProperty<TvgBounds>(
             "Left", TPropKind::Float, [](const TvgBounds& b) { return b.Left(); },
             [](TvgBounds& b, const TVariant& v) { b.SetLeft(float(v.ToFloat())); })
            .Stored = NeverStored;
        c.AddProperty<TvgBounds>(
             "Top", TPropKind::Float, [](const TvgBounds& b) { return b.Top(); },
             [](TvgBounds& b, const TVariant& v) { b.SetTop(float(v.ToFloat())); })
            .Stored = NeverStored;
        c.AddProperty<TvgBounds>(
             "Right", TPropKind::Float, [](const TvgBounds& b) { return b.Right(); },
             [](TvgBounds& b, const TVariant& v) { b.SetRight(float(v.ToFloat())); })
            .Stored = NeverStored;
        c.AddProperty<TvgBounds>(
             "Bottom", TPropKind::Float, [](const TvgBounds& b) { return b.Bottom(); },
             [](TvgBounds& b, const TVariant& v) { b.SetBottom(float(v.ToFloat())); })
            .Stored = NeverStored;
        return c;
    }();
    return info;
}

// The default serves both as the starting value and as the yardstick for DefineProperties.
// Changing it changes what a stream without a "Rect" entry means.
TvgBounds::TvgBounds(const TvgRect& ADefaultValue)
    : DefaultValue(ADefaultValue),
      FRight(ADefaultValue.Right),
      FBottom(ADefaultValue.Bottom),
      FTop(ADefaultValue.Top),
      FLeft(ADefaultValue.Left) {}

void TvgBounds::Change() {
    if (OnChange) OnChange(this);
}

// Copies the edges but not DefaultValue, so this object keeps its own rule for what is stored.
// Other source types go to the base class.
void TvgBounds::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TvgBounds*>(&Source)) {
        SetRect(src->GetRect());
        return;
    }
    TPersistent::Assign(Source);
}

// The last argument leaves out a rectangle equal to the default; an object built with the same
// default has that value already.
void TvgBounds::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        "Rect", [this](const TVariant& v) { SetRect(vgStringToRect(v.ToString())); },
        [this] { return TVariant(vgRectToString(GetRect())); }, GetRect() != DefaultValue);
}

void TvgBounds::SetLeft(float Value) {
    if (Value == FLeft) return;
    FLeft = Value;
    Change();
}

void TvgBounds::SetTop(float Value) {
    if (Value == FTop) return;
    FTop = Value;
    Change();
}

void TvgBounds::SetRight(float Value) {
    if (Value == FRight) return;
    FRight = Value;
    Change();
}

void TvgBounds::SetBottom(float Value) {
    if (Value == FBottom) return;
    FBottom = Value;
    Change();
}

// Sets the four edges before a single Change, so a handler never sees a half-updated rectangle, as
// it could with four separate setters.
void TvgBounds::SetRect(const TvgRect& Value) {
    if (Value == GetRect()) return;
    FLeft = Value.Left;
    FTop = Value.Top;
    FRight = Value.Right;
    FBottom = Value.Bottom;
    Change();
}

// Moves the edges inwards: 10, 5, 10, 5 turns (0, 0, 100, 50) into (10, 5, 90, 45). Nothing is
// clamped, so a rectangle 15 wide with 10 on both sides ends with Right 5 left of Left 10.
TvgRect TvgBounds::MarginRect(const TvgRect& R) const {
    return {R.Left + FLeft, R.Top + FTop, R.Right - FRight, R.Bottom - FBottom};
}

// The inverse of MarginRect, moving the edges outwards: the same values turn (10, 5, 90, 45) back
// into (0, 0, 100, 50).
TvgRect TvgBounds::PaddinRect(const TvgRect& R) const {
    return {R.Left - FLeft, R.Top - FTop, R.Right + FRight, R.Bottom + FBottom};
}

// ---- TvgPosition

const TClassInfo& TvgPosition::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgPosition", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgPosition>());
        c.AddProperty<TvgPosition>(
             "X", TPropKind::Float, [](const TvgPosition& p) { return p.X(); },
             [](TvgPosition& p, const TVariant& v) { p.SetX(float(v.ToFloat())); })
            .Stored = NeverStored;
        c.AddProperty<TvgPosition>(
             "Y", TPropKind::Float, [](const TvgPosition& p) { return p.Y(); },
             [](TvgPosition& p, const TVariant& v) { p.SetY(float(v.ToFloat())); })
            .Stored = NeverStored;
        return c;
    }();
    return info;
}

TvgPosition::TvgPosition(TvgPoint ADefaultValue)
    : DefaultValue(ADefaultValue),
      FY(ADefaultValue.Y),
      FX(ADefaultValue.X) {}

void TvgPosition::Change() {
    if (OnChange) OnChange(this);
}

void TvgPosition::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TvgPosition*>(&Source)) {
        SetPoint(src->GetPoint());
        return;
    }
    TPersistent::Assign(Source);
}

// Follows the same scheme as the bounds: one "Point" string, left out while the value equals the
// default.
void TvgPosition::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        "Point", [this](const TVariant& v) { SetPoint(vgStringToPoint(v.ToString())); },
        [this] { return TVariant(vgPointToString(GetPoint())); }, GetPoint() != DefaultValue);
}

void TvgPosition::SetX(float Value) {
    if (Value == FX) return;
    FX = Value;
    Change();
}

void TvgPosition::SetY(float Value) {
    if (Value == FY) return;
    FY = Value;
    Change();
}

// Unlike SetX and SetY this notifies even when the value is the same, so Assign and loading
// "Point" always reach the handler.
void TvgPosition::SetPoint(TvgPoint Value) {
    FX = Value.X;
    FY = Value.Y;
    Change();
}

// Normal is passed on as given; its length is not adjusted here.
void TvgPosition::Reflect(const TvgVector& Normal) { SetVector(vgVectorReflect(GetVector(), Normal)); }

// ---- TvgTransform

const TClassInfo& TvgTransform::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgTransform", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgTransform>());
        // The pairs are exposed as objects, so setting their X or Y by name runs their OnChange
        // and keeps the matrix current.
        c.AddObject<TvgTransform>("Position", [](TvgTransform& t) { return t.FPosition; });
        c.AddObject<TvgTransform>("Scale", [](TvgTransform& t) { return t.FScale; });
        c.AddProperty<TvgTransform>(
            "RotateAngle", TPropKind::Float, [](const TvgTransform& t) { return t.RotateAngle(); },
            [](TvgTransform& t, const TVariant& v) { t.SetRotateAngle(float(v.ToFloat())); }, TVariant(0.0));
        c.AddObject<TvgTransform>("RotateCenter", [](TvgTransform& t) { return t.FRotateCenter; });
        return c;
    }();
    return info;
}

// The neutral scale is 1, not 0, since a zero scale would collapse whatever is drawn. The four
// pairs belong to this object and are deleted in the destructor.
TvgTransform::TvgTransform()
    : FPosition(new TvgPosition({0, 0})),
      FScale(new TvgPosition({1, 1})),
      FSkew(new TvgPosition({0, 0})),
      FRotateCenter(new TvgPosition({0.5f, 0.5f})) {
    FMatrix.m11 = FScale->X();
    FMatrix.m22 = FScale->Y();
    // The handler captures this object's address, so the transform must stay where it is while its
    // pairs live. Giving a pair another OnChange would cut it off from the matrix.
    for (TvgPosition* p : {FPosition, FScale, FSkew, FRotateCenter})
        p->OnChange = [this](TPersistent* sender) { UpdateMatrix(sender); };
}

TvgTransform::~TvgTransform() {
    delete FPosition;
    delete FScale;
    delete FSkew;
    delete FRotateCenter;
}

void TvgTransform::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgTransform*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Writes the fields directly, bypassing the setters, so that the matrix is rebuilt once and
    // OnChanged fires once instead of once for each pair.
    auto copy = [](TvgPosition& to, const TvgPosition& from) {
        to.FX = from.FX;
        to.FY = from.FY;
    };
    copy(*FPosition, *src->FPosition);
    copy(*FScale, *src->FScale);
    copy(*FSkew, *src->FSkew);
    copy(*FRotateCenter, *src->FRotateCenter);
    FRotateAngle = src->FRotateAngle;
    UpdateMatrix(this);
}

void TvgTransform::SetRotateAngle(float Value) {
    if (Value == FRotateAngle) return;
    FRotateAngle = Value;
    UpdateMatrix(this);
}

// Starts from the identity each time, so repeated changes do not pile up rounding errors.
// FRotateCenter is not used in the matrix, though changing it still runs this and fires OnChanged.
void TvgTransform::UpdateMatrix(TPersistent*) {
    FMatrix = IdentityMatrix;
    FMatrix.m31 = FPosition->X();
    FMatrix.m32 = FPosition->Y();
    FMatrix.m13 = FSkew->X();
    FMatrix.m23 = FSkew->Y();
    FMatrix.m11 = FScale->X();
    FMatrix.m22 = FScale->Y();
    // The rotation is the left factor and so acts first, about the origin, followed by scale and
    // position. With 180 degrees, scale 2 and position (10, 20), the point (3, 4) goes to (-3,
    // -4), then (-6, -8), then (4, 12).
    if (FRotateAngle != 0) FMatrix = vgMatrixMultiply(vgCreateRotationMatrix(vgDegToRad(FRotateAngle)), FMatrix);
    // Comes last so that a handler reads the finished matrix.
    if (OnChanged) OnChanged(this);
}
