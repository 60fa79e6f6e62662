/*
 * Implements a scrolling container: ordinary children go into an inner content object, which moves
 * behind a viewport that the style supplies as its "content" part. Realign measures the content,
 * places it and sets up the scroll bars; a bar's change event then moves the content and records
 * the offset in FScrollDesign. Dragging, wheel, fling and focus work by changing a bar's Value,
 * directly or through an animation, and so end in that same event. The viewport and bar pointers
 * are bound in ApplyStyleParts and cleared in FreeStyleParts, so code between must cope with null.
 */
#include "vg_scrollbox.h"

#include <algorithm>

#include "vg_animations.h"
#include "vg_canvas.h"
#include "vg_cast.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* O) { return vgAsVisual(O); }

float RectW(const TvgRect& R) { return R.Right - R.Left; }
float RectH(const TvgRect& R) { return R.Bottom - R.Top; }

// Turns a getter and setter pair into a published Boolean property. The lambdas copy the member
// pointers, so they stay valid after this call returns; an incoming variant is converted with
// ToBool before it reaches the setter.
template <class C>
void AddBool(TClassInfo& c, const char* Name, bool (C::*Get)() const, void (C::*Set)(bool), bool Def) {
    c.AddProperty<C>(
        Name, TPropKind::Boolean, [Get](const C& o) { return (o.*Get)(); },
        [Set](C& o, const TVariant& v) { (o.*Set)(v.ToBool()); }, Def);
}

}  // namespace

// ---------------------------------------------------------------- content

const TClassInfo& TvgScrollContent::StaticClassInfo() {
    static const TClassInfo info("TvgScrollContent", &TvgContent::StaticClassInfo(),
                                 TComponent::Factory<TvgScrollContent>());
    return info;
}

// PaintChildren skips distant rows only while ClipChildren is on, since a skipped row must be one
// that the clip would have cut anyway.
TvgScrollContent::TvgScrollContent(TComponent* AOwner) : TvgContent(AOwner) { SetClipChildren(true); }

// Asked by every row's update rect: the cast is remembered per type.
TvgScrollBox* TvgScrollContent::Box() const { return vgCastTo<TvgScrollBox>(Parent()); }

// The base adds the object first, so the box's hook sees it already among the children.
void TvgScrollContent::AddObject(TvgObject* AObject) {
    TvgContent::AddObject(AObject);
    if (TvgScrollBox* box = Box()) box->ContentAddObject(AObject);
}

// The box is told twice: before the removal, while the object is still a child, and again once it
// is gone.
void TvgScrollContent::RemoveObject(TvgObject* AObject) {
    TvgScrollBox* box = Box();
    if (box) box->ContentBeforeRemoveObject(AObject);
    TvgContent::RemoveObject(AObject);
    if (box) box->ContentRemoveObject(AObject);
}

// The content can be far larger than what is shown, so a redraw is limited to the viewport's area
// rather than the content's own.
TvgRect TvgScrollContent::GetUpdateRect() {
    TvgScrollBox* box = Box();
    if (!box) return TvgContent::GetUpdateRect();
    if (TvgVisualObject* layout = box->ContentLayout()) return layout->GetUpdateRect();
    // The box's area itself: its update rect takes in its children's, this one among them.
    return box->GetAbsoluteRect();
}

// The visible part in the content's own coordinates: the viewport's size shifted by the values of
// the enabled bars. A 200 by 100 viewport with the vertical bar at 50 gives left 0, top 50, right
// 200, bottom 150.
TvgRect TvgScrollContent::GetClipRect() {
    TvgScrollBox* box = Box();
    if (!box || !box->ContentLayout()) return TvgContent::GetClipRect();
    TvgVisualObject* layout = box->ContentLayout();
    TvgRect r = vgRect(0, 0, layout->Width(), layout->Height());
    if (TvgScrollBar* v = box->VScrollBar(); v && v->Enabled()) vgOffsetRect(r, 0, v->Value());
    if (TvgScrollBar* h = box->HScrollBar(); h && h->Enabled()) vgOffsetRect(r, h->Value(), 0);
    return r;
}

