/*
 * Arranges tabs in a row, shows the page of the selected one and paints that tab above the rest.
 * TvgTabControl::Realign is the centre: it numbers the visible tabs, places them, the style and
 * the pages, and decides from FItemIndex which page is visible. Mouse, keyboard and designer calls
 * on a tab end in SetItemIndex, which deselects the old tab, stores the index, realigns and
 * selects the new one. The tab's FIndex and the control's FItemIndex are the shared state; both
 * are ordinals among the visible tabs. Both classes guard their Realign with a flag, because
 * moving children can lead back into it.
 */
#include "vg_tabs.h"

#include "vg_canvas.h"
#include "vg_designer.h"
#include "vg_registry.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* o) { return o && o->IsVisual() ? static_cast<TvgVisualObject*>(o) : nullptr; }

// Holds a flag true for one scope and clears it on every way out, exceptions included. It clears
// rather than restores, so the callers test the flag before making a guard.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

// ---------------------------------------------------------------- tab item

const TClassInfo& TvgTabItem::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgTabItem;
        TClassInfo c("TvgTabItem", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
             "IsSelected", TPropKind::Boolean, [](const C& o) { return o.FIsSelected; }, nullptr)
            .Default = false;
        c.AddProperty<C>(
            "Index", TPropKind::Integer, [](const C& o) { return int64_t(o.FIndex); },
            [](C& o, const TVariant& v) { o.SetIndex(int(v.ToInt())); }, int64_t(0));
        c.AddReference<C>(
            "Layout", [](const C& o) { return static_cast<TPersistent*>(o.FLayout); },
            [](C& o, TPersistent* v) { o.SetLayout(dynamic_cast<TvgVisualObject*>(v)); });
        return c;
    }();
    return info;
}

TvgTabItem::TvgTabItem(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetWidth(80);
    SetHeight(20);
    SetHitTest(true);
    SetAutoTranslate(true);
}

// Withdraws the free notification on the page, which would otherwise keep pointing at a destroyed
// tab. The page itself is not deleted.
TvgTabItem::~TvgTabItem() { SetLayout(nullptr); }

TvgTabControl* TvgTabItem::TabControl() const { return dynamic_cast<TvgTabControl*>(Parent()); }

void TvgTabItem::SetLayout(TvgVisualObject* Value) {
    if (Value == FLayout) return;
    if (FLayout) FLayout->RemoveFreeNotification(this);
    FLayout = Value;
    if (FLayout) FLayout->FreeNotification(this);
}

void TvgTabItem::Notification(TComponent* AComponent, TOperation Operation) {
    TvgTextControl::Notification(AComponent, Operation);
    // The page is already being destroyed here, so the pointer is simply dropped; SetLayout would
    // call into the dying object.
    if (Operation == TOperation::opRemove && AComponent == FLayout) FLayout = nullptr;
}

void TvgTabItem::Select(bool ASelected) {
    FIsSelected = ASelected;
    StartTriggerAnimation(this, "IsSelected");
    ApplyTriggerEffect(this, "IsSelected");
}

void TvgTabItem::SetIndex(int Value) {
    if (Value == FIndex) return;
    // Only moves the item among its siblings. The ordinal in FIndex is handed out by
    // TvgTabControl::Realign from the child order.
    TvgObject::SetIndex(Value);
    Realign();
}

