/*
 * Shows nested items as rows in a scrolling box, with expanding, checking, selecting and dragging.
 * Changes to the items lead to UpdateGlobalList, which flattens the expanded part of the tree into
 * FGlobalList, and to a realignment, for which GetContentBounds sorts, places the rows and
 * refreshes the highlight. Keyboard steps, range selection and highlighting work on that flat
 * list, so it must be rebuilt before they run. FSelected is the current item while each item
 * carries its own selected flag, and with MultiSelect the two can differ. BeginUpdate and
 * EndUpdate hold the rebuilding back during bulk changes.
 */
#include "vg_treeview.h"

#include <algorithm>
#include <stdexcept>

#include "vg_bitmap.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_calendar.h"
#include "vg_canvas.h"
#include "vg_grid.h"
#include "vg_listclasses.h"
#include "vg_registry.h"
#include "vg_scrollclasses.h"
#include "vg_strings.h"

namespace {

constexpr float IndentStep = 19;  // per level of the tree
constexpr uint16_t KeyEnd = 35, KeyHome = 36, KeyUp_ = 38, KeyDown_ = 40, KeyPadPlus = 107, KeyPadMinus = 109;

TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }
TvgTreeViewItem* AsItem(TvgObject* O) { return dynamic_cast<TvgTreeViewItem*>(O); }

template <class C>
void AddBool(TClassInfo& c, const char* Name, bool (C::*Get)() const, void (C::*Set)(bool), bool Def,
             bool AlwaysStored = false) {
    // An AlwaysStored property gets an empty variant in place of a default, so no value of it
    // counts as the default.
    c.AddProperty<C>(
        Name, TPropKind::Boolean, [Get](const C& o) { return (o.*Get)(); },
        [Set](C& o, const TVariant& v) { (o.*Set)(v.ToBool()); }, AlwaysStored ? TVariant() : TVariant(Def));
}

void DesignFrame(TvgVisualObject* O) {
    if (!O->Scene() || !O->Scene()->GetDesignTime() || O->Locked() || O->InPaintTo()) return;
    TvgCanvas* c = O->Canvas();
    if (!c) return;
    TvgRect r = O->GetLocalRect();
    // Half a unit inwards keeps a stroke of width 1 wholly inside the bounds: 0 to 100 becomes 0.5
    // to 99.5.
    vgInflateRect(r, -0.5f, -0.5f);
    c->SetStrokeDash(vgDashDash);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xA0909090);
    c->StrokeThickness = 1;
    c->DrawRect(r, 0, 0, AllCorners, O->AbsoluteOpacity(), vgCornerRound);
    c->SetStrokeDash(vgDashSolid);
}

// Hides every descendant item of Item and makes it transparent.
void HideDescendants(TvgTreeViewItem* Item) {
    for (int i = 0; i < Item->Count(); ++i) {
        TvgTreeViewItem* c = Item->ItemByIndex(i);
        c->SetVisible(false);
        c->SetOpacity(0);
        // Goes through collapsed levels as well; LayoutItem shows again only what lies under
        // expanded items.
        HideDescendants(c);
    }
}

// O counts as its own ancestor; a null O gives false.
bool IsAncestorOrSelf(TvgObject* Candidate, TvgObject* O) {
    for (TvgObject* p = O; p; p = p->Parent())
        if (p == Candidate) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- item

const TClassInfo& TvgTreeViewItem::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgTreeViewItem;
        TClassInfo c("TvgTreeViewItem", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "IsChecked", &C::IsChecked, &C::SetIsChecked, false, true);
        AddBool<C>(c, "IsExpanded", &C::IsExpanded, &C::SetIsExpanded, false, true);
        AddBool<C>(c, "IsSelected", &C::IsSelected, &C::SetIsSelected, false, true);
        return c;
    }();
    return info;
}

TvgTreeViewItem::TvgTreeViewItem(TComponent* AOwner) : TvgTextControl(AOwner) {
    // Far away until LayoutItem assigns the real bounds.
    SetPosition(vgPoint(5000, 5000));
    SetAutoTranslate(true);
    SetTextAlign(vgTextAlignNear);
    SetHeight(19);
    // The rows do not take the mouse themselves; the tree receives the press and finds the row
    // with ItemByPoint.
    SetHitTest(false);
    SetCanFocused(false);
}