void TvgScrollContent::Paint() {
    TvgContent::Paint();
    TvgCanvas* c = Canvas();
    if (!c) return;
    // The matrix is set before the clip because GetClipRect answers in local coordinates. Saving
    // and restoring the state keeps both from leaking into what is painted next.
    const uint32_t state = c->SaveCanvas();
    c->SetMatrix(AbsoluteMatrix());
    c->IntersectClipRect(GetClipRect());
    TvgScrollBox* box = Box();
    if (box && box->ContentLayout()) box->PaintContent(c, GetLocalRect());
    c->RestoreCanvas(state);
}

void TvgScrollContent::PaintChildren() {
    TvgScrollBox* box = Box();
    FPainting = ClipChildren() && box && box->ContentLayout();
    if (FPainting) {
        FPaintView = GetClipRect();
        // The margin is the longer side of the view, added on each side: a view of 0, 50, 200, 150
        // grows by 200 to -200, -150, 400, 350.
        const float margin = std::max(vgRectWidth(FPaintView), vgRectHeight(FPaintView));
        vgInflateRect(FPaintView, margin, margin);
    }
    // Resets the flag on every way out, an exception included; otherwise PaintsChild would go on
    // judging rows against an outdated FPaintView.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{FPainting};
    TvgContent::PaintChildren();
}

// A long list holds thousands of rows, and asking each for its area on the screen computes its
// place anew after every scroll: a row not turned or skewed whose box lies far outside the shown
// part is passed over from its own matrix alone (held in the row, so the row's position, scale
// and skew objects are not read for each of thousands). The margin leaves room for what a row
// draws around itself (shadows, glows); the clip cuts whatever lies beyond anyway.
bool TvgScrollContent::PaintsChild(TvgVisualObject* AChild) {
    if (FPainting) {
        const TvgMatrix m = AChild->LocalMatrix();
        // Zero here means that the matrix only scales and shifts, the one case in which two
        // corners describe the row's box. Other rows go straight to the base test.
        if (m.m12 == 0 && m.m21 == 0 && m.m13 == 0 && m.m23 == 0) {
            const float x1 = m.m31, y1 = m.m32;
            const float x2 = x1 + m.m11 * AChild->Width(), y2 = y1 + m.m22 * AChild->Height();
            // A negative scale puts the second corner before the first: with m31 100, m11 -1 and
            // width 40 the row spans 60 to 100, hence the min and max.
            const TvgRect box = vgRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
            if (!vgRectsIntersect(FPaintView, box)) return false;
        }
    }
    return TvgContent::PaintsChild(AChild);
}

// A row scrolled out of view still has a place on the screen, perhaps under a neighbouring
// control, so a hit outside the visible part is dropped. The point arrives in absolute coordinates
// and must be made local before it is compared with GetClipRect.
TvgVisualObject* TvgScrollContent::ObjectByPoint(float X, float Y) {
    TvgVisualObject* hit = TvgContent::ObjectByPoint(X, Y);
    if (!hit || !Box()) return hit;
    return vgPtInRect(AbsoluteToLocal(vgPoint(X, Y)), GetClipRect()) ? hit : nullptr;
}

// ---------------------------------------------------------------- box

const TClassInfo& TvgScrollBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgScrollBox;
        TClassInfo c("TvgScrollBox", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "AutoHide", &C::AutoHide, &C::SetAutoHide, true);
        AddBool<C>(c, "DisableMouseWheel", &C::DisableMouseWheel, &C::SetDisableMouseWheel, false);
        AddBool<C>(c, "Animated", &C::Animated, &C::SetAnimated, true);
        AddBool<C>(c, "ShowScrollBars", &C::ShowScrollBars, &C::SetShowScrollBars, true);
        AddBool<C>(c, "ShowSizeGrip", &C::ShowSizeGrip, &C::SetShowSizeGrip, false);
        AddBool<C>(c, "MouseTracking", &C::MouseTracking, &C::SetMouseTracking, false);
        AddBool<C>(c, "UseSmallScrollBars", &C::UseSmallScrollBars, &C::SetUseSmallScrollBars, false);
        AddBool<C>(c, "FixedSizeThumbs", &C::FixedSizeThumbs, &C::SetFixedSizeThumbs, false);
        return c;
    }();
    return info;
}

