/*
 * Implements the list boxes and their rows: selection, scrolling, keys and mouse, dragging,
 * layout, and the string list box that makes its rows from strings. Realign first lets the scroll
 * box settle its bars with measured sizes, then places the rows in GetContentBounds. That records
 * where rows start, so painting and the highlight can skip rows out of view. In a single-selection
 * list ItemIndex and the rows' IsSelected call each other to stay in step. Rows scrolled far away
 * may give up their looks, which PaintContent hands to rows coming into view.
 */
#include "vg_lists.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "vg_boxes.h"
#include "vg_canvas.h"
#include "vg_cast.h"
#include "vg_child_window.h"
#include "vg_combos.h"
#include "vg_resources.h"

namespace {

constexpr uint16_t VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40;

// By the flag the object keeps: layouts ask it of every row, several times a pass.
TvgVisualObject* AsVisual(TvgObject* O) { return vgAsVisual(O); }

template <class C>
void AddBool(TClassInfo& c, const char* Name, bool (C::*Get)() const, void (C::*Set)(bool), bool Def) {
    c.AddProperty<C>(
        Name, TPropKind::Boolean, [Get](const C& o) { return (o.*Get)(); },
        [Set](C& o, const TVariant& v) { (o.*Set)(v.ToBool()); }, Def);
}

template <class C>
void AddFloat(TClassInfo& c, const char* Name, float (C::*Get)() const, void (C::*Set)(float), double Def) {
    c.AddProperty<C>(
        Name, TPropKind::Float, [Get](const C& o) { return double((o.*Get)()); },
        [Set](C& o, const TVariant& v) { (o.*Set)(float(v.ToFloat())); }, Def);
}

// The first code point of a UTF-8 text, 0 for an empty one.
char32_t FirstChar(const std::string& S) {
    if (S.empty()) return 0;
    const auto b = static_cast<unsigned char>(S[0]);
    // n is the count of bytes that follow the lead byte. For "é", bytes C3 A9, n is 1, the lead
    // byte gives 3, and 3 shifted left by 6 with 29 hex added gives E9 hex. The bytes are not
    // validated, and a text cut off in the middle of a character yields the bits there are.
    int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i <= n && i < int(S.size()); ++i) c = (c << 6) | (static_cast<unsigned char>(S[i]) & 0x3F);
    return c;
}

char32_t Lower(char32_t C) { return char32_t(std::towlower(wint_t(C))); }

// The list whose layout is placing its items: their moves are the ones it records.
thread_local TvgListBox* gLayingOut = nullptr;

// Whether looks hold nothing that runs or keeps a state of its own (animations, trigger effects):
// such looks are the same whichever row they served and may pass to another row of their style.
bool PlainLooks(TvgObject* O) {
    if (dynamic_cast<IvgAnimation*>(O) || dynamic_cast<IvgTriggerEffect*>(O)) return false;
    for (int i = 0; i < O->ChildrenCount(); ++i)
        if (!PlainLooks(O->GetChild(i))) return false;
    return true;
}

}  // namespace

const TEnumInfo& vgListStyleInfo() {
    static const TEnumInfo info{"TvgListStyle", {"vgListVertical", "vgListHorizontal"}};
    return info;
}

// The first character search shared by lists and combo boxes: the first item, in index order,
// whose text starts with the typed character, ignoring case; -1 when none.
int vgFindItemByFirstChar(const std::vector<TvgObject*>& Items, char32_t KeyChar) {
    // The search starts at the first item every time, so typing the same letter again finds the
    // same item. Items that are not text controls, or have no text, are passed over.
    const char32_t want = Lower(KeyChar);
    for (size_t i = 0; i < Items.size(); ++i) {
        auto* t = dynamic_cast<TvgTextControl*>(Items[i]);
        if (t && !t->Text().empty() && Lower(FirstChar(t->Text())) == want) return int(i);
    }
    return -1;
}

// Whether the row's font fill went onto its text part as its own: a look is made again without it
// unless the style names a foreground the row takes anew, so such looks are not passed on.
static bool OwnTextFill(TvgListBoxItem* Item) {
    // A style with a brush named "foreground" sets the text color anew for each row, so its looks
    // carry nothing over. Otherwise any fill but solid 0xFF000000 counts as the row's own.
    if (dynamic_cast<TvgBrushObject*>(Item->FindResource("foreground"))) return false;
    const TvgBrush& fill = Item->FontFill();
    return fill.Style() != vgBrushSolid || fill.GetSolidColor() != 0xFF000000;
}

// ---------------------------------------------------------------- item

const TClassInfo& TvgListBoxItem::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgListBoxItem;
        TClassInfo c("TvgListBoxItem", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "IsChecked", &C::IsChecked, &C::SetIsChecked, false);
        AddBool<C>(c, "IsSelected", &C::IsSelected, &C::SetIsSelected, false);
        return c;
    }();
    return info;
}

TvgListBoxItem::TvgListBoxItem(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetFirstPosition(vgPoint(5000, 5000));  // far outside any view until the list places it
    SetTextAlign(vgTextAlignNear);
    SetAutoTranslate(true);
    FWidth = FHeight = FLastWidth = FLastHeight = 19;
    SetHitTest(false);  // the list box takes the mouse and calls the item's OnClick
}

// Leaves its list while still an item, so that the list sees an item go (its selection, its index).
TvgListBoxItem::~TvgListBoxItem() {
    if (Parent()) Parent()->RemoveObject(this);
}

// An item moved by anything but its list's layout stands where the list no longer knows it.
void TvgListBoxItem::MatrixChanged(TPersistent* Sender) {
    TvgTextControl::MatrixChanged(Sender);
    TvgObject* content = Parent();
    if (!content || (gLayingOut && content->Parent() == gLayingOut)) return;  // placed by the layout
    auto* list = vgCastTo<TvgListBox>(content->Parent());
    // With the flag off ItemsWithin gives no range, so painting and the highlight go back to
    // looking at all rows until the next layout places them again.
    if (list && list != gLayingOut && list->Content() == content) list->FRowsKnown = false;
}

// The nearest list or combo box above decides. A combo box answers with the list it holds, so a
// row that sits directly in the box still finds a list to talk to.
TvgListBox* TvgListBoxItem::ListBox() const {
    for (TvgObject* p = Parent(); p; p = p->Parent()) {
        if (auto* l = vgCastTo<TvgListBox>(p)) return l;
        if (auto* c = vgCastTo<TvgComboBox>(p)) return c->ListBox();
    }
    return nullptr;
}

TvgComboBox* TvgListBoxItem::ComboBox() const {
    for (TvgObject* p = Parent(); p; p = p->Parent())
        if (auto* c = dynamic_cast<TvgComboBox*>(p)) return c;
    return nullptr;
}

// The combo box is asked first: a row in its inner list lies under both, and that list is not
// stored, so the box counts as the row's parent.
TComponent* TvgListBoxItem::GetParentComponent() const {
    if (TvgComboBox* c = ComboBox()) return c;
    if (TvgListBox* l = ListBox()) return l;
    return TvgTextControl::GetParentComponent();
}

// The flag lives in the row, not in the check box, which comes and goes with the looks;
// ApplyStyleParts gives a new check box the flag again.
void TvgListBoxItem::SetIsChecked(bool Value) {
    if (Value == FIsChecked) return;
    FIsChecked = Value;
    if (FCheck) FCheck->SetIsChecked(Value);
}

// This and SetItemIndex call each other, and it ends because FIsSelected is written before the
// list is told: the call that comes back finds nothing to change. In a single-selection list
// selecting a row moves ItemIndex to it, and deselecting the row at ItemIndex sets the index to
// -1. With MultiSelect the index is left alone and only the highlight is worked out again.
void TvgListBoxItem::SetIsSelected(bool Value) {
    if (Value == FIsSelected) return;
    FIsSelected = Value;
    StartTriggerAnimation(this, "IsSelected");
    ApplyTriggerEffect(this, "IsSelected");
    TvgListBox* list = ListBox();
    if (!list) return;
    if (!list->MultiSelect()) {
        const int index = GetIndex();
        if (Value) {
            list->SetItemIndex(index);
            return;
        }
        if (list->ItemIndex() == index) {
            list->SetItemIndex(-1);
            return;
        }
    }
    list->UpdateSelection();
}