// Counts direct child items only; other children, such as style parts, are passed over.
int TvgTreeViewItem::Count() const {
    int n = 0;
    for (int i = 0; i < ChildrenCount(); ++i)
        if (AsItem(GetChild(i))) ++n;
    return n;
}

TvgTreeViewItem* TvgTreeViewItem::ItemByIndex(int Idx) const {
    if (Idx < 0) return nullptr;
    // Idx goes down only for real items, since && tests the item first. With children part, A, B
    // and Idx 1, A lowers it to 0 and B is returned.
    for (int i = 0; i < ChildrenCount(); ++i)
        if (TvgTreeViewItem* it = AsItem(GetChild(i)); it && Idx-- == 0) return it;
    return nullptr;
}

// 0 for a top-level item and one more for each item above it; an item outside a tree counts up to
// its topmost parent.
int TvgTreeViewItem::Level() const {
    int n = 0;
    for (TvgObject* p = Parent(); p && !dynamic_cast<TvgTreeView*>(p) && !dynamic_cast<TvgContent*>(p); p = p->Parent())
        ++n;
    return n;
}

TvgTreeView* TvgTreeViewItem::TreeView() const {
    for (TvgObject* p = Parent(); p; p = p->Parent())
        if (auto* t = dynamic_cast<TvgTreeView*>(p)) return t;
    return nullptr;
}

// X and Y are in this item's coordinates and only descendants are tested. LayoutItem puts child
// rows below their parent's own row, outside its bounds, so the search has to descend into
// expanded items even though the parent was not hit.
TvgTreeViewItem* TvgTreeViewItem::ItemByPoint(float X, float Y) {
    const TvgPoint p = LocalToAbsolute(vgPoint(X, Y));
    for (int i = 0; i < Count(); ++i) {
        TvgTreeViewItem* c = ItemByIndex(i);
        if (!c->Visible()) continue;
        if (c->PointInObject(p.X, p.Y)) return c;
        if (c->Count() > 0 && c->IsExpanded()) {
            const TvgPoint l = c->AbsoluteToLocal(p);
            if (TvgTreeViewItem* r = c->ItemByPoint(l.X, l.Y)) return r;
        }
    }
    return nullptr;
}

// The button is shown only for an item with children, and the animation brings it in line with
// IsExpanded.
void TvgTreeViewItem::ShowExpander() {
    if (!FButton) return;
    FButton->SetVisible(Count() > 0);
    if (FButton->Visible()) {
        FButton->ApplyResource();
        FButton->StartTriggerAnimation(this, "IsExpanded");
    }
}

void TvgTreeViewItem::SetIsExpanded(bool Value) {
    if (Value == FIsExpanded) return;
    FIsExpanded = Value;
    if (FButton && !IsLoading()) ShowExpander();
    if (TvgTreeView* t = TreeView()) t->Realign();
}

void TvgTreeViewItem::SetIsChecked(bool Value) {
    if (Value == FIsChecked) return;
    FIsChecked = Value;
    if (FCheck) FCheck->SetIsChecked(Value);
}

// Changes this item's flag and the highlight, not the tree's FSelected; use the tree's SetSelected
// to move the current item.
void TvgTreeViewItem::SetIsSelected(bool Value) {
    if (Value == FIsSelected) return;
    FIsSelected = Value;
    StartTriggerAnimation(this, "IsSelected");
    ApplyTriggerEffect(this, "IsSelected");
    if (TvgTreeView* t = TreeView()) t->UpdateSelection();
}

// Runs when the box reports a change: the item takes over the state, becomes the current one and
// is the sender of OnChangeCheck.
void TvgTreeViewItem::CheckChanged(TPersistent*) {
    if (!FCheck) return;
    FIsChecked = FCheck->IsChecked();
    if (TvgTreeView* t = TreeView()) {
        t->SetFocus();
        t->SetSelected(this);
        if (t->OnChangeCheck) t->OnChangeCheck(this);
    }
}