TvgScrollBox::TvgScrollBox(TComponent* AOwner) : TvgControl(AOwner) {
    SetAutoCapture(true);
    FContent = new TvgScrollContent(this);
    FContent->SetParent(this);
    // Each box creates its content in this constructor, so the content is not stored along with
    // the box's children. With hit testing off, the content itself is not what a click lands on.
    FContent->SetStored(false);
    FContent->SetLocked(true);
    FContent->SetHitTest(false);
}

TvgScrollBox::~TvgScrollBox() {
    // Announced first, so that a Realign during the teardown returns at once. The content is not
    // deleted here, only the pointer is dropped; it was created with this box as its owner.
    Destroying();
    FContent = nullptr;
}

// Routes a new child. The content itself, the style's object, effects, animations and objects
// tagged "self" stay directly on the box and do not scroll; the rest become children of the
// content. Code looking for the box's ordinary children must therefore walk the content.
void TvgScrollBox::AddObject(TvgObject* AObject) {
    if (!AObject) return;
    if (!FContent || AObject->TagString == "self" || AObject == FContent || AObject == ResourceLink() ||
        AObject->ClassInfo().InheritsFrom("TvgEffect") || AObject->ClassInfo().InheritsFrom("TvgAnimation")) {
        TvgControl::AddObject(AObject);
        return;
    }
    FContent->AddObject(AObject);
}

// Hooks for descendants, empty here. The content calls the first three around adding and removing
// a child, and PaintContent from its Paint, already clipped to the visible part.
void TvgScrollBox::ContentAddObject(TvgObject*) {}
void TvgScrollBox::ContentBeforeRemoveObject(TvgObject*) {}
void TvgScrollBox::ContentRemoveObject(TvgObject*) {}
void TvgScrollBox::PaintContent(TvgCanvas*, const TvgRect&) {}

// ---- style

TvgScrollBar* TvgScrollBox::BindBar(const char* Part, bool Vertical) {
    // A style may lack the part or use another type for it; the result is then null, which is why
    // the bars are tested before each use.
    auto* bar = dynamic_cast<TvgScrollBar*>(FindResource(Part));
    if (!bar) return nullptr;
    if (Vertical)
        bar->OnChange = [this](TPersistent* Sender) { VScrollChange(Sender); };
    else
        bar->OnChange = [this](TPersistent* Sender) { HScrollChange(Sender); };
    bar->SetLocked(true);
    // The bar's own alignment, kept while the bars are hidden from the layout.
    if (bar->TagFloat == 0) bar->TagFloat = float(bar->Align());
    bar->SetFixedSizeThumb(FFixedSizeThumbs);
    return bar;
}

// A style can carry both the normal and the small bars, and the unused pair must not show.
// UpdateScrollBars makes a bar visible again once it is the bound one.
void TvgScrollBox::HideBar(const char* Part) {
    if (TvgVisualObject* v = AsVisual(FindResource(Part))) v->SetVisible(false);
}

void TvgScrollBox::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    if (TvgVisualObject* grip = AsVisual(FindResource("sizegrip"))) grip->SetVisible(FShowSizeGrip);
    // Cleared first, so that a part missing from the new style leaves null rather than a pointer
    // to the old bar.
    FVScrollBar = FHScrollBar = nullptr;
    if (FUseSmallScrollBars) {
        FVScrollBar = BindBar("vsmallscrollbar", true);
        FHScrollBar = BindBar("hsmallscrollbar", false);
        HideBar("vscrollbar");
        HideBar("hscrollbar");
    }
    // Small bars are taken only as a pair: if the style has just one of them, both directions fall
    // back to the normal bars.
    if (!FUseSmallScrollBars || !FVScrollBar || !FHScrollBar) {
        FVScrollBar = BindBar("vscrollbar", true);
        FHScrollBar = BindBar("hscrollbar", false);
        HideBar("vsmallscrollbar");
        HideBar("hsmallscrollbar");
    }
    // Bound before Realign, which leaves the bars and the content alone as long as there is no
    // viewport.
    FContentLayout = AsVisual(FindResource("content"));
    Realign();
    // They belonged to the old bars, which the old style took with it.
    FHScrollAni = FVScrollAni = nullptr;
}