void TvgListBoxItem::UpdateCheckVisibility() {
    if (!FCheck) return;
    TvgListBox* list = ListBox();
    FCheck->SetVisible(list && list->ShowCheckboxes());
}

void TvgListBoxItem::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    if (TvgListBox* list = ListBox()) list->ItemStyled(this);
    FCheck = vgCastTo<TvgCheckBox>(FindResource("check"));
    if (FCheck) {
        FCheck->SetIsChecked(FIsChecked);
        // Connected after the first value is set: otherwise filling the new check box could run
        // CheckChanged, which takes the focus and moves the selection.
        FCheck->OnChange = [this](TPersistent* Sender) { CheckChanged(Sender); };
        UpdateCheckVisibility();
    }
    // Most row looks hold no animation or effect: the walks would copy each child list for nothing.
    if (HasTriggerParts()) {
        StartTriggerAnimation(this, "IsSelected");
        ApplyTriggerEffect(this, "IsSelected");
    }
}

void TvgListBoxItem::FreeStyleParts() {
    if (FCheck) FCheck->OnChange = nullptr;  // the looks may go on serving another row
    FCheck = nullptr;
    TvgTextControl::FreeStyleParts();
}

// A change made in the check box also focuses the list and selects the row, and OnChangeCheck runs
// after both.
void TvgListBoxItem::CheckChanged(TPersistent*) {
    if (!FCheck) return;
    FIsChecked = FCheck->IsChecked();
    TvgListBox* list = ListBox();
    if (!list) return;
    list->SetFocus();
    list->SetItemIndex(GetIndex());
    if (list->OnChangeCheck) list->OnChangeCheck(this);
}

bool TvgListBoxItem::ChildFocused(TvgVisualObject*) {
    TvgListBox* list = ListBox();
    if (!list) return false;
    // Tab walking through a row's controls leaves the selection to the arrows (the list still
    // brings the row into view).
    if (vgFocusMovingByTab()) return false;
    if (list->MultiSelect()) list->ClearSelection();
    list->SetItemIndex(GetIndex());
    return true;
}

void TvgListBoxItem::DragEnd() {
    TvgTextControl::DragEnd();
    DragLeave();
    if (TvgListBox* list = ListBox()) list->ForgetDragItem();
}

void TvgListBoxItem::OpenDesignDropDown() {
    if (!DesignTime()) return;
    TvgComboBox* combo = ComboBox();
    if (combo && !combo->DropDownShown()) combo->DesignClick();
}

void TvgListBoxItem::DesignSelect() {
    TvgTextControl::DesignSelect();
    OpenDesignDropDown();
}

void TvgListBoxItem::DesignInsert() {
    TvgTextControl::DesignInsert();
    OpenDesignDropDown();
}

void TvgListBoxItem::Paint() {
    TvgTextControl::Paint();
    if (!DesignTime()) return;
    TvgCanvas* c = Canvas();
    if (!c) return;
    // The dashed frame layouts show while a form is designed.
    TvgRect r = GetLocalRect();
    vgInflateRect(r, -0.5f, -0.5f);
    // Saved and restored around the frame, so its stroke and dash do not reach what is painted
    // next.
    const uint32_t state = c->SaveCanvas();
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xA0909090);
    c->StrokeThickness = 1;
    c->SetStrokeDash(vgDashDash);
    c->DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity());
    c->RestoreCanvas(state);
}

// ---------------------------------------------------------------- list box

const TClassInfo& TvgListBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgListBox;
        TClassInfo c("TvgListBox", &TvgScrollBox::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "HideSelectionUnfocused", &C::HideSelectionUnfocused, &C::SetHideSelectionUnfocused, true);
        AddBool<C>(c, "ShowCheckboxes", &C::ShowCheckboxes, &C::SetShowCheckboxes, false);
        AddBool<C>(c, "Sorted", &C::Sorted, &C::SetSorted, false);
        AddBool<C>(c, "MultiSelect", &C::MultiSelect, &C::SetMultiSelect, false);
        AddBool<C>(c, "AlternatingRowBackground", &C::AlternatingRowBackground, &C::SetAlternatingRowBackground, false);
        AddBool<C>(c, "AllowDrag", &C::AllowDrag, &C::SetAllowDrag, false);
        c.AddProperty<C>(
            "Columns", TPropKind::Integer, [](const C& o) { return int64_t(o.FColumns); },
            [](C& o, const TVariant& v) { o.SetColumns(int(v.ToInt())); }, int64_t(1));
        AddFloat<C>(c, "ItemWidth", &C::ItemWidth, &C::SetItemWidth, 0.0);
        AddFloat<C>(c, "ItemHeight", &C::ItemHeight, &C::SetItemHeight, 0.0);
        c.AddEnum<C>(
            "ListStyle", vgListStyleInfo(), [](const C& o) { return int64_t(o.FListStyle); },
            [](C& o, const TVariant& v) { o.SetListStyle(TvgListStyle(v.ToInt())); }, int64_t(vgListVertical));
        c.AddProperty<C>(
            "ItemIndex", TPropKind::Integer, [](const C& o) { return int64_t(o.FItemIndex); },
            [](C& o, const TVariant& v) { o.SetItemIndex(int(v.ToInt())); }, int64_t(-1));
        return c;
    }();
    return info;
}

TvgListBox::TvgListBox(TComponent* AOwner)
    : TvgScrollBox(AOwner),
      FOddFill(std::make_unique<TvgBrush>(vgBrushSolid, 0x20000000)) {
    if (Content()) Content()->SetDisableDefaultAlign(true);  // the list places its items itself
    SetCanFocused(true);
    SetAutoCapture(true);
    FWidth = FHeight = FLastWidth = FLastHeight = 100;
}

TvgListBox::~TvgListBox() {
    // Marks the list as going away first: rows removed from here on start no layout, and
    // UpdateSelection and ReleaseFarItems return at once. The highlight clones are only forgotten,
    // as they belong to the style's parts; the spare looks have no other owner and are deleted.
    Destroying();
    FSelections.clear();
    FreeSpareLooks();
}

TvgListBoxItem* TvgListBox::AsItem(TvgObject* O) const { return vgCastTo<TvgListBoxItem>(O); }

int TvgListBox::Count() const { return Content() ? Content()->ChildrenCount() : 0; }

TvgVisualObject* TvgListBox::ItemByIndex(int Idx) const {
    if (Idx < 0 || Idx >= Count()) return nullptr;
    return AsVisual(Content()->GetChild(Idx));
}

TvgListBoxItem* TvgListBox::Selected() const { return AsItem(ItemByIndex(FItemIndex)); }

int TvgListBox::IndexOfItem(TvgObject* O) const { return O ? O->GetIndex() : -1; }

// X and Y are in the list's own coordinates and are turned into absolute ones for PointInObject.
// The rows are tried in order and the first hit wins; where no row lies the result is nullptr.
TvgListBoxItem* TvgListBox::ItemByPoint(float X, float Y) const {
    if (!Content()) return nullptr;
    auto* self = const_cast<TvgListBox*>(this);
    const TvgPoint p = self->LocalToAbsolute(vgPoint(X, Y));
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (TvgListBoxItem* item = AsItem(Content()->GetChild(i)))
            if (item->PointInObject(p.X, p.Y)) return item;
    return nullptr;
}

// The old row is deselected while FItemIndex still points at it, and that call sets the index to
// -1 through SetIsSelected: from row 1 to row 3 the index goes 1, -1, 3, and OnChange runs for
// both steps, first with nullptr. With MultiSelect the old row stays selected. The range is not
// checked; an index without a row selects nothing, and in a single-selection list GetContentBounds
// selects the row once there is one. Inside BeginUpdate OnChange is held back.
void TvgListBox::SetItemIndex(int Value) {
    if (Value == FItemIndex) return;
    if (!FMultiSelect)
        if (TvgListBoxItem* old = Selected()) old->SetIsSelected(false);
    FItemIndex = Value;
    if (TvgVisualObject* item = ItemByIndex(FItemIndex)) ScrollIntoView(item);
    if (FItemIndex >= 0)
        if (TvgListBoxItem* item = Selected()) item->SetIsSelected(true);
    if (UpdateCounter() == 0) {
        UpdateBindingObjects();
        if (OnChange) OnChange(Selected());
    }
    UpdateSelection();
}

