/*
 * Lets the user resize the neighbour on one side of a bar by dragging it. A left press finds that
 * neighbour, works out the largest size it may take and remembers the press point; each move then
 * turns the pointer's travel into a size within the limits and applies it. The alignment of the
 * bar decides the axis, the side searched and the sign of the travel. The neighbour is held only
 * from press to release, and the later steps test it for null before use.
 */
#include "vg_splitter.h"

#include "vg_canvas.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }

bool InLeftRightGroup(TvgAlign A) { return A == vaLeft || A == vaRight || A == vaMostLeft || A == vaMostRight; }
bool InTopBottomGroup(TvgAlign A) { return A == vaTop || A == vaBottom || A == vaMostTop || A == vaMostBottom; }

}  // namespace

const TClassInfo& TvgSplitter::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgSplitter;
        TClassInfo c("TvgSplitter", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "MinSize", TPropKind::Float, [](const C& o) { return double(o.FMinSize); },
            [](C& o, const TVariant& v) { o.SetMinSize(float(v.ToFloat())); }, 20.0);
        c.AddProperty<C>(
            "ShowGrip", TPropKind::Boolean, [](const C& o) { return o.FShowGrip; },
            [](C& o, const TVariant& v) { o.SetShowGrip(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgSplitter::TvgSplitter(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(5);
    SetAutoCapture(true);
    // Also sets the matching cursor, through the override below.
    SetAlign(vaLeft);
}

void TvgSplitter::SetAlign(TvgAlign Value) {
    TvgControl::SetAlign(Value);
    SetCursor(TCursor(vgSplitCursor(Value == vaTop || Value == vaBottom)));
}

void TvgSplitter::SetShowGrip(bool Value) {
    if (Value == FShowGrip) return;
    FShowGrip = Value;
    // Applies the style parts again so that a grip already on show follows the new setting.
    ApplyStyleParts();
}

void TvgSplitter::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    if (TvgVisualObject* grip = AsVisual(FindResource("grip"))) grip->SetVisible(FShowGrip);
}

bool TvgSplitter::LeftRight() const { return InLeftRightGroup(Align()); }

TvgVisualObject* TvgSplitter::FindControl() {
    TvgVisualObject* parent = AsVisual(Parent());
    if (!parent) return nullptr;
    // The probe starts at the splitter's corner in the parent's coordinates and moves one unit
    // past the edge facing the neighbour. A left-aligned splitter at X 100 probes 99; a
    // right-aligned one at 200 with width 5 probes 206.
    TvgPoint probe = vgPoint(Position()->X(), Position()->Y());
    switch (Align()) {
    case vaTop: probe.Y -= 1; break;
    case vaLeft:
    case vaMostLeft: probe.X -= 1; break;
    case vaRight:
    case vaMostRight: probe.X += Width() + 1; break;
    case vaBottom: probe.Y += Height() + 1; break;
    default: return nullptr;
    }
    const bool leftRight = LeftRight();
    // A zero extent grows by one toward the splitter's side of the probe.
    const bool towardStart = Align() == vaTop || Align() == vaLeft || Align() == vaMostLeft;
    for (int i = 0; i < parent->ChildrenCount(); ++i) {
        TvgVisualObject* c = AsVisual(parent->GetChild(i));
        // Locked and hidden children cannot be resized by the drag, nor can the splitter find
        // itself.
        if (!c || c == this || c->Locked() || !c->Visible()) continue;
        if (leftRight ? !InLeftRightGroup(c->Align()) : !InTopBottomGroup(c->Align())) continue;
        TvgRect r = c->GetParentedRect();
        if (r.Right - r.Left == 0) (towardStart ? r.Left : r.Right) += towardStart ? -1 : 1;
        if (r.Bottom - r.Top == 0) (towardStart ? r.Top : r.Bottom) += towardStart ? -1 : 1;
        if (vgPtInRect(probe, r)) return c;
    }
    return nullptr;
}

void TvgSplitter::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    FPressed = true;
    FDownPos = vgPoint(X, Y);
    FControl = FindControl();
    TvgVisualObject* control = FControl.Get();
    TvgVisualObject* parent = AsVisual(Parent());
    if (!control || !parent) return;
    const TvgBounds& m = *parent->Margins();
    // Sums what the aligned children take along the axis, the splitter and the neighbour included.
    float taken = 0;
    for (int i = 0; i < parent->ChildrenCount(); ++i) {
        TvgVisualObject* c = AsVisual(parent->GetChild(i));
        if (!c) continue;
        const TvgAlign a = c->Align();
        if (LeftRight() && InLeftRightGroup(a))
            taken += c->Width() + c->Padding()->Left() + c->Padding()->Right();
        else if (!LeftRight() && (a == vaTop || a == vaBottom))
            taken += c->Height() + c->Padding()->Top() + c->Padding()->Bottom();
    }
    if (LeftRight())
        FMaxSize = parent->Width() - FMinSize - m.Left() - m.Right() - taken + control->Width();
    else
        FMaxSize = parent->Height() - FMinSize - m.Top() - m.Bottom() - taken + control->Height();
    FNewSize = CalcSplitSize(X, Y, FSplit);
}

float TvgSplitter::CalcSplitSize(float X, float Y, float& Split) {
    TvgVisualObject* control = FControl.Get();
    // The travel is added to the neighbour's present size while FDownPos stays fixed, so this
    // relies on X and Y being relative to the splitter, which moves along with its neighbour.
    Split = LeftRight() ? X - FDownPos.X : Y - FDownPos.Y;
    if (!control) return 0;
    float size = 0;
    bool grows = true;  // a positive travel makes the neighbour larger
    switch (Align()) {
    case vaTop: size = control->Height() + Split; break;
    case vaLeft:
    case vaMostLeft: size = control->Width() + Split; break;
    case vaRight:
    case vaMostRight:
        size = control->Width() - Split;
        grows = false;
        break;
    case vaBottom:
        size = control->Height() - Split;
        grows = false;
        break;
    default: return 0;
    }
    float clamped = size;
    // The minimum is applied last and so wins when the parent is too small for both limits.
    if (clamped > FMaxSize) clamped = FMaxSize;
    if (clamped < FMinSize) clamped = FMinSize;
    // Split is cut back to the travel really used. With a minimum of 20 and a width of 100, a
    // travel of -90 on a left splitter asks for 10, gets 20 and becomes -80; on a right one 90
    // becomes 80.
    if (clamped != size) Split += grows ? clamped - size : size - clamped;
    return clamped;
}

void TvgSplitter::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FPressed || !FControl.Get()) return;
    float size = CalcSplitSize(X, Y, FSplit);
    if (size <= FMinSize) size = FMinSize;
    FNewSize = size;
    UpdateControlSize();
}