void TvgScrollBox::FreeStyleParts() {
    // Cleared before the base call, so that anything it sets off, such as a Realign, finds no
    // viewport and stops early.
    FContentLayout = nullptr;
    FHScrollBar = FVScrollBar = nullptr;
    FHScrollAni = FVScrollAni = nullptr;  // children of the bars, which go with the clone
    TvgControl::FreeStyleParts();
}

void TvgScrollBox::SetShowScrollBars(bool Value) {
    if (Value == FShowScrollBars) return;
    FShowScrollBars = Value;
    Realign();
}

void TvgScrollBox::SetShowSizeGrip(bool Value) {
    if (Value == FShowSizeGrip) return;
    FShowSizeGrip = Value;
    if (ResourceLink()) ApplyStyleParts();
}

// The choice decides which parts are bound, so a realign alone would not do and the parts are
// looked up again. Without a style the value simply waits for the next ApplyStyleParts.
void TvgScrollBox::SetUseSmallScrollBars(bool Value) {
    if (Value == FUseSmallScrollBars) return;
    FUseSmallScrollBars = Value;
    if (ResourceLink()) ApplyStyleParts();
}

// The flag changes the bars' Max as well as their thumbs, so the parts are applied again for the
// sake of the Realign at the end, which works out the range.
void TvgScrollBox::SetFixedSizeThumbs(bool Value) {
    if (Value == FFixedSizeThumbs) return;
    FFixedSizeThumbs = Value;
    if (FVScrollBar) FVScrollBar->SetFixedSizeThumb(Value);
    if (FHScrollBar) FHScrollBar->SetFixedSizeThumb(Value);
    if (ResourceLink()) ApplyStyleParts();
}

// ---- layout

void TvgScrollBox::Realign() {
    if (IsDestroying()) return;
    TvgControl::Realign();
    // FScrollAligning stops recursion: UpdateScrollBars resizes the content and realigns the
    // frame, which can lead back here. While loading, or inside an update, the scroll part is
    // skipped.
    if (IsLoading() || !FContentLayout || FScrollAligning || UpdateCounter() > 0) return;
    // During EndUpdate the request is only noted, and EndUpdate carries it out once at its end.
    if (FEndingUpdate) {
        FScrollRealignDue = true;
        return;
    }
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{FScrollAligning};
    FScrollAligning = true;
    const TvgRect before = FContentLayout->GetLocalRect();
    UpdateScrollBars();
    if (!FContentLayout) return;
    const TvgRect after = FContentLayout->GetLocalRect();
    // A bar that appears takes room from the viewport, so the first measurement may be out of
    // date. Take a 200 wide viewport, content 150 wide and a vertical bar of 16: the first pass
    // still measures 200 against the remaining 184 and enables the horizontal bar; the second
    // measures 184 against 184 and turns it off.
    if (RectW(before) != RectW(after) || RectH(before) != RectH(after)) UpdateScrollBars();
}

// The content ending its update asks the box to realign, and so does the box's own end: a long
// list would be laid out for each. The content is laid out once, after every child has ended.
void TvgScrollBox::EndUpdate() {
    // Only the end that closes the outermost update collects requests; inner ends, and calls
    // arriving while that is under way, go straight to the base.
    if (UpdateCounter() != 1 || FEndingUpdate) {
        TvgControl::EndUpdate();
        return;
    }
    FEndingUpdate = true;
    FScrollRealignDue = false;
    struct Ending {
        bool& flag;
        ~Ending() { flag = false; }
    } ending{FEndingUpdate};
    TvgControl::EndUpdate();
    // Must be cleared before the Realign below, which would otherwise just mark itself as due
    // again.
    FEndingUpdate = false;
    if (FScrollRealignDue && UpdateCounter() == 0) {
        FScrollRealignDue = false;
        Realign();
    }
}