void TvgListBox::ScrollIntoView(TvgVisualObject* Item) {
    TvgVisualObject* layout = ContentLayout();
    TvgScrollContent* content = Content();
    if (!layout || !content) return;
    if (TvgScrollBar* v = VScrollBar()) {
        // The content's position goes negative as it scrolls. With the content at -50, a row at
        // 190 and 19 high ends at 159; in a view from 0 to 100 the bar moves on by 59. The padding
        // counts, so the gap around the row comes into view as well.
        const float b = content->Position()->Y() + Item->Position()->Y() + Item->Padding()->Top() +
                        Item->Padding()->Bottom() + Item->Height();
        const float viewBottom = layout->Position()->Y() + layout->Height();
        if (b > viewBottom) v->SetValue(v->Value() + b - viewBottom);
        const float top = content->Position()->Y() + Item->Position()->Y();
        if (top < layout->Position()->Y()) v->SetValue(v->Value() + (top - layout->Position()->Y()));
    }
    if (TvgScrollBar* h = HScrollBar()) {
        const float r = content->Position()->X() + Item->Position()->X() + Item->Padding()->Left() +
                        Item->Padding()->Right() + Item->Width();
        const float viewRight = layout->Position()->X() + layout->Width();
        if (r > viewRight) h->SetValue(h->Value() + r - viewRight);
        const float left = content->Position()->X() + Item->Position()->X();
        if (left < layout->Position()->X()) h->SetValue(h->Value() + (left - layout->Position()->X()));
    }
}

// In a multi-selection list this leaves exactly the rows between the two selected, both included
// and in either order: for rows 5 and 2, rows 0, 1 and 6 onwards are deselected and 2 to 5
// selected. The same row given twice selects just that one, which is how a plain click works. With
// either row missing nothing changes.
void TvgListBox::SelectRange(TvgListBoxItem* Item1, TvgListBoxItem* Item2) {
    if (!Item1 || !Item2) return;
    const int a = std::min(Item1->GetIndex(), Item2->GetIndex());
    const int b = std::max(Item1->GetIndex(), Item2->GetIndex());
    for (int i = 0; i < a; ++i)
        if (TvgListBoxItem* it = AsItem(ItemByIndex(i))) it->SetIsSelected(false);
    for (int i = b + 1; i < Count(); ++i)
        if (TvgListBoxItem* it = AsItem(ItemByIndex(i))) it->SetIsSelected(false);
    for (int i = a; i <= b; ++i)
        if (TvgListBoxItem* it = AsItem(ItemByIndex(i))) it->SetIsSelected(true);
}

void TvgListBox::ClearSelection() {
    for (int i = 0; i < Count(); ++i)
        if (TvgListBoxItem* it = AsItem(ItemByIndex(i))) it->SetIsSelected(false);
}

// With MultiSelect off each row takes the selection from the one before, so only the last stays
// selected.
void TvgListBox::SelectAll() {
    for (int i = 0; i < Count(); ++i)
        if (TvgListBoxItem* it = AsItem(ItemByIndex(i))) it->SetIsSelected(true);
}

void TvgListBox::Exchange(TvgObject* AObject1, TvgObject* AObject2) {
    if (!Content() || !AObject1 || !AObject2) return;
    const int i1 = IndexOfItem(AObject1), i2 = IndexOfItem(AObject2);
    // ItemIndex goes with its row. It is written directly, so OnChange does not run for an
    // exchange.
    if (FItemIndex == i1)
        FItemIndex = i2;
    else if (FItemIndex == i2)
        FItemIndex = i1;
    FRowsKnown = false;
    Content()->Exchange(AObject1, AObject2);
    // On a sorted list this layout sorts again and may put the two back.
    Realign();
}

void TvgListBox::ResetScrollDesign() {
    // The bars report their value back as the remembered scroll position.
    if (VScrollBar()) VScrollBar()->SetValue(0);
    if (HScrollBar()) HScrollBar()->SetValue(0);
}

void TvgListBox::RestoreScrollDesign(TvgPoint Value) {
    if (VScrollBar() && VScrollBar()->Visible()) VScrollBar()->SetValue(Value.Y);
    if (HScrollBar() && HScrollBar()->Visible()) HScrollBar()->SetValue(Value.X);
}

void TvgListBox::Clear() {
    // Inside the update each deletion starts no layout of its own. The loop runs backwards, as
    // deleting a row takes it out of the content; children that are not rows stay.
    BeginUpdate();
    if (TvgScrollContent* content = Content())
        for (int i = content->ChildrenCount() - 1; i >= 0; --i)
            if (TvgListBoxItem* item = AsItem(content->GetChild(i))) delete item;
    ResetScrollDesign();
    EndUpdate();
}

// ---- settings

void TvgListBox::SetColumns(int Value) {
    // At least 1: the layout divides the width by the columns and steps through the items by them.
    // With ItemWidth set, or ItemHeight in a horizontal list, the next layout works the number out
    // anew.
    Value = std::max(Value, 1);
    if (Value == FColumns) return;
    FColumns = Value;
    Realign();
}

void TvgListBox::SetItemWidth(float Value) {
    if (Value == FItemWidth) return;
    FItemWidth = Value;
    Realign();
}

void TvgListBox::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    Realign();
}

void TvgListBox::SetListStyle(TvgListStyle Value) {
    if (Value == FListStyle) return;
    FListStyle = Value;
    Realign();
}

void TvgListBox::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Turning it off leaves the rows in the order they have; the earlier order is not kept.
    FSorted = Value;
    Realign();
}

void TvgListBox::SetMultiSelect(bool Value) {
    if (Value == FMultiSelect) return;
    FMultiSelect = Value;
    // The flag is already off here, so a selected row at ItemIndex also sets the index to -1.
    if (!Value) ClearSelection();
}

void TvgListBox::SetShowCheckboxes(bool Value) {
    if (Value == FShowCheckboxes) return;
    FShowCheckboxes = Value;
    if (!Content()) return;
    std::vector<TvgObject*> all;
    for (int i = 0; i < Content()->ChildrenCount(); ++i) Content()->GetChild(i)->AddObjectsToList(all);
    for (TvgObject* o : all)
        if (TvgListBoxItem* item = AsItem(o)) item->UpdateCheckVisibility();
}

void TvgListBox::SetAlternatingRowBackground(bool Value) {
    if (Value == FAlternatingRowBackground) return;
    FAlternatingRowBackground = Value;
    Repaint();
}

void TvgListBox::SetAllowDrag(bool Value) {
    if (Value == FAllowDrag) return;
    FAllowDrag = Value;
    if (Value) SetDragDisableHighlight(true);
}

// ---- data

TVariant TvgListBox::GetData() {
    if (TvgListBoxItem* s = Selected()) return TVariant(s->Text());
    return TVariant(std::string());
}

void TvgListBox::SetData(const TVariant& Value) {
    if (TvgListBoxItem* s = Selected()) s->SetText(Value.ToString());
}

void TvgListBox::AddObject(TvgObject* AObject) {
    // Rows belong in the content, where the layout counts and places them; anything else is left
    // to the scroll box.
    if (Content() && (vgCastTo<TvgListBoxItem>(AObject) || vgCastTo<TvgSelectionItem>(AObject))) {
        Content()->AddObject(AObject);
        return;
    }
    TvgScrollBox::AddObject(AObject);
}

// ---- content changes

void TvgListBox::ContentAddObject(TvgObject* AObject) {
    // Another child makes three notes stale: where the rows stand, their measured extent, and that
    // they are sorted.
    FRowsKnown = false;
    FMeasure.known = false;
    FJustSorted = false;
    TvgScrollBox::ContentAddObject(AObject);
    if (AsItem(AObject) && UpdateCounter() == 0) Realign();
}