void TvgTreeViewItem::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    FButton = dynamic_cast<TvgCustomButton*>(FindResource("button"));
    if (FButton) {
        FButton->OnClick = [this](TPersistent*) { SetIsExpanded(!FIsExpanded); };
        ShowExpander();
    }
    FCheck = dynamic_cast<TvgCheckBox*>(FindResource("check"));
    if (FCheck) {
        // The handler is detached while the stored state is copied in, so the copy cannot run
        // CheckChanged, which would take focus, select the item and fire OnChangeCheck.
        FCheck->OnChange = nullptr;
        FCheck->SetIsChecked(FIsChecked);
        FCheck->OnChange = [this](TPersistent* Sender) { CheckChanged(Sender); };
        TvgTreeView* t = TreeView();
        FCheck->SetVisible(t && t->ShowCheckboxes());
    }
    StartTriggerAnimation(this, "IsSelected");
    ApplyTriggerEffect(this, "IsSelected");
}

void TvgTreeViewItem::FreeStyleParts() {
    // Dropped before the base class lets go of the style, so nothing uses parts that may be gone.
    FButton = nullptr;
    FCheck = nullptr;
    TvgTextControl::FreeStyleParts();
}

void TvgTreeViewItem::AddObject(TvgObject* AObject) {
    TvgTextControl::AddObject(AObject);
    if (!AsItem(AObject)) return;
    TvgTreeView* t = TreeView();
    // While the tree or this item is being updated in bulk, the rebuild is left to whoever ends
    // the update.
    if (t && t->UpdateCounter() == 0 && UpdateCounter() == 0) t->ItemsChanged();
}

void TvgTreeViewItem::RemoveObject(TvgObject* AObject) {
    TvgTreeViewItem* item = AsItem(AObject);
    // The tree is looked up before the removal, and the item is deselected while it still has its
    // parent, because SetIsSelected finds the tree through the parent chain to refresh the
    // highlight.
    TvgTreeView* t = item ? TreeView() : nullptr;
    if (item) item->SetIsSelected(false);
    TvgTextControl::RemoveObject(AObject);
    if (t && !t->IsDestroying() && t->UpdateCounter() == 0 && UpdateCounter() == 0) t->ItemsChanged();
}

TvgVisualObject* TvgTreeViewItem::DesignClick() {
    SetIsExpanded(!FIsExpanded);
    return this;
}

void TvgTreeViewItem::DragEnd() {
    TvgTextControl::DragEnd();
    DragLeave();
    if (TvgTreeView* t = TreeView()) t->ForgetDragItem();
}

bool TvgTreeViewItem::ChildFocused(TvgVisualObject*) {
    if (TvgTreeView* t = TreeView()) t->SetSelected(this);
    return true;  // the walk stops here
}

void TvgTreeViewItem::Paint() {
    TvgTextControl::Paint();
    DesignFrame(this);
}

void TvgTreeViewItem::Realign() {
    TvgTreeView* t = TreeView();
    if (t && t->UpdateCounter() > 0) return;
    TvgTextControl::Realign();
}

// ---------------------------------------------------------------- tree

const TClassInfo& TvgTreeView::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgTreeView;
        TClassInfo c("TvgTreeView", &TvgScrollBox::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "CanFocused", &C::CanFocused, &C::SetCanFocused, true);
        AddBool<C>(c, "DisableFocusEffect", &C::DisableFocusEffect, &C::SetDisableFocusEffect, false);
        AddBool<C>(c, "AllowDrag", &C::AllowDrag, &C::SetAllowDrag, false);
        // An ItemHeight of 0 lets every item keep its own height.
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.FItemHeight); },
            [](C& o, const TVariant& v) { o.SetItemHeight(float(v.ToFloat())); }, 0.0);
        AddBool<C>(c, "HideSelectionUnfocused", &C::HideSelectionUnfocused, &C::SetHideSelectionUnfocused, true);
        AddBool<C>(c, "MultiSelect", &C::MultiSelect, &C::SetMultiSelect, false);
        AddBool<C>(c, "ShowCheckboxes", &C::ShowCheckboxes, &C::SetShowCheckboxes, false);
        AddBool<C>(c, "Sorted", &C::Sorted, &C::SetSorted, false);
        return c;
    }();
    return info;
}

TvgTreeView::TvgTreeView(TComponent* AOwner) : TvgScrollBox(AOwner) {
    FGlobalList.reserve(100);
    SetCanFocused(true);
    SetAutoCapture(true);
    SetWidth(100);
    SetHeight(100);
}