void TvgScrollBox::UpdateScrollBars() {
    TvgRect r = GetContentBounds();
    // With an empty area there is nothing to measure against, so the content and the bars stay as
    // they are.
    if (RectW(r) * RectH(r) == 0) return;
    TvgVisualObject* layout = FContentLayout;
    if (!layout) return;
    // Moves the bounds from content coordinates to where the content belongs beside the viewport,
    // less the current scroll offset: a viewport top of 2 and an offset of 50 put the content's
    // top at -48.
    vgOffsetRect(r, layout->Position()->X(), layout->Position()->Y());
    if (FHScrollBar && FHScrollBar->Enabled()) vgOffsetRect(r, -FScrollDesign.X, 0);
    if (FVScrollBar && FVScrollBar->Enabled()) vgOffsetRect(r, 0, -FScrollDesign.Y);
    RealignContent(r);

    // The bars take or give up their room first; then they are set against the new view.
    TvgVisualObject* frame = AsVisual(layout->Parent());
    if (frame) frame->BeginUpdate();
    if (TvgScrollBar* v = FVScrollBar) {
        v->SetEnabled(RectH(r) > layout->Height());
        v->SetVisible(FAutoHide ? v->Enabled() : true);
        v->SetOpacity(FShowScrollBars ? 1 : 0);
        // BindBar saved the style's alignment in TagFloat, because vaNone overwrites it here.
        // BindBar saves it only while TagFloat is 0, so binding the same bar again does not
        // replace it with vaNone.
        v->SetAlign(FShowScrollBars ? TvgAlign(int(v->TagFloat)) : vaNone);
    }
    if (TvgScrollBar* h = FHScrollBar) {
        h->SetEnabled(RectW(r) > layout->Width());
        h->SetVisible(FAutoHide ? h->Enabled() : true);
        h->SetOpacity(FShowScrollBars ? 1 : 0);
        h->SetAlign(FShowScrollBars ? TvgAlign(int(h->TagFloat)) : vaNone);
        // Keeps the horizontal bar clear of the corner that the vertical bar occupies.
        if (FShowScrollBars && FVScrollBar && FVScrollBar->Enabled()) h->Padding()->SetRight(FVScrollBar->Width());
    }
    if (frame) {
        frame->EndUpdate();
        frame->Realign();
    }
    if (!FContentLayout) return;

    if (TvgScrollBar* v = FVScrollBar) {
        // Decided again, because realigning the frame may have changed the viewport's size.
        v->SetEnabled(RectH(r) > layout->Height());
        if (FAutoHide) v->SetVisible(v->Enabled());
        if (FShowScrollBars) {
            v->SetOpacity(1);
            v->SetHitTest(true);
            v->SetAlign(TvgAlign(int(v->TagFloat)));
        } else {
            // A bar turned off through ShowScrollBars is made transparent and parked outside the
            // box, but its Visible flag is left alone. Wheel, dragging and focus test that flag,
            // so the box still scrolls.
            v->SetOpacity(0);
            v->SetAlign(vaNone);
            v->SetPosition(vgPoint(Width() + 100, v->Position()->Y()));
        }
        v->BringToFront();
        if (v->Visible()) {
            const float h = RectH(r), lh = layout->Height();
            // With fixed thumbs Max is the distance that can be scrolled, otherwise the full
            // content height: content of 300 in a view of 100 gives 200 or 300.
            v->SetMax(FFixedSizeThumbs && h >= lh ? h - lh : h);
            v->SetViewportSize(lh);
            // A fifth of the view; MouseWheel takes three of these steps per notch.
            v->SetSmallChange(v->ViewportSize() / 5);
            v->SetValue(FScrollDesign.Y);
        } else {
            // If this changes the value, VScrollChange puts the content back at the viewport's top
            // and the recorded offset returns to 0.
            v->SetValue(0);
        }
    }
    if (TvgScrollBar* h = FHScrollBar) {
        h->SetEnabled(RectW(r) > layout->Width());
        h->Padding()->SetRight(0);
        if (FAutoHide) h->SetVisible(h->Enabled());
        if (FShowScrollBars) {
            h->SetOpacity(1);
            h->SetAlign(TvgAlign(int(h->TagFloat)));
            if (FVScrollBar && FVScrollBar->Enabled()) h->Padding()->SetRight(FVScrollBar->Width());
        } else {
            h->SetOpacity(0);
            h->SetAlign(vaNone);
            h->SetPosition(vgPoint(h->Position()->X(), Height() + 100));
        }
        h->BringToFront();
        if (h->Visible() && FContentLayout) {
            const float w = RectW(r), lw = layout->Width();
            h->SetMax(FFixedSizeThumbs && w >= lw ? w - lw : w);
            h->SetViewportSize(lw);
            h->SetSmallChange(h->ViewportSize() / 5);
            // Taken from where the content actually stands: a viewport at X 2 and content at -48
            // give a value of 50.
            h->SetValue(layout->Position()->X() - FContent->Position()->X());
        } else {
            h->SetValue(0);
        }
    }
}