void TvgTabItem::SetVisible(bool Value) {
    if (Value == Visible()) return;
    TvgTabControl* tc = TabControl();
    // Taken before the visibility changes: afterwards the same tab may have another ordinal, and
    // FItemIndex alone could point at its neighbour.
    TvgTabItem* active = tc ? tc->ActiveTabItem() : nullptr;
    TvgTextControl::SetVisible(Value);
    if (!tc) return;
    if (!Value && FIsSelected) {
        Select(false);
        // Cleared so that SetItemIndex below does not take the new index for the current one and
        // return. With three tabs and the middle one hidden, index is 1 and n is 2, so the former
        // third tab, now 1, is selected; hiding the last one gives index 2 and falls back to 1.
        tc->FItemIndex = -1;
        const int index = FIndex;  // the ordinal before the renumbering
        const int n = tc->VisibleItemCount();
        // Laid out first: with no tab left the selection stays -1 and nothing else would hide
        // this item's page.
        tc->Realign();
        tc->SetItemIndex(index < n ? index : n - 1);
        return;
    }
    tc->Realign();
    if (active) {
        // The same tab stays selected under its new ordinal: hiding tab 0 while tab 2 is active
        // makes it 1. The -1 carries SetItemIndex past its early return even when the ordinal is
        // unchanged, so OnChange fires then too.
        tc->FItemIndex = -1;
        tc->SetItemIndex(active->FIndex);
    }
}

void TvgTabItem::DesignSelect() {
    if (TvgTabControl* tc = TabControl()) tc->SetItemIndex(FIndex);
}

// A page for a tab the designer has just inserted: a layout of the same owner inside the control.
void TvgTabItem::DesignInsert() {
    if (FLayout) return;
    TvgTabControl* tc = TabControl();
    const TClassInfo* layoutClass = GetClass("TvgLayout");
    if (!tc || !layoutClass || !layoutClass->CanCreate()) return;
    auto* page = dynamic_cast<TvgVisualObject*>(layoutClass->Create(Owner()));
    if (!page) return;
    if (GlobalDesigner) page->SetName(GlobalDesigner->UniqueName(Owner(), "TvgLayout"));
    tc->AddObject(page);
    SetLayout(page);
}

// A tab that draws nothing (its look hidden, as the pages' sheets switched from code) or has no
// area is never hit, its parts neither: a click there reaches what lies beneath.
TvgVisualObject* TvgTabItem::ObjectByPoint(float X, float Y) {
    if (!DesignTime()) {
        const TvgVisualObject* look = AsVisual(ResourceLink());
        if (Width() <= 0 || Height() <= 0 || (look && !look->Visible())) return nullptr;
    }
    return TvgTextControl::ObjectByPoint(X, Y);
}

void TvgTabItem::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    // The inherited handling may run code that destroys this tab; the weak reference then reads as
    // null and nothing more is touched.
    TWeakRef<TvgTabItem> self(this);
    TvgTextControl::MouseUp(Button, Shift, X, Y);
    if (!self || Button != mbLeft) return;
    if (TvgTabControl* tc = TabControl()) tc->SetItemIndex(FIndex);
}

void TvgTabItem::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgTextControl::KeyDown(Key, KeyChar, Shift);
    if (Key != 13 && Key != 32) return;
    if (TvgTabControl* tc = TabControl()) tc->SetItemIndex(FIndex);
    // Zero marks the key as used. A key the inherited call has already zeroed fails the test above
    // and selects nothing.
    Key = 0;
}

void TvgTabItem::Realign() {
    if (FAligning) return;
    TvgTextControl::Realign();
    FlagGuard guard(FAligning);
    TvgTabControl* tc = TabControl();
    if (!FLayout || !tc) return;
    TvgBounds& m = *tc->Margins();
    TvgBounds& p = *FLayout->Padding();
    // In the control's coordinates the page starts below this tab and fills what the control's
    // margins and the page's own padding leave. A 200 by 200 control with a tab 20 high and no
    // margins or padding gives 0,20 and a size of 200 by 180.
    FLayout->SetBounds(m.Left() + p.Left(), Height() + m.Top() + p.Top(),
                       tc->Width() - m.Left() - m.Right() - p.Left() - p.Right(),
                       tc->Height() - Height() - m.Top() - m.Bottom() - p.Top() - p.Bottom());
}

void TvgTabItem::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    TvgTabControl* tc = TabControl();
    Select(tc && tc->FItemIndex == FIndex);
}

// ---------------------------------------------------------------- tab control