TvgTreeView::~TvgTreeView() {
    Destroying();
    FSelected = nullptr;
    SetDragItem(nullptr);
    FGlobalList.clear();
}

int TvgTreeView::Count() const {
    if (!Content()) return 0;
    int n = 0;
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (AsItem(Content()->GetChild(i))) ++n;
    return n;
}

TvgTreeViewItem* TvgTreeView::ItemByIndex(int Idx) const {
    if (!Content() || Idx < 0) return nullptr;
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (TvgTreeViewItem* it = AsItem(Content()->GetChild(i)); it && Idx-- == 0) return it;
    return nullptr;
}

TvgTreeViewItem* TvgTreeView::ItemByGlobalIndex(int Idx) const {
    if (Idx < 0 || Idx >= int(FGlobalList.size())) throw std::out_of_range("List index out of bounds");
    return FGlobalList[size_t(Idx)];
}

TvgTreeViewItem* TvgTreeView::ItemByPoint(float X, float Y) {
    const TvgPoint p = LocalToAbsolute(vgPoint(X, Y));
    const TvgRect view = GetUpdateRect();
    for (int i = 0; i < Count(); ++i) {
        TvgTreeViewItem* c = ItemByIndex(i);
        if (!c->Visible() || !vgRectsIntersect(c->GetUpdateRect(), view)) continue;
        if (c->PointInObject(p.X, p.Y)) return c;
        if (c->IsExpanded() && c->Count() > 0) {
            const TvgPoint l = c->AbsoluteToLocal(p);
            if (TvgTreeViewItem* r = c->ItemByPoint(l.X, l.Y)) return r;
        }
    }
    return nullptr;
}

TvgRect TvgTreeView::GetItemRect(TvgTreeViewItem* Item) {
    if (!Item || !Content()) return vgRect(0, 0, 0, 0);
    const TvgPoint p = Content()->AbsoluteToLocal(Item->LocalToAbsolute(vgPoint(0, 0)));
    return vgRect(p.X, p.Y, p.X + Item->Width(), p.Y + Item->Height());
}

void TvgTreeView::Clear() {
    BeginUpdate();
    // Backwards, so that a deletion does not shift the children still to be visited.
    if (Content())
        for (int i = Content()->ChildrenCount() - 1; i >= 0; --i)
            if (TvgTreeViewItem* it = AsItem(Content()->GetChild(i))) delete it;
    // Forget the deleted items before the bars move: their change handlers walk the list.
    FGlobalList.clear();
    FSelected = nullptr;
    // The bars report their value back as the remembered scroll position.
    if (VScrollBar()) VScrollBar()->SetValue(0);
    if (HScrollBar()) HScrollBar()->SetValue(0);
    EndUpdate();
    // The removals did not rebuild the list during the update, so it is made again here.
    UpdateGlobalList();
    UpdateSelection();
}

// Works on the top-level items; deeper ones keep their own state. The update bracket leaves the
// layout to the single Realign at the end.
void TvgTreeView::ExpandAll() {
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) ItemByIndex(i)->SetIsExpanded(true);
    EndUpdate();
    Realign();
}

void TvgTreeView::CollapseAll() {
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) ItemByIndex(i)->SetIsExpanded(false);
    EndUpdate();
    Realign();
}

void TvgTreeView::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    Realign();
}

void TvgTreeView::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Sorting reorders the children themselves, so turning it off keeps the order reached last.
    FSorted = Value;
    Realign();
}

void TvgTreeView::SetAllowDrag(bool Value) {
    if (Value == FAllowDrag) return;
    FAllowDrag = Value;
    if (Value) SetDragDisableHighlight(true);
}

void TvgTreeView::SetShowCheckboxes(bool Value) {
    if (Value == FShowCheckboxes) return;
    FShowCheckboxes = Value;
    std::function<void(TvgTreeViewItem*)> walk = [&](TvgTreeViewItem* it) {
        // Items whose style is not applied yet have no box; ApplyStyleParts reads the setting when
        // it comes.
        if (it->FCheck) it->FCheck->SetVisible(Value);
        for (int i = 0; i < it->Count(); ++i) walk(it->ItemByIndex(i));
    };
    for (int i = 0; i < Count(); ++i) walk(ItemByIndex(i));
}