// The bounds start from the viewport, so the content is not made smaller than the view. A visible
// child reaching to 150 by 300 in a 200 by 100 viewport gives 200 by 300; hidden children do not
// count.
TvgRect TvgScrollBox::GetContentBounds() {
    if (!FContent || !FContentLayout) return vgRect(0, 0, Width(), Height());
    TvgRect r = vgRect(0, 0, FContentLayout->Width(), FContentLayout->Height());
    for (int i = 0; i < FContent->ChildrenCount(); ++i) {
        TvgVisualObject* c = AsVisual(FContent->GetChild(i));
        if (c && c->Visible()) r = vgUnionRect(r, c->GetParentedRect());
    }
    return r;
}

void TvgScrollBox::RealignContent(const TvgRect& ARect) {
    if (!FContent || !FContentLayout) return;
    FContent->SetBounds(ARect.Left, ARect.Top, RectW(ARect), RectH(ARect));
    // Placing marks the areas stale but while loading: a walk over every row of a long list.
    if (FContent->IsLoading()) FContent->RecalcUpdateRect();
}

// Moves the content opposite to the bar's value; a hidden bar counts as 0. OnScroll fires only
// when the value differs from the recorded offset, so a realign that sets the same value again
// stays silent.
void TvgScrollBox::HScrollChange(TPersistent*) {
    if (!FContentLayout || !FContent) return;
    const float value = FHScrollBar ? FHScrollBar->Value() : 0;
    const bool shown = FHScrollBar && FHScrollBar->Visible();
    FContent->Position()->SetX(FContentLayout->Position()->X() - (shown ? value : 0));
    const bool moved = FScrollDesign.X != value;
    FScrollDesign.X = value;
    if (moved && OnScroll) OnScroll(this);
}

// Works as HScrollChange does, for the vertical direction.
void TvgScrollBox::VScrollChange(TPersistent*) {
    if (!FContentLayout || !FContent) return;
    const float value = FVScrollBar ? FVScrollBar->Value() : 0;
    const bool shown = FVScrollBar && FVScrollBar->Visible();
    FContent->Position()->SetY(FContentLayout->Position()->Y() - (shown ? value : 0));
    const bool moved = FScrollDesign.Y != value;
    FScrollDesign.Y = value;
    if (moved && OnScroll) OnScroll(this);
}

// ---- for descendants and callers

TvgRect TvgScrollBox::ViewportRect() { return FContentLayout ? FContentLayout->GetParentedRect() : GetLocalRect(); }

float TvgScrollBox::VScrollOffset() { return FVScrollBar && FVScrollBar->Visible() ? FVScrollBar->Value() : 0; }

float TvgScrollBox::HScrollOffset() { return FHScrollBar && FHScrollBar->Visible() ? FHScrollBar->Value() : 0; }

// For content of 300 in a view of 100, with Max at the full height, the value becomes 100, leaving
// as much above the view as below it.
void TvgScrollBox::Centre() {
    if (FVScrollBar && FVScrollBar->Visible())
        FVScrollBar->SetValue((FVScrollBar->Max() - FVScrollBar->ViewportSize()) / 2);
    if (FHScrollBar && FHScrollBar->Visible())
        FHScrollBar->SetValue((FHScrollBar->Max() - FHScrollBar->ViewportSize()) / 2);
}

// Dx and Dy say how far the content moves, not the bar: Dy of -30 takes a vertical value of 50 to
// 80.
void TvgScrollBox::ScrollTo(float Dx, float Dy) {
    if (FVScrollBar && FVScrollBar->Visible()) FVScrollBar->SetValue(FVScrollBar->Value() - Dy);
    if (FHScrollBar && FHScrollBar->Visible()) FHScrollBar->SetValue(FHScrollBar->Value() - Dx);
}

float TvgScrollBox::ClientWidth() { return FContentLayout ? FContentLayout->Width() : Width(); }

