/*
 * Draws and drives the handles a user drags to move or size things: a dashed frame with four
 * corner grips, and a single round grip. A left press records what was grabbed, each mouse move
 * applies the change to the object itself and calls OnTrack, and the release calls OnChange and
 * ends the drag. Mouse points arrive in the object's own coordinates, which shift as it moves, so
 * new positions are worked out in the parent's coordinates. The design frame adds only its class
 * info.
 */
#include "vg_selection.h"

#include <algorithm>
#include <cmath>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_registry.h"

namespace {

constexpr uint32_t kFrameColor = 0xFF1072C5;
constexpr uint32_t kHotColor = 0xFFFF0000;
constexpr uint32_t kGripColor = 0xFFFFFFFF;

// The static_cast relies on IsVisual; null or a non-visual object gives null, which callers take
// as "no visual parent".
TvgVisualObject* VisualOf(TvgObject* o) { return o && o->IsVisual() ? static_cast<TvgVisualObject*>(o) : nullptr; }

// A size of 0.2 becomes 1 and 50 becomes 20, so a grip can always be seen and hit.
float ClampGrip(float Value) { return std::clamp(Value, 1.0f, 20.0f); }

// The local point P of O in the coordinates of O's parent: through the scene's (absolute)
// coordinates; without a visual parent the absolute point itself.
TvgPoint InParent(TvgVisualObject* O, TvgPoint P) {
    TvgPoint a = O->LocalToAbsolute(P);
    TvgVisualObject* p = VisualOf(O->Parent());
    return p ? p->AbsoluteToLocal(a) : a;
}

// The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
// Without a visual parent P stays as it is.
void ClampIntoParent(TvgVisualObject* O, TvgPoint& P) {
    TvgVisualObject* p = VisualOf(O->Parent());
    if (!p) return;
    P.X = std::clamp(P.X, 0.0f, std::max(0.0f, p->Width()));
    P.Y = std::clamp(P.Y, 0.0f, std::max(0.0f, p->Height()));
}

}  // namespace

// ---------------------------------------------------------------- selection

const TClassInfo& TvgSelection::StaticClassInfo() {
    // Built once, on the first call. HideSelection, MinSize and GripSize go through their setters,
    // so values set by property are limited and repainted too; the other two only matter to the
    // next drag step and are stored directly.
    static const TClassInfo info = [] {
        using S = TvgSelection;
        TClassInfo c("TvgSelection", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<S>());
        c.AddProperty<S>(
            "ParentBounds", TPropKind::Boolean, [](const S& o) { return o.FParentBounds; },
            [](S& o, const TVariant& v) { o.FParentBounds = v.ToBool(); }, true);
        c.AddProperty<S>(
            "HideSelection", TPropKind::Boolean, [](const S& o) { return o.FHideSelection; },
            [](S& o, const TVariant& v) { o.SetHideSelection(v.ToBool()); }, false);
        c.AddProperty<S>(
            "MinSize", TPropKind::Integer, [](const S& o) { return int64_t(o.FMinSize); },
            [](S& o, const TVariant& v) { o.SetMinSize(int(v.ToInt())); }, int64_t(15));
        c.AddProperty<S>(
            "Proportional", TPropKind::Boolean, [](const S& o) { return o.FProportional; },
            [](S& o, const TVariant& v) { o.FProportional = v.ToBool(); }, false);
        c.AddProperty<S>(
            "GripSize", TPropKind::Float, [](const S& o) { return double(o.FGripSize); },
            [](S& o, const TVariant& v) { o.SetGripSize(float(v.ToFloat())); }, 3.0);
        return c;
    }();
    return info;
}

TvgSelection::TvgSelection(TComponent* AOwner) : TvgVisualObject(AOwner) { SetAutoCapture(true); }

void TvgSelection::SetHideSelection(bool Value) {
    FHideSelection = Value;
    Repaint();
}

// Kept at 1 or more, so ResizeCorner never leaves a side at zero or below.
void TvgSelection::SetMinSize(int Value) { FMinSize = Value <= 0 ? 1 : Value; }

void TvgSelection::SetGripSize(float Value) {
    if (Value == FGripSize) return;
    FGripSize = ClampGrip(Value);
    Repaint();
}

// The grip is centred on the corner: size 3 at (0, 0) spans -3 to 3, so it reaches outside the
// frame.
TvgRect TvgSelection::GripRect(float Cx, float Cy) const {
    return vgRect(Cx - FGripSize, Cy - FGripSize, Cx + FGripSize, Cy + FGripSize);
}

