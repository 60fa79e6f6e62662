#include "vg_combos.h"

#include <algorithm>

#include "vg_canvas.h"
#include "vg_combo.h"
#include "vg_popup_press.h"

namespace {

constexpr uint16_t VkReturn = 13, VkSpace = 32, VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39,
                   VkDown = 40, VkF4 = 115;

TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }

// A heading is passed over.
bool Choosable(TvgListBox* List, int Index) {
    auto* item =
        List && Index >= 0 && Index < List->Count() ? dynamic_cast<TvgListBoxItem*>(List->ItemByIndex(Index)) : nullptr;
    return item && !item->IsHeading() && item->Visible();
}

// The row the arrows, Home and End reach from From: the nearest choosable one that way; From when
// there is none.
int KeyTarget(TvgListBox* List, int From, uint16_t Key) {
    const int count = List ? List->Count() : 0;
    int start = From, step = 1;
    switch (Key) {
    case VkHome: start = -1; break;
    case VkEnd:
        start = count;
        step = -1;
        break;
    case VkLeft:
    case VkUp: step = -1; break;
    case VkRight:
    case VkDown: break;
    default: return From;
    }
    for (int i = start + step; i >= 0 && i < count; i += step)
        if (Choosable(List, i)) return i;
    return From;
}

const TEnumInfo& PlacementInfo() {
    static const TEnumInfo& info = []() -> const TEnumInfo& {
        for (const TPropInfo* p : TvgPopup::StaticClassInfo().Properties())
            if (p->Name == "Placement" && p->Enum) return *p->Enum;
        static const TEnumInfo none{"TvgPlacement", {"vgPlacementBottom"}};
        return none;
    }();
    return info;
}

}  // namespace

// ---------------------------------------------------------------- inner list

const TClassInfo& TvgComboListBox::StaticClassInfo() {
    static const TClassInfo info("TvgComboListBox", &TvgListBox::StaticClassInfo(),
                                 TComponent::Factory<TvgComboListBox>());
    return info;
}

TvgComboListBox::TvgComboListBox(TComponent* AOwner) : TvgListBox(AOwner) {
    SetHideSelectionUnfocused(false);
    SetUseSmallScrollBars(true);
}

float TvgComboListBox::DropDownHeight(int MaxRows) {
    const int n = std::min(MaxRows, Count());
    float rows = 0;
    for (int i = 0; i < n; ++i)
        if (TvgVisualObject* item = ItemByIndex(i))
            rows +=
                (ItemHeight() > 0 ? ItemHeight() : item->Height()) + item->Padding()->Top() + item->Padding()->Bottom();
    if (NeedResource()) ApplyResource();
    float frame = 0;
    TvgVisualObject* view = ContentLayout();
    TvgVisualObject* holder = VisualParent();
    if (view && holder) {
        // Measured with room to spare, so that no part of the frame is squeezed.
        holder->SetHeight(rows + 100);
        Realign();
        frame = std::max(0.0f, (view->GetAbsoluteRect().Top - GetAbsoluteRect().Top) +
                                   (GetAbsoluteRect().Bottom - view->GetAbsoluteRect().Bottom));
    }
    return rows + frame;
}

TvgPopup* TvgComboListBox::OpenDropDown() const {
    auto* d = dynamic_cast<TvgPopup*>(Parent());
    return d && d->IsOpen() ? d : nullptr;
}

void TvgComboListBox::Choose(int Index) {
    if (auto* combo = dynamic_cast<TvgComboBox*>(FComboBox))
        combo->SetItemIndex(Index);
    else if (auto* text = dynamic_cast<TvgComboTextBox*>(FComboBox))
        text->SetItemIndex(Index);
}

bool TvgComboListBox::HasOwner() const {
    return dynamic_cast<TvgComboBox*>(FComboBox) || dynamic_cast<TvgComboTextBox*>(FComboBox);
}

void TvgComboListBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgListBox::MouseDown(Button, Shift, X, Y);
}

void TvgComboListBox::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgListBox::MouseMove(Shift, X, Y, Dx, Dy);
}

void TvgComboListBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgListBox::MouseUp(Button, Shift, X, Y);
    TvgPopup* drop = OpenDropDown();
    if (!drop || !HasOwner()) return;
    if (vgPtInRect(vgPoint(X, Y), GetLocalRect()))
        if (TvgListBoxItem* item = ItemByPoint(X, Y); item && !item->IsHeading()) Choose(item->GetIndex());
    drop->SetIsOpen(false);
}

void TvgComboListBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    TvgScrollBox::MouseWheel(Shift, WheelDelta, Handled);
}

void TvgComboListBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    if (HasOwner() && (Key == VkHome || Key == VkEnd || Key == VkUp || Key == VkDown)) {
        SetItemIndex(KeyTarget(this, ItemIndex(), Key));
        Key = 0;
        return;
    }
    TvgListBox::KeyDown(Key, KeyChar, Shift);
    if (Key != VkReturn) return;
    TvgPopup* drop = OpenDropDown();
    if (!drop || !HasOwner()) return;
    Key = 0;
    // Enter on a heading (only the box's own choice can be one) leaves the list open.
    if (!Choosable(this, ItemIndex())) return;
    Choose(ItemIndex());
    drop->SetIsOpen(false);
    Key = 0;
}

void TvgComboListBox::KillFocus() { TvgListBox::KillFocus(); }

// ---------------------------------------------------------------- combo box

const TClassInfo& TvgComboBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgComboBox;
        TClassInfo c("TvgComboBox", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "DropDownCount", TPropKind::Integer, [](const C& o) { return int64_t(o.FDropDownCount); },
            [](C& o, const TVariant& v) { o.SetDropDownCount(int(v.ToInt())); }, int64_t(8));
        c.AddEnum<C>(
            "Placement", PlacementInfo(), [](const C& o) { return int64_t(o.FPlacement); },
            [](C& o, const TVariant& v) { o.SetPlacement(TvgPlacement(v.ToInt())); }, int64_t(vgPlacementBottom));
        c.AddProperty<C>(
            "ItemIndex", TPropKind::Integer, [](const C& o) { return int64_t(o.ItemIndex()); },
            [](C& o, const TVariant& v) { o.SetItemIndex(int(v.ToInt())); }, int64_t(-1));
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.TvgComboBox::ItemHeight()); },
            [](C& o, const TVariant& v) { o.TvgComboBox::SetItemHeight(float(v.ToFloat())); }, 0.0);
        c.AddProperty<C>(
            "ListBoxResource", TPropKind::String, [](const C& o) { return o.ListBoxResource(); },
            [](C& o, const TVariant& v) { o.SetListBoxResource(v.ToString()); }, "");
        return c;
    }();
    return info;
}

TvgComboBox::TvgComboBox(TComponent* AOwner) : TvgControl(AOwner) {
    SetCanFocused(true);
    FPopup = new TvgPopup(this);
    FPopup->SetPlacementTarget(this);
    FPopup->SetStaysOpen(false);
    FPopup->SetStored(false);
    FPopup->SetLocked(true);
    FPopup->SetDesignHide(true);
    FPopup->SetParent(this);
    FPopup->OnClosePopup = [this](TPersistent* Sender) { DropDownClosed(Sender); };
    FListBox = new TvgComboListBox(this);
    FListBox->SetComboBox(this);
    FListBox->SetStored(false);
    FListBox->SetAlign(vaClient);
    FListBox->SetShowCheckboxes(false);
    FListBox->SetParent(FPopup);
    FWidth = FLastWidth = 100;
    FHeight = FLastHeight = 22;
}

TvgComboBox::~TvgComboBox() {
    Destroying();
    FContentPart = nullptr;
    // An open drop-down closes as the box goes: it must not call back into what is left of it.
    if (FPopup) FPopup->OnClosePopup = nullptr;
    if (FListBox) FListBox->SetComboBox(nullptr);
}

void TvgComboBox::SetItemIndex(int Value) {
    if (!FListBox) return;
    FListBox->SetItemIndex(Value);
    FIndexOnOpen = FListBox->ItemIndex();
    UpdateBindingObjects();
    if (OnChange) OnChange(this);
    if (TvgVisualObject* look = AsVisual(ResourceLink())) look->UpdateEffects();
    Repaint();
}