float TvgScrollBox::ClientHeight() { return FContentLayout ? FContentLayout->Height() : Height(); }

// ---- mouse

TvgFloatAnimation* TvgScrollBox::ScrollAni(TvgScrollBar* Bar, TvgFloatAnimation*& Slot) {
    // One animation per bar, created at first use and kept in the caller's field. That field must
    // be cleared whenever the bar goes, since the animation goes with it.
    if (Slot) return Slot;
    Slot = new TvgFloatAnimation(this);
    Slot->SetStored(false);
    Slot->SetAnimationType(vgAnimationOut);
    Slot->SetInterpolation(vgInterpolationQuadratic);
    Slot->SetDuration(0.7f);
    Slot->PropertyName = "Value";
    Slot->StartFromCurrent = true;
    // The animation drives the property named "Value" on its parent, so the bar has to be the
    // parent although the box is the owner.
    Slot->SetParent(Bar);
    return Slot;
}

void TvgScrollBox::AnimateTo(TvgScrollBar* Bar, TvgFloatAnimation*& Slot, float Target) {
    TvgFloatAnimation* ani = ScrollAni(Bar, Slot);
    // A new target during a run, such as a second wheel notch, starts from where the bar stands
    // now instead of jumping.
    if (ani->Running()) ani->StopAtCurrent();
    ani->StopValue = Target;
    ani->Start();
}

void TvgScrollBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !FMouseTracking) return;
    // Starting from zero means that a press and release without a move causes no fling in MouseUp.
    FLastDelta = vgPoint(0, 0);
    FDownPos = FCurrentPos = vgPoint(X, Y);
    FDown = true;
    // A press catches content that is still flinging; otherwise the animation would work against
    // the drag.
    if (FVScrollAni && FVScrollAni->Running()) FVScrollAni->StopAtCurrent();
    if (FHScrollAni && FHScrollAni->Running()) FHScrollAni->StopAtCurrent();
}

void TvgScrollBox::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FDown || !FMouseTracking) return;
    if (FVScrollBar && FVScrollBar->Visible()) {
        // The content follows the pointer: moving 5 down lowers the value by 5. The step is kept
        // as well, since the last one sets the length of the fling.
        FVScrollBar->SetValue(FVScrollBar->Value() - (Y - FCurrentPos.Y));
        FLastDelta.Y = Y - FCurrentPos.Y;
    }
    if (FHScrollBar && FHScrollBar->Visible()) {
        FHScrollBar->SetValue(FHScrollBar->Value() - (X - FCurrentPos.X));
        FLastDelta.X = X - FCurrentPos.X;
    }
    FCurrentPos = vgPoint(X, Y);
}

void TvgScrollBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
    if (!FDown || !FMouseTracking) return;
    FDown = false;
    // Without animation the content rests where it was released. Otherwise a last step of -4 sends
    // the bar 28 further on.
    if (!FAnimated || (FLastDelta.X == 0 && FLastDelta.Y == 0)) return;
    // The fling carries on seven times the last step.
    if (FVScrollBar && FVScrollBar->Visible())
        AnimateTo(FVScrollBar, FVScrollAni, FVScrollBar->Value() - 7 * FLastDelta.Y);
    if (FHScrollBar && FHScrollBar->Visible())
        AnimateTo(FHScrollBar, FHScrollAni, FHScrollBar->Value() - 7 * FLastDelta.X);
}

void TvgScrollBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    TvgControl::MouseWheel(Shift, WheelDelta, Handled);
    if (Handled || FDisableMouseWheel) return;
    TvgScrollBar* bar = nullptr;
    TvgFloatAnimation** slot = nullptr;
    // The wheel drives the vertical bar when it is visible, and the horizontal one only in its
    // absence.
    if (FVScrollBar && FVScrollBar->Visible()) {
        bar = FVScrollBar;
        slot = &FVScrollAni;
    } else if (FHScrollBar && FHScrollBar->Visible()) {
        bar = FHScrollBar;
        slot = &FHScrollAni;
    }
    // With no visible bar, Handled stays false, which tells the caller that the wheel was not used
    // here. With a view of 100, SmallChange is 20, so a delta of 120 takes the value from 90 to
    // 30.
    if (!bar) return;
    // Three fifths of the view per notch.
    const float target = bar->Value() - float(WheelDelta) / 120 * (bar->SmallChange() * 3);
    if (FAnimated)
        AnimateTo(bar, *slot, target);
    else
        bar->SetValue(target);
    Handled = true;
}

