/*
 * Implements containers that arrange or scale what they hold, and one that keeps an outside view
 * over its place. The arranging happens in Realign, or in GetChildrenMatrix for the scaled layout,
 * and setters that change a measure end in Realign or RecalcAbsolute so that the children follow.
 * A hosted view and its layouts know each other: SetNonVGControl keeps both sides in step, and the
 * view's destructor clears the layouts' pointers. Placing, showing and painting such a view all
 * start from the layout.
 */
#include "vg_layouts.h"

#include <algorithm>
#include <cmath>

#include "vg_canvas.h"
#include "vg_timer.h"

namespace {

bool InDesignScene(TvgVisualObject& O) { return O.Scene() && O.Scene()->GetDesignTime(); }

// The dashed frame that shows an invisible container in the designer.
void DrawDesignFrame(TvgVisualObject& O) {
    TvgCanvas* c = O.Canvas();
    if (!c || !InDesignScene(O) || O.Locked() || O.InPaintTo()) return;
    TvgRect r = O.LocalRect();
    // Half a unit inwards, so that the line of thickness 1 stays inside the bounds.
    vgInflateRect(r, -0.5f, -0.5f);
    c->StrokeThickness = 1;
    c->SetStrokeDash(vgDashDash);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xA0909090);
    c->DrawRect(r, 0, 0, AllCorners, O.AbsoluteOpacity(), vgCornerRound);
    // The canvas is shared, so the dash goes back to solid for whatever is drawn next.
    c->SetStrokeDash(vgDashSolid);
}

// Layouts let the mouse through unless a form switches hit testing on, so they publish HitTest
// again with that default.
template <class C>
void AddHitTestOff(TClassInfo& c) {
    c.AddProperty<C>(
        "HitTest", TPropKind::Boolean, [](const C& o) { return o.HitTest(); },
        [](C& o, const TVariant& v) { o.SetHitTest(v.ToBool()); }, false);
}

}  // namespace

// ---------------------------------------------------------------- layout

const TClassInfo& TvgLayout::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgLayout", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<TvgLayout>());
        AddHitTestOff<TvgLayout>(c);
        return c;
    }();
    return info;
}

TvgLayout::TvgLayout(TComponent* AOwner) : TvgVisualObject(AOwner) { SetHitTest(false); }

void TvgLayout::Paint() { DrawDesignFrame(*this); }

// ---------------------------------------------------------------- scaled layout

const TClassInfo& TvgScaledLayout::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgScaledLayout;
        TClassInfo c("TvgScaledLayout", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "OriginalWidth", TPropKind::Float, [](const C& o) { return double(o.FOriginalWidth); },
            [](C& o, const TVariant& v) { o.SetOriginalWidth(float(v.ToFloat())); });
        c.AddProperty<C>(
            "OriginalHeight", TPropKind::Float, [](const C& o) { return double(o.FOriginalHeight); },
            [](C& o, const TVariant& v) { o.SetOriginalHeight(float(v.ToFloat())); });
        return c;
    }();
    return info;
}

// Starts with the current size as the original, which is a scale of 1.
TvgScaledLayout::TvgScaledLayout(TComponent* AOwner)
    : TvgVisualObject(AOwner),
      FOriginalWidth(Width()),
      FOriginalHeight(Height()) {}

void TvgScaledLayout::SetOriginalWidth(float Value) {
    if (Value == FOriginalWidth) return;
    // Never below 1, because GetChildrenMatrix divides by it.
    FOriginalWidth = std::max(Value, 1.0f);
    RecalcAbsolute();
}

void TvgScaledLayout::SetOriginalHeight(float Value) {
    if (Value == FOriginalHeight) return;
    FOriginalHeight = std::max(Value, 1.0f);
    RecalcAbsolute();
}

// The designer never sees scaling: there the original size is the current one.
void TvgScaledLayout::FollowSize() {
    if (InDesignScene(*this) || IsDesigning()) {
        SetOriginalWidth(Width());
        SetOriginalHeight(Height());
    } else {
        // The original size stays, so the new size changes the scale and the children's absolute
        // matrices must be worked out again.
        RecalcAbsolute();
    }
}

void TvgScaledLayout::SetWidth(float Value) {
    TvgVisualObject::SetWidth(Value);
    FollowSize();
}

void TvgScaledLayout::SetHeight(float Value) {
    TvgVisualObject::SetHeight(Value);
    FollowSize();
}