const TClassInfo& TvgTabControl::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgTabControl;
        TClassInfo c("TvgTabControl", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "FullSize", TPropKind::Boolean, [](const C& o) { return o.FFullSize; },
            [](C& o, const TVariant& v) { o.SetFullSize(v.ToBool()); }, false);
        c.AddProperty<C>(
            "ItemIndex", TPropKind::Integer, [](const C& o) { return int64_t(o.FItemIndex); },
            [](C& o, const TVariant& v) { o.SetItemIndex(int(v.ToInt())); }, int64_t(-1));
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.FItemHeight); },
            [](C& o, const TVariant& v) { o.SetItemHeight(float(v.ToFloat())); }, 0.0);
        return c;
    }();
    return info;
}

TvgTabControl::TvgTabControl(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(200);
    SetHeight(200);
    SetAutoCapture(true);
}

int TvgTabControl::VisibleItemCount() {
    int n = 0;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (auto* t = dynamic_cast<TvgTabItem*>(GetChild(i)); t && t->Visible()) ++n;
    return n;
}

// Visible has to be tested besides the ordinal, because a hidden tab keeps the FIndex it last had
// and could match too.
TvgTabItem* TvgTabControl::ActiveTabItem() {
    for (int i = 0; i < ChildrenCount(); ++i)
        if (auto* t = dynamic_cast<TvgTabItem*>(GetChild(i)); t && t->Visible() && t->FIndex == FItemIndex) return t;
    return nullptr;
}

// The order matters: the old tab is looked up while FItemIndex still names it, and Realign
// switches the pages before the new tab is marked. A value no tab has yet is kept: the pages are
// then hidden, and once such a tab is added Realign shows its page and the tab's ApplyStyleParts
// marks it selected.
void TvgTabControl::SetItemIndex(int Value) {
    if (Value == FItemIndex) return;
    if (TvgTabItem* old = ActiveTabItem()) old->Select(false);
    FItemIndex = Value;
    Realign();
    if (TvgTabItem* now = ActiveTabItem()) now->Select(true);
    if (OnChange) OnChange(this);
}

bool TvgTabControl::KeyboardTabs() {
    for (int i = 0; i < ChildrenCount(); ++i)
        if (auto* t = dynamic_cast<TvgTabItem*>(GetChild(i)); t && t->Visible() && t->CanFocused()) return true;
    return false;
}

void TvgTabControl::DialogKey(uint16_t& Key, TShiftState Shift) {
    TvgControl::DialogKey(Key, Shift);
    if (Key == 0 || !(Shift & ssCtrl) || (Key != 9 && Key != 33 && Key != 34) || !KeyboardTabs() || !Scene()) return;
    TvgVisualObject* focused = Scene()->GetFocused();
    // The parents of the focused object are walked up to the root: holdsFocus tells that they
    // include this control, inOther that they include another one whose tabs take the focus.
    // Without the focus, this control acts only when inOther is false and no tab control above it
    // could take the key.
    bool holdsFocus = false, inOther = false;
    for (TvgObject* p = focused; p; p = p->Parent()) {
        if (p == this) holdsFocus = true;
        if (auto* tc = dynamic_cast<TvgTabControl*>(p); tc && tc != this && tc->KeyboardTabs()) inOther = true;
    }
    if (!holdsFocus) {
        if (inOther) return;
        for (TvgObject* p = Parent(); p; p = p->Parent())
            if (auto* tc = dynamic_cast<TvgTabControl*>(p); tc && tc->KeyboardTabs()) return;
    }
    const int n = VisibleItemCount();
    if (n == 0) return;
    const bool back = Key == 33 || (Key == 9 && (Shift & ssShift));
    Key = 0;
    // With nothing selected the start is chosen so that one step lands on an end: for three tabs,
    // forward gives (2 + 1) % 3 = 0 and back (0 + 2) % 3 = 2. Adding n - 1 steps back without a
    // negative remainder.
    const int from = FItemIndex < 0 ? (back ? 0 : n - 1) : FItemIndex;
    SetItemIndex((from + (back ? n - 1 : 1)) % n);
    // The page that held the focus may be hidden now: the focus goes to the tab shown.
    if (holdsFocus)
        if (TvgTabItem* now = ActiveTabItem(); now && now->CanFocused()) now->SetFocus();
}