// Runs while the row is still in the content, so its index can be read. With the index at 3,
// removing row 1 makes it 2 and the same row stays selected, without OnChange. Removing the
// selected row of a single-selection list sets the index to -1 through SetIsSelected. The list's
// pointers to the row are dropped here, as it may be about to be freed.
void TvgListBox::ContentBeforeRemoveObject(TvgObject* AObject) {
    FRowsKnown = false;
    FMeasure.known = false;
    FJustSorted = false;
    TvgScrollBox::ContentBeforeRemoveObject(AObject);
    TvgListBoxItem* item = AsItem(AObject);
    if (!item) return;
    if (item == FDragItem) FDragItem = nullptr;
    if (item == FFirstSelect) FFirstSelect = nullptr;
    FStyledItems.erase(std::remove(FStyledItems.begin(), FStyledItems.end(), item), FStyledItems.end());
    if (IndexOfItem(item) < FItemIndex) {
        --FItemIndex;
        UpdateSelection();
    }
    item->SetIsSelected(false);
}

void TvgListBox::ContentRemoveObject(TvgObject* AObject) {
    TvgScrollBox::ContentRemoveObject(AObject);
    if (AsItem(AObject) && UpdateCounter() == 0 && !IsDestroying()) Realign();
}

void TvgListBox::HScrollChange(TPersistent* Sender) {
    TvgScrollBox::HScrollChange(Sender);
    UpdateSelection();
    ReleaseFarItems();
}

void TvgListBox::VScrollChange(TPersistent* Sender) {
    TvgScrollBox::VScrollChange(Sender);
    UpdateSelection();
    ReleaseFarItems();
}

void TvgListBox::ItemStyled(TvgListBoxItem* Item) {
    if (!Item->ReleasableLooks()) return;
    if (std::find(FStyledItems.begin(), FStyledItems.end(), Item) == FStyledItems.end()) FStyledItems.push_back(Item);
}

void TvgListBox::ReleaseFarItems() {
    TvgVisualObject* layout = ContentLayout();
    TvgScrollContent* content = Content();
    if (!layout || !content || IsDestroying() || FStyledItems.empty()) return;
    // Two pages either side stay styled: a short scroll back finds them ready.
    const float viewW = layout->Width(), viewH = layout->Height();
    const float left = layout->Position()->X() - content->Position()->X() - 2 * viewW;
    const float top = layout->Position()->Y() - content->Position()->Y() - 2 * viewH;
    // With a view 100 high scrolled to 500, rows between 300 and 800 are kept.
    const TvgRect keep = vgRect(left, top, left + 5 * viewW, top + 5 * viewH);
    TvgVisualObject* focused = Scene() ? Scene()->GetFocused() : nullptr;
    // Collected first and released afterwards, because releasing takes rows out of FStyledItems,
    // which this loop walks.
    std::vector<TvgListBoxItem*> far;
    for (TvgListBoxItem* item : FStyledItems) {
        if (item->Parent() != content || item == FDragItem || !item->ReleasableLooks()) continue;
        const float x = item->Position()->X(), y = item->Position()->Y();
        if (vgRectsIntersect(keep, vgRect(x, y, x + item->Width(), y + item->Height()))) continue;
        bool holdsFocus = false;
        // Climbs from the focused control: a row that contains it keeps its looks, as releasing
        // them could take the focused control away.
        for (TvgObject* o = focused; o && !holdsFocus; o = o->Parent()) holdsFocus = o == item;
        if (!holdsFocus) far.push_back(item);
    }
    // Plain looks wait for the rows coming into view in the next paint (two pages' worth at most):
    // passed on, they save a copy of the style and the freeing of the old one.
    const float rowHeight = FItemHeight > 0 ? FItemHeight : 19.0f;
    // A view 190 high with rows of 19 in one column keeps up to 20 spares; smaller views still
    // keep 16.
    const size_t keepSpare = size_t(std::max(16.0f, 2 * float(std::max(FRowsColumns, 1)) * viewH / rowHeight));
    for (TvgListBoxItem* item : far) {
        FStyledItems.erase(std::remove(FStyledItems.begin(), FStyledItems.end(), item), FStyledItems.end());
        TvgObject* look = item->ResourceLink();
        if (FSpareLooks.size() < keepSpare && look && PlainLooks(look) && !OwnTextFill(item)) {
            // The looks leave the row here and belong to the list until TakeLooks or
            // FreeSpareLooks; the class and the style name say which rows can use them.
            look = item->TakeResourceLink();
            if (look) FSpareLooks.push_back({&item->ClassInfo(), item->Resource(), look});
        } else {
            item->ReleaseResource();
        }
    }
}

void TvgListBox::TakeLooks(TvgListBoxItem* Item) {
    // The newest spare is tried first. A match needs the same row class and the same style name;
    // the entry leaves the list before the row takes the looks over, so they have one owner.
    // Without a match the row makes its looks from the style.
    for (size_t i = FSpareLooks.size(); i-- > 0;) {
        const SpareLook& s = FSpareLooks[i];
        if (s.Class != &Item->ClassInfo() || s.Resource != Item->Resource()) continue;
        TvgObject* look = s.Look;
        FSpareLooks.erase(FSpareLooks.begin() + std::ptrdiff_t(i));
        Item->ApplyResourceFrom(look);
        return;
    }
    Item->ApplyResource();
}

void TvgListBox::FreeSpareLooks() {
    std::vector<SpareLook> spare;
    // Emptied before anything is deleted, so a call back into the list during the deleting finds
    // no half-freed entry.
    spare.swap(FSpareLooks);
    for (SpareLook& s : spare) delete s.Look;
}

// ---- style

void TvgListBox::ApplyStyleParts() {
    TvgScrollBox::ApplyStyleParts();
    if (TvgVisualObject* layout = ContentLayout())
        layout->OnBeforePaint = [this](TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect) {
            PaintAlternatingRows(Sender, Canvas, ARect);
        };
    FSelection = AsVisual(FindResource("selection"));
    if (FSelection) {
        // The part named in the style serves as the pattern only: it stays hidden, and
        // UpdateSelection shows copies of it.
        FSelection->SetVisible(false);
        UpdateSelection();
    }
    // The style may name a brush, which is copied for the odd rows, or a visual object, which is
    // only hidden; with neither, the fill stays as it was.
    if (auto* odd = dynamic_cast<TvgBrushObject*>(FindResource("AlternatingRowBackground")))
        FOddFill->Assign(*odd->Brush());
    else if (TvgVisualObject* v = AsVisual(FindResource("AlternatingRowBackground")))
        v->SetVisible(false);
}

void TvgListBox::FreeStyleParts() {
    FreeSpareLooks();  // a restyle may have changed the rows' style too
    FSelection = nullptr;
    FSelections.clear();  // the clones go with the old style clone
    TvgScrollBox::FreeStyleParts();
}

void TvgListBox::EnterFocus() {
    TvgScrollBox::EnterFocus();
    // With several selected, any of them may be highlighted, not only the one at the index.
    if (FHideSelectionUnfocused && (Selected() || FMultiSelect)) UpdateSelection();
}

void TvgListBox::KillFocus() {
    TvgScrollBox::KillFocus();
    if (FHideSelectionUnfocused && (Selected() || FMultiSelect)) UpdateSelection();
}

// Lays one highlight over each run of selected rows that meet the list's area: in a single column
// with rows 2, 3 and 5 selected there are two, one over 2 and 3 and one over 5. The copies are
// kept from call to call; missing ones are cloned, and those not needed are hidden, not freed.
// Does nothing until a style with a "selection" part is applied.
void TvgListBox::UpdateSelection() {
    if (!FSelection || IsDestroying()) return;
    TvgVisualObject* host = AsVisual(FSelection->Parent());
    if (!host) return;
    std::vector<TvgRect> rects;
    const TvgRect mine = GetUpdateRect();
    bool previousSelected = false;
    // Run on every scroll: over the items that can show when they are known (no other can meet
    // the list's area), else over all with the cached cast.
    TvgScrollContent* content = Content();
    int from = 0, n = content ? content->ChildrenCount() : 0;
    if (content) ItemsInView(from, n);
    for (int i = from; i < n; ++i) {
        TvgListBoxItem* item = vgCastTo<TvgListBoxItem>(content->GetChild(i));
        const bool selected = item && item->IsSelected();
        if (selected && vgRectsIntersect(item->GetUpdateRect(), mine)) {
            // The row's corner goes through absolute coordinates into those of the highlight's
            // parent, where the copies are placed.
            const TvgPoint o = host->AbsoluteToLocal(item->LocalToAbsolute(vgPoint(0, 0)));
            const TvgRect r = vgRect(o.X, o.Y, o.X + item->Width(), o.Y + item->Height());
            if (previousSelected && !rects.empty())
                rects.back() = vgUnionRect(rects.back(), r);
            else
                rects.push_back(r);
        }
        previousSelected = selected;
    }
    while (FSelections.size() < rects.size()) {
        auto* clone = AsVisual(FSelection->Clone(this));
        if (!clone) return;
        // Without its name, so that a search for "selection" does not find a copy instead of the
        // pattern.
        clone->SetResourceName("");
        FSelections.push_back(clone);
        clone->SetParent(host);
        clone->SetStored(false);
    }
    for (size_t i = rects.size(); i < FSelections.size(); ++i) FSelections[i]->SetVisible(false);
    const bool shown = !(FHideSelectionUnfocused && !IsFocused());
    for (size_t i = 0; i < rects.size(); ++i) {
        TvgVisualObject* clone = FSelections[i];
        clone->SetVisible(shown);
        if (shown)
            clone->SetBounds(rects[i].Left, rects[i].Top, rects[i].Right - rects[i].Left,
                             rects[i].Bottom - rects[i].Top);
    }
}