// Widened because the grips stick out past the corners; at grip size 3 the margin is 7 on each
// side.
TvgRect TvgSelection::GetAbsoluteRect() {
    TvgRect r = TvgVisualObject::GetAbsoluteRect();
    vgInflateRect(r, FGripSize + 4, FGripSize + 4);
    return r;
}

// X and Y are absolute here. The corners are tested separately because the outer part of each grip
// lies outside the base object's area.
bool TvgSelection::PointInObject(float X, float Y) {
    if (TvgVisualObject::PointInObject(X, Y)) return true;
    const TvgPoint p = AbsoluteToLocal({X, Y});
    return vgPtInRect(p, GripRect(0, 0)) || vgPtInRect(p, GripRect(FWidth, 0)) ||
           vgPtInRect(p, GripRect(FWidth, FHeight)) || vgPtInRect(p, GripRect(0, FHeight));
}

void TvgSelection::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgVisualObject::MouseDown(Button, Shift, X, Y);
    FDownPos = vgPoint(X, Y);
    if (Button != mbLeft) return;
    // A selection without area has no ratio to keep: a square one stands in, never a division by 0.
    FRatio = FHeight > 0 && FWidth > 0 ? FWidth / FHeight : 1;
    // The first match wins, so where grips overlap on a tiny selection the top left one is taken.
    // Exactly one flag is set, and it picks the branch in MouseMove and ResizeCorner.
    if (vgPtInRect(FDownPos, GripRect(0, 0)))
        FLeftTop = true;
    else if (vgPtInRect(FDownPos, GripRect(FWidth, 0)))
        FRightTop = true;
    else if (vgPtInRect(FDownPos, GripRect(FWidth, FHeight)))
        FRightBottom = true;
    else if (vgPtInRect(FDownPos, GripRect(0, FHeight)))
        FLeftBottom = true;
    else
        FMove = true;
}

void TvgSelection::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgVisualObject::MouseMove(Shift, X, Y, Dx, Dy);
    if (Shift == 0) {
        FMovePos = vgPoint(X, Y);
        // Repaints only when the mouse enters or leaves a grip, not on every move.
        auto follow = [this](bool& Hot, float Cx, float Cy) {
            const bool now = vgPtInRect(FMovePos, GripRect(Cx, Cy));
            if (now == Hot) return;
            Hot = now;
            Repaint();
        };
        follow(FLeftTopHot, 0, 0);
        follow(FRightTopHot, FWidth, 0);
        follow(FRightBottomHot, FWidth, FHeight);
        follow(FLeftBottomHot, 0, FHeight);
        return;
    }
    if (!(Shift & ssLeft)) return;
    FMovePos = vgPoint(X, Y);
    // FDownPos is not updated during the drag: once the object has moved, the pressed point is
    // under the mouse again. Pressed at local 10 with the mouse now at 14, an unscaled object goes
    // from 100 to 104, and the next event reads 10 again.
    if (FMove) {
        TvgPoint pos = Position()->GetPoint();
        pos.X += X - FDownPos.X;
        pos.Y += Y - FDownPos.Y;
        // The max with 0 comes last, so a selection larger than its parent sits at 0: parent 40
        // and width 50 give a limit of -10, then 0.
        if (TvgVisualObject* p = VisualOf(Parent()); p && FParentBounds) {
            pos.X = std::max(0.0f, std::min(pos.X, p->Width() - FWidth));
            pos.Y = std::max(0.0f, std::min(pos.Y, p->Height() - FHeight));
        }
        SetPosition(pos);
        if (OnTrack) OnTrack(this);
        return;
    }
    if (FLeftTop || FRightTop || FRightBottom || FLeftBottom) ResizeCorner(FMovePos);
}