// At run time the children are scaled by current over original size: 300 wide with an original of
// 200 gives m11 = 1.5, and the two axes are independent. While designing, the original follows the
// size, so sizes of at least 1 give the identity. The fields are written directly there, since the
// setters would call RecalcAbsolute from inside this query.
TvgMatrix TvgScaledLayout::GetChildrenMatrix() {
    if (InDesignScene(*this) || IsDesigning()) {
        FOriginalWidth = std::max(Width(), 1.0f);
        FOriginalHeight = std::max(Height(), 1.0f);
    }
    TvgMatrix m = IdentityMatrix;
    m.m11 = Width() / FOriginalWidth;
    m.m22 = Height() / FOriginalHeight;
    return m;
}

void TvgScaledLayout::Paint() {
    DrawDesignFrame(*this);
    TvgVisualObject::Paint();
}

void TvgScaledLayout::Realign() {
    // A scroll box in the middle of an update moves its content itself.
    if (auto* p = dynamic_cast<TvgVisualObject*>(Parent());
        p && p->ClassInfo().InheritsFrom("TvgScrollBox") && p->UpdateCounter() > 0)
        return;
    TvgVisualObject::Realign();
    if (!InDesignScene(*this) && !IsDesigning()) {
        RecalcAbsolute();
        RecalcUpdateRect();
    }
}

// ---------------------------------------------------------------- grid layout

const TClassInfo& TvgGridLayout::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgGridLayout;
        TClassInfo c("TvgGridLayout", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "ItemWidth", TPropKind::Float, [](const C& o) { return double(o.FItemWidth); },
            [](C& o, const TVariant& v) { o.SetItemWidth(float(v.ToFloat())); });
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.FItemHeight); },
            [](C& o, const TVariant& v) { o.SetItemHeight(float(v.ToFloat())); });
        c.AddEnum<C>(
            "Orientation", vgOrientationInfo(), [](const C& o) { return int64_t(o.FOrientation); },
            [](C& o, const TVariant& v) { o.SetOrientation(TvgOrientation(v.ToInt())); }, int64_t(vgHorizontal));
        return c;
    }();
    return info;
}

TvgGridLayout::TvgGridLayout(TComponent* AOwner) : TvgVisualObject(AOwner) {}

void TvgGridLayout::SetItemWidth(float Value) {
    if (Value == FItemWidth) return;
    FItemWidth = Value;
    Realign();
}

void TvgGridLayout::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    Realign();
}

void TvgGridLayout::SetOrientation(TvgOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    Realign();
}

void TvgGridLayout::Realign() {
    // Placing a child may ask its parent to realign; the flag ends that inner call at once, and
    // the guard clears it on every way out.
    if (FAligning) return;
    FAligning = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{FAligning};
    const TvgBounds& m = *Margins();
    float x = m.Left(), y = m.Top();
    for (int i = 0; i < ChildrenCount(); ++i) {
        // Invisible children keep their cells; Align is not looked at.
        auto* c = dynamic_cast<TvgVisualObject*>(GetChild(i));
        if (!c) continue;
        const TvgBounds& p = *c->Padding();
        // The child's padding is taken out of its cell, not added to it: a cell of 64 with a
        // padding of 2 on each side leaves 60.
        c->SetBounds(x + p.Left(), y + p.Top(), FItemWidth - p.Left() - p.Right(), FItemHeight - p.Top() - p.Bottom());
        if (FOrientation == vgHorizontal) {
            x += FItemWidth;
            // Tested after a cell was filled, so a line has at least one cell even when the layout
            // is narrower than that. Without margins, a width of 200 and cells of 64 put three in
            // a line: after the third, x is 192 and 192 + 64 passes 200.
            if (x + FItemWidth > Width() - m.Left() - m.Right()) {
                x = m.Left();
                y += FItemHeight;
            }
        } else {
            y += FItemHeight;
            if (y + FItemHeight > Height() - m.Top() - m.Bottom()) {
                y = m.Top();
                x += FItemWidth;
            }
        }
    }
}

// ---------------------------------------------------------------- split layout

const TClassInfo& TvgSplitLayout::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgSplitLayout", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<TvgSplitLayout>());
        AddHitTestOff<TvgSplitLayout>(c);
        return c;
    }();
    return info;
}

TvgSplitLayout::TvgSplitLayout(TComponent* AOwner) : TvgVisualObject(AOwner) { SetHitTest(false); }