void TvgListBox::PaintAlternatingRows(TPersistent*, TvgCanvas* Canvas, const TvgRect& ARect) {
    TvgVisualObject* layout = ContentLayout();
    if (!layout || !Content() || !FAlternatingRowBackground || !Canvas) return;
    Canvas->Fill().Assign(*FOddFill);
    // Every second row, beginning with the one after the first; with 2 columns these rows start at
    // items 2, 6, 10 and so on. The loop ends at the first index without an item.
    for (int r = 1;; r += 2) {
        TvgVisualObject* first = ItemByIndex(r * FColumns);
        if (!first) break;
        const TvgPoint o = layout->AbsoluteToLocal(first->LocalToAbsolute(vgPoint(0, 0)));
        const TvgRect band = vgRect(o.X, o.Y, o.X + layout->Width(), o.Y + first->Height());
        if (vgRectsIntersect(band, ARect)) Canvas->FillRect(band, 0, 0, 0, AbsoluteOpacity());
    }
}

// ---- layout

int TvgListBox::CompareItems(TvgObject* Item1, TvgObject* Item2) {
    TvgListBoxItem* a = AsItem(Item1);
    TvgListBoxItem* b = AsItem(Item2);
    // Anything that is not a row compares as equal to everything.
    if (!a || !b) return 0;
    if (OnCompare) return OnCompare(a, b);
    return vgCompareWideText(a->Text(), b->Text(), false);
}

void TvgListBox::SortItems() {
    if (!FSorted || !Content()) return;
    Content()->Sort([this](TvgObject* a, TvgObject* b) { return CompareItems(a, b); });
    if (FColumns > 1) FMeasure.known = false;  // rows of several items: their order sets the extent
}

bool TvgListBox::ItemsInView(int& From, int& To) {
    // The margin the content paints its rows with: room for what a row draws around itself.
    TvgVisualObject* layout = ContentLayout();
    return layout && ItemsWithin(std::max(layout->Width(), layout->Height()), From, To);
}

bool TvgListBox::ItemsWithin(float Margin, int& From, int& To) {
    // Turns a stretch of the view, widened by Margin on both sides, into the range of item indexes
    // From up to but not including To. False means the rows' places are not known and every item
    // has to be looked at. FRowsColumns is the column count the rows were placed with; FColumns
    // may have changed since.
    TvgVisualObject* layout = ContentLayout();
    TvgScrollContent* content = Content();
    if (!FRowsKnown || !layout || !content || FRowStarts.size() < 2) return false;
    const bool vertical = FListStyle == vgListVertical;
    const float start = vertical ? layout->Position()->Y() - content->Position()->Y()
                                 : layout->Position()->X() - content->Position()->X();
    const float length = vertical ? layout->Height() : layout->Width();
    const float margin = Margin;
    const float low = start - margin, high = start + length + margin;
    // FRowStarts holds one entry more than there are rows, the end of the last. For ten rows of
    // 20, scrolled to 50 with a view of 40 and no margin: the first row end past 50 is 60, which
    // is row 2, and the first row start at or after 90 is 100, which is row 5, so rows 2 to 4 are
    // taken.
    const auto first = std::upper_bound(FRowStarts.begin() + 1, FRowStarts.end(), low);  // row ends past low
    const auto last = std::lower_bound(FRowStarts.begin(), FRowStarts.end() - 1, high);  // row starts at high
    const int n = content->ChildrenCount();
    From = std::min(n, int(first - (FRowStarts.begin() + 1)) * FRowsColumns);
    To = std::max(From, std::min(n, int(last - FRowStarts.begin()) * FRowsColumns));
    return true;
}

void TvgListBox::PaintContent(TvgCanvas* Canvas, const TvgRect& ARect) {
    TvgScrollBox::PaintContent(Canvas, ARect);
    int from = 0, to = 0;
    if (DesignTime() || !ItemsInView(from, to)) return;
    // The list's own rows coming into view take their looks here, in one batch of copies of their
    // style (the style is checked once, not once a row); they would take them as they are painted.
    int first = 0, last = 0;
    if (ItemsWithin(0, first, last)) {
        std::vector<TvgListBoxItem*> styled;
        {
            std::optional<TvgCloneBatch> batch;
            // Held from the first row on (not an optional: GCC 12 warns its end may read an unset scene).
            QuietScene quiet;
            for (int i = first; i < last; ++i) {
                auto* item = vgCastTo<TvgListBoxItem>(Content()->GetChild(i));
                if (!item || !item->ReleasableLooks() || !item->NeedResource() || !item->Visible()) continue;
                if (!batch) {
                    batch.emplace();
                    quiet.Hold(Scene());
                }
                TakeLooks(item);
                styled.push_back(item);
            }
        }
        FreeSpareLooks();  // what no row took: kept no longer than this pass
        // Called after the block, where the copying is finished and updates are on again, so that
        // rows this pass does not cover can ask for another.
        RepaintUncovered(styled);
    }
    vgLimitNextChildPaint(Content(), from, to);
}

// The rows taking their looks inside a paint would each ask for a pass of their own (every new part
// placed, a second time when it moved), drawn after this one: while this pass covers them, it is
// the one that draws them.
void TvgListBox::QuietScene::Hold(IvgScene* S) {
    // When updates are already off, somebody else will turn them on; the destructor must not do it
    // earlier, so the scene is not held.
    if (scene || !S || S->GetDisableUpdate()) return;
    scene = S;
    scene->SetDisableUpdate(true);
}

TvgListBox::QuietScene::~QuietScene() {
    if (scene) scene->SetDisableUpdate(false);
}

void TvgListBox::RepaintUncovered(const std::vector<TvgListBoxItem*>& Items) {
    IvgScene* scene = Scene();
    TvgVisualObject* layout = ContentLayout();
    if (!scene || !layout) return;
    const TvgRect view = layout->GetUpdateRect();
    for (TvgListBoxItem* item : Items) {
        item->RecalcUpdateRect();  // an area worked out while updates were off leaves out clips and parts
        TvgRect shown;
        if (!vgIntersectRect(shown, item->GetUpdateRect(), view)) continue;  // clipped away
        bool covered = false;
        for (int i = 0, n = scene->GetUpdateRectsCount(); i < n && !covered; ++i) {
            const TvgRect r = scene->GetUpdateRectItem(i);
            // One rectangle has to hold the whole visible part; a row covered only by several
            // together is painted again.
            covered = shown.Left >= r.Left && shown.Top >= r.Top && shown.Right <= r.Right && shown.Bottom <= r.Bottom;
        }
        if (!covered) item->Repaint();
    }
}