void TvgComboBox::SetListBoxResource(const std::string& Value) {
    if (FListBox) FListBox->SetResource(Value);
}

bool TvgComboBox::DropDownShown() const { return FPopup && (FPopup->IsOpen() || !FPopup->DesignHide()); }

void TvgComboBox::Clear() {
    if (FListBox) FListBox->Clear();
}

void TvgComboBox::DropDown() {
    if (!FPopup || !FListBox) return;
    if (FPopup->IsOpen()) {
        FPopup->SetIsOpen(false);
        return;
    }
    FPopup->SetPlacement(FPlacement);
    FPopup->SetWidth(Width());
    FPopup->SetHeight(FListBox->DropDownHeight(FDropDownCount));
    FIndexOnOpen = FListBox->ItemIndex();
    FPopup->SetIsOpen(true);
    if (FPopup->IsOpen()) FListBox->SetFocus();
}

// The open list moves its own selection, which is the box's index: a drop-down closed without a
// choice (Esc, a click elsewhere, a release beside the items) puts the index back, as it was.
void TvgComboBox::DropDownClosed(TPersistent*) {
    if (FListBox && FListBox->ItemIndex() != FIndexOnOpen) FListBox->SetItemIndex(FIndexOnOpen);
    // Keys go on to the box the list was opened from.
    if (Scene() && !IsDestroying()) SetFocus();
}

void TvgComboBox::AddObject(TvgObject* AObject) {
    if (FListBox && (dynamic_cast<TvgListBoxItem*>(AObject) || dynamic_cast<TvgSelectionItem*>(AObject))) {
        FListBox->AddObject(AObject);
        return;
    }
    TvgControl::AddObject(AObject);
}

TvgVisualObject* TvgComboBox::DesignClick() {
    if (!DesignTime() || !FPopup) return TvgControl::DesignClick();
    FPopup->SetDesignHide(!FPopup->DesignHide());
    FPopup->SetWidth(Width());
    const float h = ItemHeight() > 0 ? ItemHeight() * float(FDropDownCount) : float(FDropDownCount) * (Height() - 4);
    FPopup->SetHeight(h);
    FPopup->SetPosition(vgPoint(0, Height()));
    FPopup->SetLocked(FPopup->DesignHide());
    return TvgControl::DesignClick();
}

void TvgComboBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    // The press that closed the open list (a press outside the list) must not open it again.
    if (Button == mbLeft && !(FPopup && vgPopupClosedByThisPress(FPopup))) DropDown();
}

void TvgComboBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    TvgControl::MouseWheel(Shift, WheelDelta, Handled);
    if (WheelDelta < 0) {
        if (ItemIndex() < Count() - 1) SetItemIndex(ItemIndex() + 1);
    } else if (ItemIndex() > 0) {
        SetItemIndex(ItemIndex() - 1);
    }
    Handled = true;
}

// A closed box moves through its rows with the arrows, Home and End (headings passed over) and
// opens with Space, Alt+Down, Alt+Up or F4, as desktop drop-downs do.
void TvgComboBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgControl::KeyDown(Key, KeyChar, Shift);
    if (Count() == 0) return;
    if (KeyChar == U' ') {
        KeyChar = 0;
        return;
    }
    if (KeyChar != 0) {
        std::vector<TvgObject*> items;
        for (int i = 0; i < Count(); ++i) items.push_back(Choosable(FListBox, i) ? FListBox->ItemByIndex(i) : nullptr);
        const int found = vgFindItemByFirstChar(items, KeyChar);
        if (found >= 0) SetItemIndex(found);
        KeyChar = 0;
    }
    if (Key == VkSpace || Key == VkF4 || ((Key == VkDown || Key == VkUp) && (Shift & ssAlt))) {
        if (!DropDownShown()) DropDown();
    } else if (Key == VkHome || Key == VkEnd || Key == VkLeft || Key == VkUp || Key == VkRight || Key == VkDown) {
        // Home and End set the index even where it is (a change is told); an arrow at an end does not.
        const int from = ItemIndex();
        int to = KeyTarget(FListBox, from, Key);
        if (to != from || Key == VkHome || Key == VkEnd) SetItemIndex(to);
        // A row the owner refuses (its change puts the old one back) is passed over as a heading is.
        const uint16_t onward = Key == VkHome ? VkDown : Key == VkEnd ? VkUp : Key;
        for (int tries = Count(); tries > 0 && ItemIndex() != to && ItemIndex() == from; --tries) {
            const int next = KeyTarget(FListBox, to, onward);
            if (next == to) break;
            to = next;
            if (to != from) SetItemIndex(to);
        }
    } else {
        return;
    }
    Key = 0;
}