void TvgTabControl::SetActiveTabItem(TvgTabItem* Value) {
    if (!Value || Value == ActiveTabItem() || Value->Parent() != this) return;
    if (TvgTabItem* old = ActiveTabItem()) old->Select(false);
    FItemIndex = Value->FIndex;
    Realign();
    Value->Select(true);
    if (OnChange) OnChange(this);
}

void TvgTabControl::SetItem(TvgTabItem* AItem) {
    if (AItem) SetItemIndex(AItem->FIndex);
}

void TvgTabControl::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    Realign();
}

void TvgTabControl::SetFullSize(bool Value) {
    if (Value == FFullSize) return;
    FFullSize = Value;
    Realign();
}

void TvgTabControl::AddObject(TvgObject* AObject) {
    TvgControl::AddObject(AObject);
    if (dynamic_cast<TvgTabItem*>(AObject)) Realign();
}

void TvgTabControl::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    Realign();
}

void TvgTabControl::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    FBackground = AsVisual(FindResource("background"));
    Realign();
}

void TvgTabControl::FreeStyleParts() {
    // Dropped before the inherited call releases the style, as Realign reads the margins of this
    // part.
    FBackground = nullptr;
    TvgControl::FreeStyleParts();
}

void TvgTabControl::Realign() {
    if (FAligning) return;
    TvgControl::Realign();
    if (IsDestroying()) return;
    FlagGuard guard(FAligning);
    // 1: every child that is no tab item goes behind the items.
    const int count = ChildrenCount();
    for (int i = 0; i < count && i < ChildrenCount(); ++i) {
        TvgObject* c = GetChild(i);
        if (!dynamic_cast<TvgTabItem*>(c)) c->TvgObject::SetIndex(ChildrenCount() - 1);
    }
    // 2: ordinals and the height of the row.
    std::vector<TvgTabItem*> items;
    float h = 0;
    int visible = 0;
    for (int i = 0; i < ChildrenCount(); ++i) {
        auto* t = dynamic_cast<TvgTabItem*>(GetChild(i));
        if (!t) continue;
        items.push_back(t);
        if (!t->Visible()) continue;
        t->FIndex = visible++;
        h = std::max(h, t->Height() + t->Padding()->Top() + t->Padding()->Bottom());
    }
    // A set ItemHeight replaces the measured height; 0 means the tallest tab with its padding, so
    // a tab of 20 with 2 above and below gives 24.
    if (visible > 0 && FItemHeight > 0) h = FItemHeight;
    if (visible == 0) h = 0;
    // 3: the style below the row, in front of the hidden pages.
    if (TvgVisualObject* look = AsVisual(ResourceLink())) {
        TvgBounds& p = *look->Padding();
        look->SetAlign(vaNone);
        look->SetBounds(p.Left(), h + p.Top(), Width() - p.Left() - p.Right(), Height() - h - p.Top() - p.Bottom());
        look->BringToFront();
    }
    // 4: the width of a tab.
    float w = Width();
    if (FBackground) w -= FBackground->Margins()->Left() + FBackground->Margins()->Right();
    // FullSize shares out the room between the background's margins: 200 wide with margins of 5
    // and 5 and four tabs gives 47.5 each.
    if (FFullSize && visible > 0) w /= float(visible);
    // 5: the row, and only the selected page shown.
    float x = 0;
    // Runs over the collected list, not the children, because BringToFront changes the child order
    // on the way. The shown page thus ends up in front of the style, which step 3 has already
    // raised.
    for (TvgTabItem* t : items) {
        if (!t->Visible()) {
            if (t->FLayout) t->FLayout->SetVisible(false);
            continue;
        }
        t->SetAlign(vaNone);
        if (TvgVisualObject* page = t->FLayout) {
            const bool shown = t->FIndex == FItemIndex;
            page->SetAlign(vaNone);
            page->SetVisible(shown);
            page->SetDesignHide(!shown);
            page->SetClipChildren(true);
            if (shown) page->BringToFront();
        }
        TvgBounds& p = *t->Padding();
        // Padding lies outside the tab: with tabs 80 wide and 2 on either side, the first stands
        // at 2 and the second at 86.
        t->SetBounds(x + p.Left(), p.Top(), FFullSize ? w : t->Width(), h - p.Top() - p.Bottom());
        // Comes after the bounds, since the page is placed below the tab's final height.
        t->Realign();
        x += p.Left() + t->Width() + p.Right();
    }
}