void TvgTreeView::ItemsChanged() {
    UpdateGlobalList();
    Realign();
}

void TvgTreeView::UpdateGlobalList() {
    FGlobalList.clear();
    // Parents come before their children: A expanded with A1 and A2, then B, gives the indexes 0
    // to 3, and with A collapsed B gets 1. Items under a collapsed one are not visited and keep
    // the index they had.
    std::function<void(TvgTreeViewItem*)> visit = [&](TvgTreeViewItem* it) {
        it->FGlobalIndex = int(FGlobalList.size());
        FGlobalList.push_back(it);
        if (it->IsExpanded())
            for (int i = 0; i < it->Count(); ++i) visit(it->ItemByIndex(i));
    };
    for (int i = 0; i < Count(); ++i) visit(ItemByIndex(i));
    FGlobalCount = int(FGlobalList.size());
}

// Places one row and then its expanded subtree. Y and X are running positions in the content's
// coordinates, passed by reference so that each row starts where the subtree before it ended.
void TvgTreeView::LayoutItem(TvgTreeViewItem* Item, float& Y, float& X, float CW) {
    TvgVisualObject* parent = AsVisual(Item->Parent());
    TvgPoint p = vgPoint(X, Y);
    // A nested item is positioned relative to its parent item, so the running position is
    // converted first. This needs the parent's bounds, which were set just before.
    if (parent && parent != Content()) p = parent->AbsoluteToLocal(Content()->LocalToAbsolute(p));
    const TvgBounds* pad = Item->Padding();
    const float h = FItemHeight != 0 ? FItemHeight : Item->Height();
    // The width shrinks by the indentation, so all rows end at the same right edge: with CW 200
    // and no padding, level 2 starts at 38 and is 162 wide.
    Item->SetBounds(p.X + pad->Left(), p.Y + pad->Top(),
                    CW - pad->Left() - pad->Right() - float(Item->Level()) * IndentStep, h);
    if (Item->FButton) Item->FButton->SetVisible(Item->Count() > 0);
    Y += h + pad->Top() + pad->Bottom();
    if (Item->Count() == 0) return;
    if (Item->IsExpanded()) {
        X += IndentStep;
        for (int i = 0; i < Item->Count(); ++i) {
            TvgTreeViewItem* c = Item->ItemByIndex(i);
            // Undoes HideDescendants, which may have run while the parent was collapsed.
            c->SetVisible(true);
            c->SetOpacity(1);
            LayoutItem(c, Y, X, CW);
        }
        X -= IndentStep;
    } else {
        HideDescendants(Item);
    }
}

// More than a query: it rebuilds the flat list, sorts, lays out the rows and moves the highlight.
// During an update it returns the local rectangle and lays out nothing.
TvgRect TvgTreeView::GetContentBounds() {
    TvgRect r = GetLocalRect();
    UpdateGlobalList();
    TvgVisualObject* layout = ContentLayout();
    if (UpdateCounter() > 0 || !layout) return r;
    TvgRect c = layout->GetLocalRect();
    if (Content()) {
        if (FSorted) {
            Content()->Sort([this](TvgObject* A, TvgObject* B) {
                TvgTreeViewItem* a = AsItem(A);
                TvgTreeViewItem* b = AsItem(B);
                if (!a || !b) return a ? -1 : (b ? 1 : 0);  // other children behind the items
                return OnCompare ? OnCompare(a, b) : vgCompareWideText(a->Text(), b->Text(), false);
            });
            // The order has changed, so the indexes from above no longer hold.
            UpdateGlobalList();
        }
        float y = 0, x = 0;
        const float cw = c.Right - c.Left;
        for (int i = 0; i < Count(); ++i) LayoutItem(ItemByIndex(i), y, x, cw);
        c.Bottom = c.Top + y;
    }
    // An empty tree still reports a height of 1.
    if (c.Bottom - c.Top == 0) c.Bottom = c.Top + 1;
    UpdateSelection();
    return c;
}