void TvgComboBox::Realign() {
    TvgControl::Realign();
    if (FRealigning || !FPopup) return;
    FRealigning = true;
    FPopup->SetWidth(Width());
    FRealigning = false;
}

void TvgComboBox::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    TvgControl::GetChildren(Proc, Root);
    if (!FListBox || !FListBox->Content()) return;
    TvgScrollContent* content = FListBox->Content();
    for (int i = 0; i < content->ChildrenCount(); ++i)
        if (TvgObject* c = content->GetChild(i); c->Stored()) Proc(c);
}

void TvgComboBox::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    FContentPart = dynamic_cast<TvgContent*>(FindResource("Content"));
    if (!FContentPart) return;
    FContentPart->OnPaint = [this](TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect) {
        DoContentPaint(Sender, Canvas, ARect);
    };
    if (TvgListBoxItem* s = FListBox ? FListBox->Selected() : nullptr) s->SetWidth(FContentPart->Width());
}

void TvgComboBox::FreeStyleParts() {
    FContentPart = nullptr;
    TvgControl::FreeStyleParts();
}

void TvgComboBox::DoContentPaint(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect) {
    TvgListBoxItem* item = FListBox ? FListBox->Selected() : nullptr;
    if (!item || !Canvas) return;
    // Parts made now were placed for the row's size, which need not be the face's.
    const bool newLooks = item->NeedResource();
    if (newLooks) item->ApplyResource();
    IvgScene* scene = item->Scene();
    if (Scene() && scene != Scene()) item->SetScene(Scene());
    // The row keeps the height its parts were laid out for and sits in the middle of the face:
    // stretched to a taller face without a new layout, its text would hang at the top.
    const float h = item->Height();
    TvgRect r = ARect;
    const float partHeight = ARect.Bottom - ARect.Top;
    if (h > 0 && h < partHeight) {
        r.Top = ARect.Top + (partHeight - h) / 2;
        r.Bottom = r.Top + h;
    }
    const float faceWidth = r.Right - r.Left, faceHeight = r.Bottom - r.Top;
    // Laid out in a wider list, a text that wraps or is centred would run under the arrow: the row's
    // parts are laid out across the face. No repaint comes of it, and the list is not told: with the
    // list closed the row keeps the face's width (the list sets its own when it opens); with the list
    // open the row goes back to the list's layout after the paint.
    IvgScene* painted = item->Scene();
    const bool updatesWereOff = painted && painted->GetDisableUpdate();
    if (painted) painted->SetDisableUpdate(true);
    bool laidOut = false;
    if (!DropDownShown() && item->Width() != faceWidth) {
        item->SetSizeWithoutChange(faceWidth, h);
        item->Realign();
        laidOut = true;
    }
    const float w = item->Width();
    const bool relayout = w != faceWidth || h != faceHeight;
    if (relayout) {
        item->SetSizeWithoutChange(faceWidth, faceHeight);
        item->Realign();
    } else if (newLooks && !laidOut) {
        item->Realign();
    }
    // Painted as if it hung in the content part: it takes the box's opacity from there. A text
    // longer than the face (a port's whole path) stops at its edge, never over the arrow or past it.
    const uint32_t clip = Canvas->SaveCanvas();
    Canvas->IntersectClipRect(ARect);
    item->PaintTo(Canvas, r, dynamic_cast<TvgObject*>(Sender));
    Canvas->RestoreCanvas(clip);
    if (relayout) {
        item->SetSizeWithoutChange(w, h);
        item->Realign();
    }
    if (painted) painted->SetDisableUpdate(updatesWereOff);
    if (item->Scene() != scene) item->SetScene(scene);
}

// ---------------------------------------------------------------- variants