// The layout's result without placing anything: the extent the rows will take at the content
// layout's size, from the sizes the layout will give them. Sorts, as the layout does first.
TvgRect TvgListBox::MeasureItems() {
    TvgVisualObject* layout = ContentLayout();
    TvgScrollContent* content = Content();
    TvgRect r = vgRect(0, 0, layout->Width(), layout->Height());
    const float W = layout->Width(), H = layout->Height();
    // The sort has to come before the count is read: a string list whose strings are put in order
    // makes all its rows anew.
    SortItems();
    const int n = content->ChildrenCount();
    auto child = [&](int i) { return AsVisual(content->GetChild(i)); };
    if (FListStyle == vgListVertical) {
        // A fixed width decides the columns: 200 wide with items of 60 gives 3, and a view
        // narrower than one item still gives 1.
        if (FItemWidth != 0) FColumns = std::max(1, int(W / FItemWidth));
        float top = 0;
        if (!MeasuredBefore(n, top)) {
            // The same sums as in GetContentBounds, and a change there belongs here too: when the
            // two differ, Realign runs the scroll box a second time. Five items of 19 in 2 columns
            // make three lines, so 57.
            for (int from = 0; from < n; from += FColumns) {
                const int to = std::min(n, from + FColumns);
                float rowHeight = 0;
                for (int i = from; i < to; ++i)
                    if (TvgVisualObject* c = child(i))
                        rowHeight = std::max(rowHeight, (FItemHeight != 0 ? FItemHeight : c->Height()) +
                                                            c->Padding()->Top() + c->Padding()->Bottom());
                top += rowHeight;
            }
            FMeasure = {true, n, FColumns, FListStyle, FItemWidth, FItemHeight, top};
        }
        if (top > 0) r.Bottom = r.Top + top;
        if (FItemWidth != 0) r.Right = r.Left + float(FColumns) * FItemWidth;
    } else {
        // In a horizontal list FColumns counts the items on top of each other, so it comes from
        // the height.
        if (FItemHeight != 0) FColumns = std::max(1, int((H - Padding()->Top() - Padding()->Bottom()) / FItemHeight));
        if (FItemIndex > n - 1) FItemIndex = n - 1;
        float left = 0;
        if (!MeasuredBefore(n, left)) {
            for (int from = 0; from < n; from += FColumns) {
                const int to = std::min(n, from + FColumns);
                float groupWidth = 0;
                for (int i = from; i < to; ++i)
                    if (TvgVisualObject* c = child(i))
                        groupWidth = std::max(groupWidth, (FItemWidth != 0 ? FItemWidth : c->Width()) +
                                                              c->Padding()->Left() + c->Padding()->Right());
                left += groupWidth;
            }
            FMeasure = {true, n, FColumns, FListStyle, FItemWidth, FItemHeight, left};
        }
        if (left > 0) r.Right = r.Left + left;
        if (FItemHeight != 0) r.Bottom = r.Top + float(FColumns) * FItemHeight;
    }
    return r;
}

// The extent summed by the last measure of this pass, when it summed the same rows the same way.
// The box measures again after a bar took its room: the rows' extent along the list is the same.
bool TvgListBox::MeasuredBefore(int Count, float& Extent) const {
    // Compares everything the sum depends on except the rows' own sizes and padding; those are
    // covered by the note being dropped at the start and end of each pass and whenever a row comes
    // or goes.
    const MeasureMemo& m = FMeasure;
    if (!m.known || m.count != Count || m.columns != FColumns || m.style != FListStyle || m.itemWidth != FItemWidth ||
        m.itemHeight != FItemHeight)
        return false;
    Extent = m.extent;
    return true;
}

// While the scroll box settles its bars a layout may run twice (the bar that appears narrows the
// rows): those runs only measure, and the rows are placed once, after it has settled.
void TvgListBox::Realign() {
    if (FPlacing) {
        // What rows ask while they are placed waits, as it does while the box settles its bars.
        if (!IsDestroying()) TvgControl::Realign();
        return;
    }
    // A call from inside the measuring goes straight to the scroll box, so that it does not start
    // a second set of passes.
    if (FMeasureOnly) {
        TvgScrollBox::Realign();
        return;
    }
    // First pass: the scroll box lays out with GetContentBounds only measuring, which sets
    // FPlaceDue and leaves the size in FMeasured. Second pass: GetContentBounds runs once more and
    // places the rows. Only when its size differs from the measured one does the scroll box run
    // again, that time placing as it goes.
    FMeasureOnly = true;
    FPlaceDue = false;
    FMeasure.known = false;
    {
        struct Restore {
            TvgListBox& list;
            ~Restore() {
                list.FMeasureOnly = false;
                list.FMeasure.known = false;  // kept for one pass only: rows may change after it
            }
        } restore{*this};
        TvgScrollBox::Realign();
    }
    // Nothing was measured, as during BeginUpdate or without a content layout, so there is nothing
    // to place.
    if (!FPlaceDue || IsDestroying()) return;
    FPlaceDue = false;
    const TvgRect measured = FMeasured;
    FJustSorted = true;  // the measure sorted, and nothing moved the rows since
    TvgRect placed;
    {
        struct Restore {
            bool& flag;
            ~Restore() { flag = false; }
        } restore{FPlacing};
        FPlacing = true;
        placed = GetContentBounds();
    }
    // A child that does not take the size the measure gave it: settle the bars the long way.
    if (vgRectWidth(placed) != vgRectWidth(measured) || vgRectHeight(placed) != vgRectHeight(measured))
        TvgScrollBox::Realign();
}