bool TvgTabControl::PaintsChild(TvgVisualObject* AChild) {
    return AChild != FPaintingOnTop && AChild != FPaintingRinged && TvgControl::PaintsChild(AChild);
}

// The selected tab is left out of the normal pass and painted last, above the style and pages; a
// focused tab that is not selected after it, so that no neighbour covers the ring round its edge.
void TvgTabControl::PaintChildren() {
    TvgTabItem* active = ActiveTabItem();
    TvgCanvas* canvas = Canvas();
    IvgScene* scene = Scene();
    auto* ringed = scene ? dynamic_cast<TvgTabItem*>(scene->GetFocused()) : nullptr;
    // A focused tab that is also the selected one is dropped here, or it would be painted twice.
    if (ringed && (ringed == active || ringed->Parent() != this || !ringed->Visible())) ringed = nullptr;
    if (active && !active->Visible()) active = nullptr;
    if ((!active && !ringed) || !canvas) {
        TvgControl::PaintChildren();
        return;
    }
    FPaintingOnTop = active;
    FPaintingRinged = ringed;
    TvgControl::PaintChildren();
    FPaintingOnTop = nullptr;
    FPaintingRinged = nullptr;
    for (TvgTabItem* item : {active, ringed}) {
        if (!item || !item->Visible()) continue;
        // These tabs are painted outside the inherited pass, so their matrix is set here by hand.
        canvas->SetMatrix(item->AbsoluteMatrix());
        item->BeforePaint();
        item->Paint();
        item->PaintChildren();
    }
}

// ---------------------------------------------------------------- Hud variants and registration

const TClassInfo& TvgHudTabItem::StaticClassInfo() {
    // The Hud classes add no behaviour of their own: they have separate class names, and the Hud
    // control names the Hud item as its ItemClass.
    static const TClassInfo info("TvgHudTabItem", &TvgTabItem::StaticClassInfo(), TComponent::Factory<TvgHudTabItem>());
    return info;
}

const TClassInfo& TvgHudTabControl::StaticClassInfo() {
    static const TClassInfo info("TvgHudTabControl", &TvgTabControl::StaticClassInfo(),
                                 TComponent::Factory<TvgHudTabControl>());
    return info;
}

const std::vector<const TClassInfo*>& vgTabControlClasses() {
    static const std::vector<const TClassInfo*> classes = {
        &TvgTabControl::StaticClassInfo(), &TvgHudTabControl::StaticClassInfo(), &TvgTabItem::StaticClassInfo(),
        &TvgHudTabItem::StaticClassInfo()};
    return classes;
}

void vgRegisterTabControlClasses() {
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    done = true;
    RegisterObjectClasses("Controls", {&TvgTabControl::StaticClassInfo()});
    RegisterObjectClasses("HUD", {&TvgHudTabControl::StaticClassInfo()});
    RegisterObjectClasses("Items", {&TvgTabItem::StaticClassInfo(), &TvgHudTabItem::StaticClassInfo()});
}