// Draws the selection with clones of the style's selection part, one for each run of neighbouring
// selected rows. With rows 1, 2, 3 and 5 selected, the first three are joined into one rectangle
// and row 5 gets a second.
void TvgTreeView::UpdateSelection() {
    if (!FSelection) return;
    TvgVisualObject* target = AsVisual(FSelection->Parent());
    std::vector<TvgRect> rects;
    bool previous = false;
    for (TvgTreeViewItem* it : FGlobalList) {
        if (!it->IsSelected()) {
            previous = false;
            continue;
        }
        // Goes through absolute coordinates, as the rows and the highlight can have different
        // parents.
        TvgPoint p = it->LocalToAbsolute(vgPoint(0, 0));
        if (target) p = target->AbsoluteToLocal(p);
        const TvgRect r = vgRect(p.X, p.Y, p.X + it->Width(), p.Y + it->Height());
        if (previous && !rects.empty())
            rects.back() = vgUnionRect(rects.back(), r);
        else
            rects.push_back(r);
        previous = true;
    }
    // Clones are reused: the pool grows to the largest number of runs so far, and spare ones are
    // only hidden.
    while (FSelections.size() < rects.size()) {
        auto* clone = AsVisual(FSelection->Clone(nullptr));
        if (!clone) return;
        clone->SetStored(false);
        clone->SetParent(FSelection->Parent());
        FSelections.push_back(clone);
    }
    const bool show = !(FHideSelectionUnfocused && !IsFocused());
    for (size_t i = 0; i < FSelections.size(); ++i) {
        TvgVisualObject* h = FSelections[i];
        if (i >= rects.size()) {
            h->SetVisible(false);
            continue;
        }
        h->SetVisible(show);
        const TvgRect& r = rects[i];
        h->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
}

void TvgTreeView::SetSelected(TvgTreeViewItem* Value) {
    if (Value == FSelected) return;
    // With MultiSelect the earlier item keeps its flag; MouseDown clears the others where needed.
    if (!FMultiSelect && FSelected) FSelected->SetIsSelected(false);
    FSelected = Value;
    if (Value && Content()) {
        // The parents are expanded before the position is read, since a row under a collapsed
        // parent has no valid place yet.
        for (TvgObject* p = Value->Parent(); p && p != Content(); p = p->Parent())
            if (TvgTreeViewItem* a = AsItem(p)) a->SetIsExpanded(true);
        TvgVisualObject* layout = ContentLayout();
        if (layout && VScrollBar()) {
            const float y = layout->AbsoluteToLocal(Value->LocalToAbsolute(vgPoint(0, 0))).Y;
            // Scrolls just far enough. With a visible height of 200, a row at y -30 lowers the
            // scroll value by 30, and a row ending at 209 raises it by 9.
            if (y < 0) VScrollBar()->SetValue(VScrollBar()->Value() + y);
            const float bottom = y + Value->Padding()->Top() + Value->Padding()->Bottom() + Value->Height();
            if (bottom > layout->Height()) VScrollBar()->SetValue(VScrollBar()->Value() + bottom - layout->Height());
        }
        Value->SetIsSelected(true);
    }
    // Also fires when the selection is cleared with null.
    if (OnChange) OnChange(this);
}

// The ends may come in either order: indexes 5 and 2 select rows 2 to 5. Every other listed row is
// deselected, while items under collapsed parents are not touched.
void TvgTreeView::SelectRange(TvgTreeViewItem* Item1, TvgTreeViewItem* Item2) {
    if (!Item1 || !Item2) return;
    const int lo = std::min(Item1->GlobalIndex(), Item2->GlobalIndex());
    const int hi = std::max(Item1->GlobalIndex(), Item2->GlobalIndex());
    for (int i = 0; i < int(FGlobalList.size()); ++i) FGlobalList[size_t(i)]->SetIsSelected(i >= lo && i <= hi);
}

void TvgTreeView::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgScrollBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    TvgTreeViewItem* item = ItemByPoint(X, Y);
    if (!item) return;
    if (FMultiSelect) {
        if ((Shift & ssCtrl)) {
            // Ctrl flips the flag alone; FSelected stays and OnChange does not fire.
            item->SetIsSelected(!item->IsSelected());
        } else if ((Shift & ssShift)) {
            // The range must be built before SetSelected, because it starts at the item that was
            // current until now.
            SelectRange(FSelected, item);
            SetSelected(item);
        } else {
            SelectRange(item, item);
            SetSelected(item);
        }
        return;
    }
    // Without MultiSelect, the first press selects a row, and a press on the row already selected
    // starts a drag if AllowDrag is set.
    if (item != FSelected) {
        SetSelected(item);
    } else if (FAllowDrag && Scene()) {
        std::unique_ptr<TvgBitmap> image(MakeScreenshot());
        // The bitmap stays owned here and is freed when this block ends.
        Scene()->BeginVCLDrag(FSelected, image.get());
    }
}