const TClassInfo& TvgHudComboBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudComboBox", &TvgComboBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudComboBox>());
    return info;
}

TvgHudComboBox::TvgHudComboBox(TComponent* AOwner) : TvgComboBox(AOwner) {
    ListBox()->SetResource("hudcombolistboxstyle");
}

const TClassInfo& TvgStringComboBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgStringComboBox;
        TClassInfo c("TvgStringComboBox", &TvgComboBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.FItemHeight); },
            [](C& o, const TVariant& v) { o.SetItemHeight(float(v.ToFloat())); }, 19.0);
        c.AddObject<C>("Items", [](C& o) { return static_cast<TPersistent*>(o.FItems.get()); });
        c.AddObject<C>("Font", [](C& o) { return static_cast<TPersistent*>(o.FFont.get()); });
        c.AddEnum<C>(
            "TextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.FTextAlign); },
            [](C& o, const TVariant& v) { o.SetTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(vgTextAlignCenter));
        c.AddProperty<C>(
            "ItemResource", TPropKind::String, [](const C& o) { return o.FItemResource; },
            [](C& o, const TVariant& v) { o.SetItemResource(v.ToString()); }, "comboitemstyle");
        c.AddProperty<C>(
            "AutoTranslate", TPropKind::Boolean, [](const C& o) { return o.AutoTranslate(); },
            [](C& o, const TVariant& v) { o.SetAutoTranslate(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgStringComboBox::TvgStringComboBox(TComponent* AOwner)
    : TvgComboBox(AOwner),
      FItems(std::make_unique<TvgWideStringList>()),
      FFont(std::make_unique<TvgFont>()) {
    FFont->OnChanged = [this](TPersistent*) { RebuildItems(); };
    SetAutoTranslate(true);
    FItems->OnChange = [this](TPersistent*) { RebuildItems(); };
    SetResource("comboboxstyle");
}

TvgStringComboBox::~TvgStringComboBox() {
    Destroying();
    FItems->OnChange = nullptr;
    FFont->OnChanged = nullptr;
}

void TvgStringComboBox::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    RebuildItems();
}

void TvgStringComboBox::SetTextAlign(TvgTextAlign Value) {
    if (Value == FTextAlign) return;
    FTextAlign = Value;
    if (!IsLoading()) RebuildItems();
}

void TvgStringComboBox::SetItemResource(const std::string& Value) {
    if (Value == FItemResource) return;
    FItemResource = Value;
    if (!IsLoading()) RebuildItems();
}

void TvgStringComboBox::RebuildItems() {
    if (IsDestroying() || !FItems || !ListBox()) return;
    BeginUpdate();
    const int index = ListBox()->ItemIndex();
    ListBox()->StoreItemIndex(-1);
    ListBox()->Clear();
    for (int i = 0; i < FItems->Count(); ++i) {
        auto* item = new TvgListBoxItem(this);
        item->SetAutoTranslate(AutoTranslate());
        item->SetParent(this);  // routed into the inner list
        item->SetHeight(FItemHeight);
        item->SetStored(false);
        item->SetLocked(true);
        item->SetFont(*FFont);
        item->SetResource(FItemResource);  // applied when the item is first painted
        item->SetText(FItems->Get(i));
        item->SetTextAlign(FTextAlign);
    }
    EndUpdate();
    ListBox()->StoreItemIndex(std::min(index, ListBox()->Count() - 1));
}

TVariant TvgStringComboBox::GetData() {
    const int i = ItemIndex();
    if (i < 0 || i >= FItems->Count()) return TVariant(std::string());
    return TVariant(FItems->Get(i));
}

void TvgStringComboBox::SetData(const TVariant& Value) {
    const int i = ItemIndex();
    if (i >= 0 && i < FItems->Count()) FItems->Put(i, Value.ToString());
}

const TClassInfo& TvgHudStringComboBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudStringComboBox", &TvgStringComboBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudStringComboBox>());
    return info;
}

TvgHudStringComboBox::TvgHudStringComboBox(TComponent* AOwner) : TvgStringComboBox(AOwner) {
    SetResource("hudcomboboxstyle");
    ListBox()->SetResource("hudcombolistboxstyle");
    SetItemResource("hudlistboxitemstyle");
}