// ---------------------------------------------------------------- hosted view

TvgHostedView::~TvgHostedView() {
    // ViewFreed clears the host's pointer directly; going through SetNonVGControl instead would
    // edit the list of a view that is being destroyed.
    auto hosts = FHosts;
    for (TvgNonVGLayout* h : hosts) h->ViewFreed(this);
}

void TvgHostedView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TvgHostedView::PaintView(TvgCanvas*, const TvgRect&) {}

// ---------------------------------------------------------------- non-VG layout

const TClassInfo& TvgNonVGLayout::StaticClassInfo() {
    static const TClassInfo info("TvgNonVGLayout", &TvgLayout::StaticClassInfo(),
                                 TComponent::Factory<TvgNonVGLayout>());
    return info;
}

// The timer starts switched off and belongs to this layout alone; CheckParentVisible turns it on
// when it shows the view and off when it hides it.
TvgNonVGLayout::TvgNonVGLayout(TComponent* AOwner) : TvgLayout(AOwner) {
    FVisibleTimer = std::make_unique<TvgTimer>(nullptr);
    FVisibleTimer->SetEnabled(false);
    FVisibleTimer->SetInterval(100);
    FVisibleTimer->SetOnTimer([this](TPersistent* s) { VisibleTimerTimer(s); });
}

TvgNonVGLayout::~TvgNonVGLayout() {
    // The view is let go first, as that step still uses the timer.
    SetNonVGControl(nullptr);
    FVisibleTimer.reset();
}

// Leaves the old view's list before joining the new one's, so that a destroyed view tells only the
// layouts that still hold it. Without a view there is nothing to watch, so the timer stops.
void TvgNonVGLayout::SetNonVGControl(TvgHostedView* Value) {
    if (Value == FControl) return;
    if (FControl) std::erase(FControl->FHosts, this);
    FControl = Value;
    if (FControl) FControl->FHosts.push_back(this);
    if (!FControl) FVisibleTimer->SetEnabled(false);
    Realign();
}

void TvgNonVGLayout::ViewFreed(TvgHostedView* View) {
    if (View != FControl) return;
    FControl = nullptr;
    FVisibleTimer->SetEnabled(false);
}

void TvgNonVGLayout::VisibleTimerTimer(TPersistent*) { CheckParentVisible(); }

// Scene coordinates taken unchanged, rounded half to even.
void TvgNonVGLayout::PlaceControl() {
    // A hidden view keeps its old bounds; CheckParentVisible places it when it is shown again.
    if (!FControl || !FControl->Visible()) return;
    TvgRect r = GetAbsoluteRect();
    // Position and size are rounded each on its own: 10.5 becomes 10, 11.5 becomes 12.
    FControl->SetBounds(int(std::lrint(r.Left)), int(std::lrint(r.Top)), int(std::lrint(r.Right - r.Left)),
                        int(std::lrint(r.Bottom - r.Top)));
}

void TvgNonVGLayout::Realign() {
    TvgLayout::Realign();
    PlaceControl();
}

void TvgNonVGLayout::MatrixChanged(TPersistent* Sender) {
    TvgLayout::MatrixChanged(Sender);
    PlaceControl();
}

// Carries the layout's effective visibility over to the view. Showing it starts the timer, which
// keeps asking, so the view goes away even when nothing paints the layout any more; hiding it
// stops the timer, and the check in Paint brings the view back. The view is made visible before
// Realign, because PlaceControl skips a hidden one.
bool TvgNonVGLayout::CheckParentVisible() {
    const bool visible = TvgLayout::CheckParentVisible();
    if (FControl && FControl->Visible() != visible) {
        FControl->SetVisible(visible);
        FVisibleTimer->SetEnabled(visible);
        if (visible) Realign();
    }
    return visible;
}

void TvgNonVGLayout::Paint() {
    TvgLayout::Paint();
    // Asking for the visibility on every paint is what shows a view whose page came back.
    if (FControl && CheckParentVisible() && Canvas()) FControl->PaintView(Canvas(), LocalRect());
}

const std::vector<const TClassInfo*>& vgLayoutClasses() {
    static const std::vector<const TClassInfo*> classes{
        &TvgLayout::StaticClassInfo(), &TvgScaledLayout::StaticClassInfo(), &TvgGridLayout::StaticClassInfo(),
        &TvgSplitLayout::StaticClassInfo(), &TvgNonVGLayout::StaticClassInfo()};
    return classes;
}