void TvgSelection::ResizeCorner(TvgPoint Local) {
    TvgPoint S = InParent(this, Local);
    if (FParentBounds) ClampIntoParent(this, S);
    const TvgPoint pos = Position()->GetPoint();
    // Where the grabbed left or top edge goes: the mouse less the offset of the press from the
    // corner, so the edge keeps that offset and a mouse held still moves nothing.
    const TvgPoint edge = vgPoint(S.X - FDownPos.X, S.Y - FDownPos.Y);
    // On a grabbed left or top side vp holds the growth, on a right or bottom side the whole new
    // extent. That is why the code below adds v in the first case and assigns it in the second.
    TvgPoint vp{};
    if (FLeftTop)
        vp = vgPoint(pos.X - edge.X, pos.Y - edge.Y);
    else if (FRightTop)
        vp = vgPoint(S.X - pos.X, pos.Y - edge.Y);
    else if (FRightBottom)
        vp = vgPoint(S.X - pos.X, S.Y - pos.Y);
    else
        vp = vgPoint(pos.X - edge.X, S.Y - pos.Y);
    // The change measured in the parent's axes, taken into the selection's own.
    TvgVector v = vgVector(vp.X, vp.Y, 0);
    if (TvgVisualObject* p = VisualOf(Parent())) v = p->LocalToAbsoluteVector(v);
    v = AbsoluteToLocalVector(v);

    // Asked for before the bounds change, so the old place is redrawn as well; the call at the end
    // covers the new one.
    Repaint();
    float w = FWidth, h = FHeight;
    TvgPoint np = pos;
    const float minSize = float(FMinSize);
    // Raises the width until both sides reach the minimum. With ratio 2 and minimum 15, a width of
    // 20 would give height 10, so it becomes 30. FRatio is above 0, as set by the press.
    auto minClamp = [&] {
        if (minSize > w) w = minSize;
        if (minSize > w / FRatio) w = std::round(minSize * FRatio);
    };
    if (!FProportional) {
        if (FLeftTop) {
            w += v.X;
            h += v.Y;
            np = edge;
        } else if (FRightTop) {
            w = v.X;
            h += v.Y;
            np.Y = edge.Y;
        } else if (FRightBottom) {
            w = v.X;
            h = v.Y;
        } else {
            w += v.X;
            np.X = edge.X;
            h = v.Y;
        }
        if (minSize > w) w = minSize;
        if (minSize > h) h = minSize;
    } else {
        // Only the horizontal movement counts here; the height follows from the width.
        if (FLeftTop || FLeftBottom) {
            w += v.X;
            const float w0 = w;
            minClamp();
            // Takes back what minClamp added, so the right edge stays put: from x 100 and width
            // 50, an edge at 140 gives w0 = 10, w = 15 and x = 135, still ending at 150.
            np.X = edge.X - (w - w0);
            // Keeps the bottom edge in place: a height growing from 50 to 60 moves the top up by
            // 10. It needs the old h, so it must run before h is reassigned below.
            if (FLeftTop) np.Y += h - std::round(w / FRatio);
        } else {
            w = v.X;
            minClamp();
            if (FRightTop) np.Y += h - std::round(w / FRatio);
        }
        h = std::round(w / FRatio);
    }
    SetPosition(np);
    SetWidth(w);
    SetHeight(h);
    Repaint();
    if (OnTrack) OnTrack(this);
}

void TvgSelection::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgVisualObject::MouseUp(Button, Shift, X, Y);
    // The flags are set by the press, so a click without movement also calls OnChange. They are
    // cleared only after the test.
    if ((FMove || FLeftTop || FLeftBottom || FRightTop || FRightBottom) && OnChange) OnChange(this);
    FMove = FLeftTop = FLeftBottom = FRightTop = FRightBottom = false;
}

void TvgSelection::MouseLeave() {
    TvgVisualObject::MouseLeave();
    // No more moves arrive to let follow() switch these off.
    FLeftTopHot = FLeftBottomHot = FRightTopHot = FRightBottomHot = false;
    Repaint();
}

void TvgSelection::Paint() {
    // Hides the drawing only; PointInObject does not look at this flag.
    if (FHideSelection) return;
    TvgCanvas* c = Canvas();
    if (!c) return;
    TvgRect r = GetLocalRect();
    vgInflateRect(r, -0.5f, -0.5f);
    const float opacity = AbsoluteOpacity();
    c->Fill().SetStyle(vgBrushSolid);
    c->Fill().SetSolidColor(kGripColor);
    c->StrokeThickness = 1;
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(kFrameColor);
    c->SetStrokeDash(vgDashDash);
    c->DrawRect(r, 0, 0, AllCorners, opacity, vgCornerRound);
    // Back to solid, or the grips' outlines would be dashed too.
    c->SetStrokeDash(vgDashSolid);
    auto grip = [&](bool Hot, float Cx, float Cy) {
        c->Fill().SetSolidColor(Hot ? kHotColor : kGripColor);
        const TvgRect g = GripRect(Cx, Cy);
        c->FillEllipse(g, opacity);
        c->DrawEllipse(g, opacity);
    };
    grip(FLeftTopHot, r.Left, r.Top);
    grip(FRightTopHot, r.Right, r.Top);
    grip(FLeftBottomHot, r.Left, r.Bottom);
    grip(FRightBottomHot, r.Right, r.Bottom);
}

// ---------------------------------------------------------------- selection point