TvgRect TvgListBox::GetContentBounds() {
    TvgVisualObject* layout = ContentLayout();
    // No rows are touched during an update or before the content exists; the list's own area
    // stands in as the size.
    if (UpdateCounter() > 0 || !layout || !Content()) return GetLocalRect();
    if (FMeasureOnly) {
        FPlaceDue = true;
        FMeasured = MeasureItems();
        return FMeasured;
    }
    FRowsKnown = false;
    TvgRect r = vgRect(0, 0, layout->Width(), layout->Height());
    const float W = layout->Width(), H = layout->Height();
    if (!FJustSorted) SortItems();
    FJustSorted = false;
    // An ItemIndex set before its row existed takes effect here, once the row is there.
    if (!FMultiSelect)
        if (TvgListBoxItem* s = Selected()) s->SetIsSelected(true);
    TvgScrollContent* content = Content();
    const int n = content->ChildrenCount();
    auto child = [&](int i) { return AsVisual(content->GetChild(i)); };
    // Each group of rows is checked, sized and placed in one go: a long list is walked once, not
    // once for each step.
    bool allItems = true;
    // TvgListBoxItem reports in MatrixChanged that it was moved from outside. With a child of
    // another kind the recorded places could go stale unnoticed, so FRowsKnown then stays off.
    auto check = [&](int from, int to) {
        for (int i = from; i < to && allItems; ++i)
            allItems = vgCastTo<TvgListBoxItem>(content->GetChild(i)) != nullptr;
    };
    FRowStarts.clear();
    {
        struct LayingOut {
            // The former value is put back, as a list may lie inside a row of another list that is
            // being laid out.
            TvgListBox* was = gLayingOut;
            explicit LayingOut(TvgListBox* l) { gLayingOut = l; }
            ~LayingOut() { gLayingOut = was; }
        } layingOut(this);
        // The rows are placed without each asking to be painted at its old and its new place (two
        // rects a row, for every row of a long list); the list is painted once over them all.
        struct Quiet {
            TvgListBox& list;
            IvgScene* scene;
            explicit Quiet(TvgListBox& l) : list(l), scene(l.Scene()) {
                // Already switched off by somebody else: then neither the switching on nor the
                // repaint is done here.
                if (scene && scene->GetDisableUpdate()) scene = nullptr;
                if (scene) scene->SetDisableUpdate(true);
            }
            ~Quiet() {
                if (!scene) return;
                scene->SetDisableUpdate(false);
                list.Repaint();
            }
        } quiet(*this);
        if (FListStyle == vgListVertical) {
            if (FItemWidth != 0) FColumns = std::max(1, int(W / FItemWidth));
            // Without a fixed width the columns share the view: 200 wide with 4 columns gives 50
            // each.
            const float colWidth = FItemWidth != 0 ? FItemWidth : W / float(FColumns);
            float top = 0;
            for (int row = 0; row * FColumns < n; ++row) {
                FRowStarts.push_back(top);
                const int from = row * FColumns, to = std::min(n, from + FColumns);
                check(from, to);
                if (FItemWidth != 0 || FItemHeight != 0)
                    for (int i = from; i < to; ++i)
                        if (TvgVisualObject* c = child(i)) {
                            // The fixed size is set before the row is measured, since the row's
                            // height is taken from what the item then reports.
                            if (FItemWidth != 0) c->SetWidth(FItemWidth);
                            if (FItemHeight != 0) c->SetHeight(FItemHeight);
                        }
                float rowHeight = 0;
                for (int i = from; i < to; ++i)
                    if (TvgVisualObject* c = child(i))
                        rowHeight = std::max(rowHeight, c->Height() + c->Padding()->Top() + c->Padding()->Bottom());
                for (int i = from; i < to; ++i)
                    if (TvgVisualObject* c = child(i)) {
                        const int col = i - from;
                        // With 2 columns of 100, item 3 falls into row 1, column 1, at x 100 and
                        // below the tallest item of row 0. The padding is taken from inside the
                        // cell, and items lower than their row are stretched to it.
                        c->SetBounds(float(col) * colWidth + c->Padding()->Left(), top + c->Padding()->Top(),
                                     colWidth - c->Padding()->Left() - c->Padding()->Right(),
                                     rowHeight - c->Padding()->Top() - c->Padding()->Bottom());
                    }
                top += rowHeight;
            }
            FRowStarts.push_back(top);
            content->SetHeight(top);
            if (top > 0) r.Bottom = r.Top + top;
            if (FItemWidth != 0) r.Right = r.Left + float(FColumns) * FItemWidth;
        } else {
            if (FItemHeight != 0)
                FColumns = std::max(1, int((H - Padding()->Top() - Padding()->Bottom()) / FItemHeight));
            if (FItemIndex > n - 1) FItemIndex = n - 1;
            // Groups stand side by side and fill from the top: in a list 120 high with 3 to a
            // group, item 4 is the second of group 1, 40 from the top and right of the widest item
            // of group 0.
            const float rowHeight = FItemHeight != 0 ? FItemHeight : H / float(FColumns);
            float left = 0;
            for (int group = 0; group * FColumns < n; ++group) {
                // Here the starts are distances from the left, and ItemsWithin reads them along
                // the same axis.
                FRowStarts.push_back(left);
                const int from = group * FColumns, to = std::min(n, from + FColumns);
                check(from, to);
                if (FItemWidth != 0 || FItemHeight != 0)
                    for (int i = from; i < to; ++i)
                        if (TvgVisualObject* c = child(i)) {
                            if (FItemWidth != 0) c->SetWidth(FItemWidth);
                            if (FItemHeight != 0) c->SetHeight(FItemHeight);
                        }
                float groupWidth = 0;
                for (int i = from; i < to; ++i)
                    if (TvgVisualObject* c = child(i))
                        groupWidth = std::max(groupWidth, c->Width() + c->Padding()->Left() + c->Padding()->Right());
                for (int i = from; i < to; ++i)
                    if (TvgVisualObject* c = child(i)) {
                        const int place = i - from;
                        c->SetBounds(left + c->Padding()->Left(), float(place) * rowHeight + c->Padding()->Top(),
                                     groupWidth - c->Padding()->Left() - c->Padding()->Right(),
                                     rowHeight - c->Padding()->Top() - c->Padding()->Bottom());
                    }
                left += groupWidth;
            }
            FRowStarts.push_back(left);
            if (left > 0) r.Right = r.Left + left;
            if (FItemHeight != 0) r.Bottom = r.Top + float(FColumns) * FItemHeight;
        }
    }
    FRowsColumns = FColumns;
    FRowsKnown = allItems;
    // A long list's scroll then marks stale only the rows placed since the last one.
    vgTrackPlacedChildren(content, n >= 64);
    // Comes after FRowsKnown is set, so that it can keep to the rows in view.
    UpdateSelection();
    return r;
}

// ---- keyboard

void TvgListBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgScrollBox::KeyDown(Key, KeyChar, Shift);
    if (!Content() || Content()->ChildrenCount() == 0) return;
    // A typed character selects the first row that starts with it, and counts as used even when no
    // row does.
    if (KeyChar != 0) {
        std::vector<TvgObject*> items;
        for (int i = 0; i < Count(); ++i) items.push_back(Content()->GetChild(i));
        const int found = vgFindItemByFirstChar(items, KeyChar);
        if (found >= 0) SetItemIndex(found);
        KeyChar = 0;
    }
    const int count = Count();
    switch (Key) {
    case VkHome: SetItemIndex(0); break;
    // Goes to the index one column count before the end: 10 rows in 3 columns give 7, and a single
    // column gives the last row.
    case VkEnd:
        // Fewer items than columns would give a negative index: the first item then.
        SetItemIndex(std::max(0, count - FColumns));
        break;
    case VkLeft:
        if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
        break;
    case VkUp:
        if (FItemIndex > 0) {
            // May pass the start for a moment: from row 1 with 3 columns the index goes to -2 and
            // then to 0.
            SetItemIndex(FItemIndex - FColumns);
            if (FItemIndex < 0) SetItemIndex(0);
        }
        break;
    case VkRight:
        if (FItemIndex < count - 1) SetItemIndex(FItemIndex + 1);
        break;
    case VkDown:
        if (FItemIndex < count - 1) {
            // The other end works the same way: from row 8 of 10 with 3 columns the index goes to
            // 11 and then to 9.
            SetItemIndex(FItemIndex + FColumns);
            if (FItemIndex > count - 1) SetItemIndex(count - 1);
        }
        break;
    default: return;
    }
    // Marked as handled even when the selection was already at the end and did not move.
    Key = 0;
}

void TvgListBox::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgScrollBox::KeyUp(Key, KeyChar, Shift);
}

// ---- mouse

void TvgListBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgScrollBox::MouseDown(Button, Shift, X, Y);
    FTrackPos = vgPoint(X, Y);
    FTrackDelta = vgPoint(0, 0);
    // With mouse tracking a press may be the start of a scroll, so the selection waits for
    // MouseUp.
    if (Button != mbLeft || MouseTracking()) return;
    if (TvgListBoxItem* item = ItemByPoint(X, Y)) {
        if (FMultiSelect) {
            if (Shift & ssCtrl) {
                item->SetIsSelected(!item->IsSelected());
            } else if (Shift & ssShift) {
                // The range starts at the row at ItemIndex, which then moves to the clicked row,
                // so the next Shift click starts from there.
                SelectRange(Selected(), item);
                SetItemIndex(item->GetIndex());
            } else {
                SelectRange(item, item);
                SetItemIndex(item->GetIndex());
            }
            // The fixed end of the range that MouseMove extends while the button is held.
            FFirstSelect = item;
        } else {
            // The first press selects a row; a drag starts only with a press on the row already
            // selected. The screenshot is freed after BeginVCLDrag returns.
            if (item != Selected()) {
                SetItemIndex(item->GetIndex());
            } else if (FAllowDrag && Scene()) {
                std::unique_ptr<TvgBitmap> shot(MakeScreenshot());
                Scene()->BeginVCLDrag(Selected(), shot.get());
            }
            FFirstSelect = item;
        }
        if (item->OnClick) item->OnClick(item);
    }
    FMouseSelecting = true;
}

void TvgListBox::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgScrollBox::MouseMove(Shift, X, Y, Dx, Dy);
    if (IsDown() && MouseTracking()) {
        FTrackDelta = vgPoint(X - FTrackPos.X, Y - FTrackPos.Y);
        FTrackPos = vgPoint(X, Y);
    }
    if (!(Shift & ssLeft) || !FMouseSelecting) return;
    TvgListBoxItem* item = ItemByPoint(X, Y);
    // Nothing happens until the mouse reaches another row; without this, dragging with Ctrl would
    // flip the same row on every move.
    if (!item || item == Selected()) return;
    if (FMultiSelect) {
        if (Shift & ssCtrl)
            item->SetIsSelected(!item->IsSelected());
        else
            SelectRange(FFirstSelect, item);
    }
    SetItemIndex(item->GetIndex());
}

void TvgListBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgScrollBox::MouseUp(Button, Shift, X, Y);
    FFirstSelect = nullptr;
    // With tracking, a tap selects and a drag only scrolls.
    if (MouseTracking() && FTrackDelta.X == 0 && FTrackDelta.Y == 0)
        if (TvgListBoxItem* item = ItemByPoint(X, Y)) SetItemIndex(item->GetIndex());
    FMouseSelecting = false;
}

// ---- dragging items