void TvgTreeView::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgScrollBox::KeyDown(Key, KeyChar, Shift);
    if (Count() == 0 || !FSelected || FGlobalList.empty()) return;
    const int at = FSelected->GlobalIndex();
    const int last = int(FGlobalList.size()) - 1;
    switch (Key) {
    case KeyEnd: SetSelected(FGlobalList.back()); break;
    case KeyHome: SetSelected(FGlobalList.front()); break;
    case KeyUp_:
        if (at > 0 && at <= last) SetSelected(FGlobalList[size_t(at - 1)]);
        break;
    case KeyDown_:
        if (at >= 0 && at < last) SetSelected(FGlobalList[size_t(at + 1)]);
        break;
    case KeyPadPlus: FSelected->SetIsExpanded(true); break;
    case KeyPadMinus: FSelected->SetIsExpanded(false); break;
    default: return;
    }
    Key = 0;
}

// The tree registers for the item's release, so Notification can clear FDragItem if the item is
// deleted during a drag.
void TvgTreeView::SetDragItem(TvgTreeViewItem* Value) {
    if (Value == FDragItem) return;
    if (FDragItem) FDragItem->RemoveFreeNotification(this);
    FDragItem = Value;
    if (FDragItem) FDragItem->FreeNotification(this);
}

void TvgTreeView::DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) {
    TvgScrollBox::DragOver(Data, Point, Accept);
    TvgTreeViewItem* item = ItemByPoint(Point.X, Point.Y);
    if (item == FDragItem) {
        Accept = true;
    } else {
        if (FDragItem) FDragItem->DragLeave();
        SetDragItem(item);
        if (item) {
            item->DragEnter(Data, Point);
            Accept = true;
        } else {
            Accept = false;
        }
    }
    if (FDragItem == FSelected) Accept = false;
    // A branch cannot be dropped into itself.
    if (auto* source = dynamic_cast<TvgTreeViewItem*>(Data.Source);
        source && FDragItem && IsAncestorOrSelf(source, FDragItem))
        Accept = false;
}

void TvgTreeView::DragDrop(const TvgDragObject& Data, TvgPoint Point) {
    TvgScrollBox::DragDrop(Data, Point);
    if (FDragItem) FDragItem->DragLeave();
    SetDragItem(nullptr);
    // The target is looked up again from the point, not taken from the hover state just cleared.
    TvgTreeViewItem* dest = ItemByPoint(Point.X, Point.Y);
    auto* source = dynamic_cast<TvgTreeViewItem*>(Data.Source);
    if (!source) return;
    // Into itself or its own branch would cut the branch off the tree.
    if (dest && IsAncestorOrSelf(source, dest)) return;
    bool allow = true;
    // The handler can veto the move; dest is null when the drop hits no item.
    if (OnDragChange) OnDragChange(source, dest, allow);
    if (!allow) return;
    if (dest) {
        if (!dest->IsExpanded()) dest->SetIsExpanded(true);
        source->SetParent(dest);
    } else {
        // AddObject passes items given to the tree on to its content, so the item becomes
        // top-level.
        source->SetParent(this);
    }
    Realign();
}

void TvgTreeView::EnterFocus() {
    TvgScrollBox::EnterFocus();
    // UpdateSelection asks IsFocused, so it runs after the base class has handled the change of
    // focus; KillFocus does the same.
    if (FHideSelectionUnfocused && FSelected) UpdateSelection();
}

void TvgTreeView::KillFocus() {
    TvgScrollBox::KillFocus();
    if (FHideSelectionUnfocused && FSelected) UpdateSelection();
}

void TvgTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TvgScrollBox::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FSelected) FSelected = nullptr;
    if (AComponent == FDragItem) FDragItem = nullptr;
    // A clone can be freed from outside, and its pointer must then leave the pool.
    auto it = std::find(FSelections.begin(), FSelections.end(), AComponent);
    if (it != FSelections.end()) FSelections.erase(it);
}

void TvgTreeView::AddObject(TvgObject* AObject) {
    // Items and selection markers belong in the scrolled content; anything else, or everything
    // before the content exists, goes to the scroll box.
    if (Content() && (AsItem(AObject) || dynamic_cast<TvgSelectionItem*>(AObject))) {
        Content()->AddObject(AObject);
        return;
    }
    TvgScrollBox::AddObject(AObject);
}

void TvgTreeView::ContentAddObject(TvgObject* AObject) {
    TvgScrollBox::ContentAddObject(AObject);
    if (AsItem(AObject) && UpdateCounter() == 0) ItemsChanged();
}

void TvgTreeView::ContentRemoveObject(TvgObject* AObject) {
    TvgScrollBox::ContentRemoveObject(AObject);
    TvgTreeViewItem* item = AsItem(AObject);
    if (!item) return;
    item->SetIsSelected(false);
    if (item == FSelected) FSelected = nullptr;
    if (!IsDestroying() && UpdateCounter() == 0) ItemsChanged();
}

void TvgTreeView::HScrollChange(TPersistent* Sender) {
    TvgScrollBox::HScrollChange(Sender);
    // The highlight is placed from the rows' absolute positions, which scrolling changes.
    UpdateSelection();
}

void TvgTreeView::VScrollChange(TPersistent* Sender) {
    TvgScrollBox::VScrollChange(Sender);
    UpdateSelection();
}

void TvgTreeView::ApplyStyleParts() {
    // The part itself stays hidden and serves as the model for the clones.
    FSelection = AsVisual(FindResource("selection"));
    if (FSelection) FSelection->SetVisible(false);
    TvgScrollBox::ApplyStyleParts();
    UpdateSelection();
}

void TvgTreeView::FreeStyleParts() {
    FSelection = nullptr;
    FSelections.clear();  // the clones go with the old style tree
    TvgScrollBox::FreeStyleParts();
}

// ---------------------------------------------------------------- registration

const std::vector<const TClassInfo*>& vgTreeCalendarGridClasses() {
    static const std::vector<const TClassInfo*> classes = [] {
        std::vector<const TClassInfo*> v = {&TvgTreeView::StaticClassInfo(), &TvgTreeViewItem::StaticClassInfo()};
        v.push_back(&TvgCalendar::StaticClassInfo());
        v.push_back(&TvgCalendarBox::StaticClassInfo());
        v.push_back(&TvgCalendarTextBox::StaticClassInfo());
        v.insert(v.end(), vgGridClasses().begin(), vgGridClasses().end());
        return v;
    }();
    return classes;
}

void vgRegisterTreeCalendarGridClasses() {
    // Groups from other units come first: items rely on the button and check box classes for their
    // style parts.
    vgRegisterScrollControlClasses();
    vgRegisterListControlClasses();
    for (const auto* list : {&vgTextControlClasses(), &vgButtonClasses(), &vgBoxClasses()})
        for (const TClassInfo* c : *list) RegisterClass(*c);
    for (const TClassInfo* c : vgTreeCalendarGridClasses()) RegisterClass(*c);
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    done = true;
    RegisterObjectClasses("Trees", {&TvgTreeView::StaticClassInfo()});
    RegisterObjectClasses("Items", {&TvgTreeViewItem::StaticClassInfo()});
    // The calendars are filed with the extended controls ("Compound", "Boxes", "Text Edits").
    RegisterObjectClasses(
        "Grid", {&TvgGrid::StaticClassInfo(), &TvgStringGrid::StaticClassInfo(), &TvgHeader::StaticClassInfo()});
    RegisterObjectClasses("Grid Columns", {&TvgColumn::StaticClassInfo(), &TvgCheckColumn::StaticClassInfo(),
                                           &TvgProgressColumn::StaticClassInfo(), &TvgPopupColumn::StaticClassInfo(),
                                           &TvgImageColumn::StaticClassInfo()});
    RegisterObjectClasses("Items", {&TvgHeaderItem::StaticClassInfo()});
}