const TClassInfo& TvgSelectionPoint::StaticClassInfo() {
    static const TClassInfo info = [] {
        using P = TvgSelectionPoint;
        TClassInfo c("TvgSelectionPoint", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<P>());
        c.AddProperty<P>(
            "ParentBounds", TPropKind::Boolean, [](const P& o) { return o.FParentBounds; },
            [](P& o, const TVariant& v) { o.FParentBounds = v.ToBool(); }, true);
        c.AddProperty<P>(
            "GripSize", TPropKind::Float, [](const P& o) { return double(o.FGripSize); },
            [](P& o, const TVariant& v) { o.SetGripSize(float(v.ToFloat())); }, 3.0);
        return c;
    }();
    return info;
}

TvgSelectionPoint::TvgSelectionPoint(TComponent* AOwner) : TvgVisualObject(AOwner) {
    SetAutoCapture(true);
    DisableDesignResize = true;
    SetWidth(0);
    SetHeight(0);
}

void TvgSelectionPoint::SetGripSize(float Value) {
    if (Value == FGripSize) return;
    // The calls below pass 0 because the setters ignore their argument and take the size from the
    // new FGripSize.
    FGripSize = ClampGrip(Value);
    SetWidth(0);
    SetHeight(0);
    Repaint();
}

// Size is fixed at twice the grip size, 6 for a grip of 3, whatever is asked for.
void TvgSelectionPoint::SetWidth(float) { TvgVisualObject::SetWidth(FGripSize * 2); }
void TvgSelectionPoint::SetHeight(float) { TvgVisualObject::SetHeight(FGripSize * 2); }

// The grip is drawn around the local origin while the bounds start there, so its left and upper
// parts fall outside them.
TvgRect TvgSelectionPoint::GetUpdateRect() {
    TvgRect r = TvgVisualObject::GetUpdateRect();
    vgInflateRect(r, FGripSize + 1, FGripSize + 1);
    return r;
}

bool TvgSelectionPoint::PointInObject(float X, float Y) {
    const TvgPoint p = AbsoluteToLocal({X, Y});
    // A square around the origin, borders excluded: at size 3, 2.9 hits and 3 misses.
    return std::fabs(p.X) < FGripSize && std::fabs(p.Y) < FGripSize;
}

void TvgSelectionPoint::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgVisualObject::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) FPressed = true;
}

void TvgSelectionPoint::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgVisualObject::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FPressed || !Parent()) return;
    // The point's origin goes straight to the mouse, with no press offset kept, and with
    // ParentBounds it may rest on the parent's border but not beyond.
    TvgPoint p = InParent(this, vgPoint(X, Y));
    if (FParentBounds) ClampIntoParent(this, p);
    SetPosition(p);
    if (OnTrack) OnTrack(this);
}

void TvgSelectionPoint::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgVisualObject::MouseUp(Button, Shift, X, Y);
    if (FPressed && OnChange) OnChange(this);
    FPressed = false;
}

void TvgSelectionPoint::MouseEnter() {
    TvgVisualObject::MouseEnter();
    // The fill colour in Paint depends on the mouse being over, so entering and leaving both need
    // a redraw.
    Repaint();
}

void TvgSelectionPoint::MouseLeave() {
    TvgVisualObject::MouseLeave();
    Repaint();
}

void TvgSelectionPoint::Paint() {
    TvgVisualObject::Paint();
    TvgCanvas* c = Canvas();
    if (!c) return;
    // Also hot while it is the scene's selected object, even with the mouse elsewhere.
    const bool hot = IsMouseOver() || (Scene() && Scene()->GetSelected() == this);
    c->StrokeThickness = 1;
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(kFrameColor);
    c->Fill().SetStyle(vgBrushSolid);
    c->Fill().SetSolidColor(hot ? kHotColor : kGripColor);
    const TvgRect g = vgRect(-FGripSize, -FGripSize, FGripSize, FGripSize);
    c->FillEllipse(g, AbsoluteOpacity());
    c->DrawEllipse(g, AbsoluteOpacity());
}

// ---------------------------------------------------------------- design frame

const TClassInfo& TvgDesignFrame::StaticClassInfo() {
    static const TClassInfo info("TvgDesignFrame", &TvgVisualObject::StaticClassInfo(),
                                 TComponent::Factory<TvgDesignFrame>());
    return info;
}

void vgRegisterSelectionClasses() {
    RegisterObjectClasses("Design", {&TvgSelection::StaticClassInfo(), &TvgSelectionPoint::StaticClassInfo(),
                                     &TvgDesignFrame::StaticClassInfo()});
}