void TvgListBox::DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) {
    TvgScrollBox::DragOver(Data, Point, Accept);
    TvgListBoxItem* item = ItemByPoint(Point.X, Point.Y);
    if (item && item == FDragItem) {
        Accept = true;
    } else {
        // FDragItem is the row marked as the target: the old one is told to leave before the new
        // one is entered.
        if (FDragItem) FDragItem->DragLeave();
        FDragItem = item;
        if (item) {
            item->DragEnter(Data, Point);
            Accept = true;
        } else {
            Accept = false;
        }
    }
    // The selected row is refused as a target; a drag begun in MouseDown starts from it.
    if (FDragItem && FDragItem == Selected()) Accept = false;
}

void TvgListBox::DragDrop(const TvgDragObject& Data, TvgPoint Point) {
    TvgScrollBox::DragDrop(Data, Point);
    if (FDragItem) {
        FDragItem->DragLeave();
        FDragItem = nullptr;
    }
    TvgListBoxItem* target = ItemByPoint(Point.X, Point.Y);
    if (!target) return;
    auto* source = dynamic_cast<TvgListBoxItem*>(Data.Source);
    bool allow = true;
    // The source is nullptr when the drag comes from something other than a row, and the handler
    // may clear allow to refuse the drop. Otherwise the two rows trade places.
    if (OnDragChange) OnDragChange(source, target, allow);
    if (allow && source) Exchange(source, target);
}

// ---------------------------------------------------------------- variants

const TClassInfo& TvgHorzListBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgHorzListBox;
        TClassInfo c("TvgHorzListBox", &TvgListBox::StaticClassInfo(), TComponent::Factory<C>());
        // Published again for its default, which has to match the horizontal style the constructor
        // sets.
        c.AddEnum<C>(
            "ListStyle", vgListStyleInfo(), [](const C& o) { return int64_t(o.ListStyle()); },
            [](C& o, const TVariant& v) { o.SetListStyle(TvgListStyle(v.ToInt())); }, int64_t(vgListHorizontal));
        return c;
    }();
    return info;
}

TvgHorzListBox::TvgHorzListBox(TComponent* AOwner) : TvgListBox(AOwner) {
    SetResource("listboxstyle");
    SetListStyle(vgListHorizontal);
}

const TClassInfo& TvgHudListBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudListBox", &TvgListBox::StaticClassInfo(), TComponent::Factory<TvgHudListBox>());
    return info;
}

const TClassInfo& TvgHudHorzListBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudHorzListBox", &TvgHorzListBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudHorzListBox>());
    return info;
}

TvgHudHorzListBox::TvgHudHorzListBox(TComponent* AOwner) : TvgHorzListBox(AOwner) { SetResource("hudlistboxstyle"); }

// ---------------------------------------------------------------- string list box

const TClassInfo& TvgStringListBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgStringListBox;
        TClassInfo c("TvgStringListBox", &TvgListBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Items", [](C& o) { return static_cast<TPersistent*>(o.FItems.get()); });
        c.AddObject<C>("Font", [](C& o) { return static_cast<TPersistent*>(o.FFont.get()); });
        c.AddEnum<C>(
            "TextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.FTextAlign); },
            [](C& o, const TVariant& v) { o.SetTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(vgTextAlignCenter));
        c.AddProperty<C>(
            "ItemResource", TPropKind::String, [](const C& o) { return o.FItemResource; },
            [](C& o, const TVariant& v) { o.SetItemResource(v.ToString()); }, "listboxitemstyle");
        c.AddProperty<C>(
            "AutoTranslate", TPropKind::Boolean, [](const C& o) { return o.AutoTranslate(); },
            [](C& o, const TVariant& v) { o.SetAutoTranslate(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgStringListBox::TvgStringListBox(TComponent* AOwner)
    : TvgListBox(AOwner),
      FItems(std::make_unique<TvgWideStringList>()),
      FFont(std::make_unique<TvgFont>()) {
    SetAutoTranslate(true);
    // Any change of the strings throws all rows away and makes them anew; the order has to be
    // checked again too.
    FItems->OnChange = [this](TPersistent*) {
        FCheckedInOrder = false;
        RebuildItems();
    };
    FFont->OnChanged = [this](TPersistent* Sender) { FontChanged(Sender); };
    SetItemHeight(19);
    SetResource("listboxstyle");
}

TvgStringListBox::~TvgStringListBox() {
    Destroying();
    // The strings and the font go away after this body; unhooked, they can no longer call back
    // into a list that is half gone.
    FItems->OnChange = nullptr;
    FFont->OnChanged = nullptr;
}

void TvgStringListBox::SetTextAlign(TvgTextAlign Value) {
    if (Value == FTextAlign) return;
    FTextAlign = Value;
    if (!IsLoading()) RebuildItems();
}

void TvgStringListBox::SetItemResource(const std::string& Value) {
    if (Value == FItemResource) return;
    FItemResource = Value;
    if (!IsLoading()) RebuildItems();
}

void TvgStringListBox::FontChanged(TPersistent*) {
    if (!Content()) return;
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (auto* item = dynamic_cast<TvgListBoxItem*>(Content()->GetChild(i))) item->SetFont(*FFont);
}

void TvgStringListBox::RebuildItems() {
    // Nothing is done inside an update; EndUpdate calls this again when the outermost one ends, so
    // many changes build the rows once.
    if (UpdateCounter() > 0 || IsDestroying() || !FItems) return;
    BeginUpdate();
    // Clear scrolls back to the start and drops the index, so both are remembered here.
    const TvgPoint scroll = ScrollDesign();
    const int index = ItemIndex();
    Clear();
    for (int i = 0; i < FItems->Count(); ++i) {
        auto* item = new TvgListBoxItem(this);
        item->SetAutoTranslate(AutoTranslate());
        // Given before the item has a parent: nothing above it is told of each change.
        item->SetHeight(ItemHeight());
        item->SetStored(false);
        item->SetText(FItems->At(i));
        item->SetFont(*FFont);
        item->SetTextAlign(FTextAlign);
        item->SetReleasableLooks(true);  // made from a string alone: a restyle makes it whole
        item->SetLocked(true);
        item->SetParent(this);
        item->SetResource(FItemResource);  // applied when the item is first painted (the list updates)
    }
    // The new rows start deselected; in a single-selection list the next layout selects the one at
    // the index.
    StoreItemIndex(index);
    // The base class by name: the override below would call RebuildItems again without end.
    TvgListBox::EndUpdate();
    // Comes last, since the bars can take the old position only after the layout gave them their
    // range.
    RestoreScrollDesign(scroll);
}

void TvgStringListBox::EndUpdate() {
    TvgListBox::EndUpdate();
    if (UpdateCounter() == 0) RebuildItems();
}

TVariant TvgStringListBox::GetData() {
    const int i = ItemIndex();
    if (i < 0 || i >= FItems->Count()) return TVariant(std::string());
    return TVariant(FItems->Get(i));
}

void TvgStringListBox::SetData(const TVariant& Value) {
    const int i = ItemIndex();
    // Written to the strings, not to the row: the row is made anew from them.
    if (i >= 0 && i < FItems->Count()) FItems->Put(i, Value.ToString());
}

void TvgStringListBox::SortItems() {
    // The strings are kept in order; a list already in order is left alone so that a layout does
    // not build every item anew.
    const int n = FItems->Count();
    if (FItems->Sorted() || n < 2) return;
    // Every layout asks; the strings are compared again only once they changed.
    if (FCheckedInOrder && FCheckedCase == FItems->CaseSensitive()) return;
    bool ordered = true;
    // Stops at the first pair out of order: with B, A, C the first comparison is enough. After a
    // sort nothing is noted; the next layout compares once more and then records the order.
    for (int i = 1; i < n && ordered; ++i) ordered = FItems->CompareStrings(FItems->At(i - 1), FItems->At(i)) <= 0;
    if (!ordered) {
        FItems->Sort();
        return;
    }
    FCheckedInOrder = true;
    FCheckedCase = FItems->CaseSensitive();
}

const TClassInfo& TvgHudStringListBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudStringListBox", &TvgStringListBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudStringListBox>());
    return info;
}

TvgHudStringListBox::TvgHudStringListBox(TComponent* AOwner) : TvgStringListBox(AOwner) {
    SetResource("hudlistboxstyle");
    SetItemResource("hudlistboxitemstyle");
}