void TvgSplitter::UpdateControlSize() {
    TvgVisualObject* c = FControl.Get();
    if (!c || FNewSize == FOldSize) return;
    switch (Align()) {
    case vaTop: c->SetHeight(FNewSize); break;
    case vaLeft:
    case vaMostLeft: c->SetWidth(FNewSize); break;
    case vaRight:
    case vaMostRight:
        // The start moves by the change in size so that the far edge stays put: X 300 and width
        // 100 going to 120 give X 280, still ending at 400. The position must come first, as it
        // needs the old width.
        c->Position()->SetX(c->Position()->X() + (c->Width() - FNewSize));
        c->SetWidth(FNewSize);
        break;
    case vaBottom:
        c->Position()->SetY(c->Position()->Y() + (c->Height() - FNewSize));
        c->SetHeight(FNewSize);
        break;
    default: break;
    }
    FOldSize = FNewSize;
}

void TvgSplitter::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
    FPressed = false;
    // Letting go of the neighbour makes later moves do nothing until a new press finds one.
    FControl = nullptr;
}

void TvgSplitter::Paint() {
    TvgControl::Paint();
    // The outline is a design-time aid and is kept out of painting to another target.
    if (!Scene() || !Scene()->GetDesignTime() || Locked() || InPaintTo()) return;
    TvgCanvas* c = Canvas();
    if (!c) return;
    TvgRect r = GetLocalRect();
    // Half a unit inward keeps the stroke of thickness 1 inside the bounds.
    vgInflateRect(r, -0.5f, -0.5f);
    c->SetStrokeDash(vgDashDash);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xA0909090);
    c->StrokeThickness = 1;
    c->DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
    // The dash is set back to solid so that later drawing on this canvas does not inherit it.
    c->SetStrokeDash(vgDashSolid);
}