// ---- focus

// A descendant taking the focus (Tab, most often) is brought into view, or the user would type into
// a box he cannot see. The walk goes on: an outer box may have to scroll too.
bool TvgScrollBox::ChildFocused(TvgVisualObject* AObject) {
    if (!AObject || !FContent || !FContentLayout) return false;
    // Going through absolute coordinates makes this work for an object nested at any depth inside
    // the content.
    const TvgPoint a = FContent->AbsoluteToLocal(AObject->LocalToAbsolute(vgPoint(0, 0)));
    const TvgPoint b =
        FContent->AbsoluteToLocal(AObject->LocalToAbsolute(vgPoint(AObject->Width(), AObject->Height())));
    // A mirrored or turned parent can swap the two corners, so they are put in order before the
    // comparison.
    const TvgRect r = vgRect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
    const TvgRect view = FContent->GetClipRect();
    // How far the view must move to show the far edge, then the near one (which wins when the
    // object is larger than the view).
    auto shift = [](float Near, float Far, float ViewNear, float ViewFar) {
        // With a view of 50 to 150, an object at 140 to 170 gives 20 and one at 10 to 30 gives
        // -40. One at 140 to 300 would need 150 for its far edge, but that hides its near edge, so
        // it gives 90 and starts at the top of the view.
        float d = Far > ViewFar ? Far - ViewFar : 0;
        if (Near - d < ViewNear) d = Near - ViewNear;
        return d;
    };
    if (FVScrollBar && FVScrollBar->Visible()) {
        if (const float d = shift(r.Top, r.Bottom, view.Top, view.Bottom); d != 0) {
            // A wheel or fling animation still running would carry the bar on to its old target
            // and undo this move.
            if (FVScrollAni && FVScrollAni->Running()) FVScrollAni->StopAtCurrent();
            FVScrollBar->SetValue(FVScrollBar->Value() + d);
        }
    }
    if (FHScrollBar && FHScrollBar->Visible()) {
        if (const float d = shift(r.Left, r.Right, view.Left, view.Right); d != 0) {
            if (FHScrollAni && FHScrollAni->Running()) FHScrollAni->StopAtCurrent();
            FHScrollBar->SetValue(FHScrollBar->Value() + d);
        }
    }
    return false;
}

// ---------------------------------------------------------------- variants

const TClassInfo& TvgVertScrollBox::StaticClassInfo() {
    static const TClassInfo info("TvgVertScrollBox", &TvgScrollBox::StaticClassInfo(),
                                 TComponent::Factory<TvgVertScrollBox>());
    return info;
}

TvgVertScrollBox::TvgVertScrollBox(TComponent* AOwner) : TvgScrollBox(AOwner) { SetResource("scrollboxstyle"); }

TvgRect TvgVertScrollBox::GetContentBounds() {
    // The content takes the viewport's width before it is measured, so a horizontal range arises
    // only from a child that sticks out. The second pass of Realign repeats this once the vertical
    // bar has taken its room.
    if (Content() && ContentLayout()) Content()->SetWidth(ContentLayout()->Width());
    return TvgScrollBox::GetContentBounds();
}

const TClassInfo& TvgFramedScrollBox::StaticClassInfo() {
    static const TClassInfo info("TvgFramedScrollBox", &TvgScrollBox::StaticClassInfo(),
                                 TComponent::Factory<TvgFramedScrollBox>());
    return info;
}

const TClassInfo& TvgFramedVertScrollBox::StaticClassInfo() {
    static const TClassInfo info("TvgFramedVertScrollBox", &TvgVertScrollBox::StaticClassInfo(),
                                 TComponent::Factory<TvgFramedVertScrollBox>());
    return info;
}

// Runs after the base constructor and so replaces the style name set there; scrolling and the
// fitted width are inherited unchanged.
TvgFramedVertScrollBox::TvgFramedVertScrollBox(TComponent* AOwner) : TvgVertScrollBox(AOwner) {
    SetResource("framedscrollboxstyle");
}
