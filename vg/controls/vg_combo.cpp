/*
 * Two text boxes with a drop-down are implemented here, one over a list of strings and one over a
 * track bar. The inner control holds the real state (selected index or value), and the text is
 * written from it. Opening goes either to a program-wide procedure, called with true to show and
 * false to hide, or to a popup when no procedure is set. FDroppedDown records that a drop-down is
 * open on both routes, and PopupClosed must run at the end of each opening to clear it.
 */
#include "vg_combo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "NumberLocale.h"
#include "TextCase.h"
#include "vg_combos.h"
#include "vg_itempopup.h"
#include "vg_popup_press.h"
#include "vg_registry.h"
#include "vg_scene.h"
#include "vg_textchars.h"
#include "vg_textforms.h"
#include "vg_track.h"

namespace {

// A local static is built on first use, so the procedure can be set during start-up whatever order
// the files are initialised in. While it is empty, the boxes use their own popups.
TvgDropDownProc& DropDownProc() {
    static TvgDropDownProc proc;
    return proc;
}

// The user's general float format: the shortest of %g, with the user's separator.
std::string UserGeneralFloat(float V) {
    char buf[64];
    // %g keeps six significant digits and drops trailing zeros: 0.1f gives "0.1" although its
    // double value is slightly larger, and 1234567 gives "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", double(V));
    std::string s = buf;
    const std::string sep = UserDecimalSeparator();
    // With "," as the separator, "2.5" becomes "2,5"; whole numbers have no point and pass
    // unchanged.
    if (auto p = s.find('.'); p != std::string::npos) s.replace(p, 1, sep);
    return s;
}

}  // namespace

// Passing an empty function goes back to the boxes' own popups.
void vgSetDropDownProc(TvgDropDownProc Proc) { DropDownProc() = std::move(Proc); }

// For the owner of the drop-down procedure, to report that its window has closed. Without the
// report FDroppedDown stays true, and the next DropDown closes instead of opening. A null box or
// one of another type is ignored.
void vgDropDownClosed(TvgCustomTextBox* Box) {
    if (auto* c = dynamic_cast<TvgComboTextBox*>(Box))
        c->PopupClosed();
    else if (auto* t = dynamic_cast<TvgComboTrackBar*>(Box))
        t->PopupClosed();
}

// ---------------------------------------------------------------- class information

const TClassInfo& TvgComboTextBox::StaticClassInfo() {
    // The lambda runs once, on the first call. Properties are written through the public setters,
    // so a loaded value has the same effects as an assigned one: a valid ItemIndex also sets the
    // text and runs OnChange.
    static const TClassInfo info = [] {
        using C = TvgComboTextBox;
        TClassInfo c("TvgComboTextBox", &TvgCustomTextBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "DropDownCount", TPropKind::Integer, [](const C& o) { return int64_t(o.FDropDownCount); },
            [](C& o, const TVariant& v) { o.SetDropDownCount(int(v.ToInt())); }, int64_t(8));
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.FItemHeight); },
            [](C& o, const TVariant& v) { o.SetItemHeight(float(v.ToFloat())); }, 19.0);
        c.AddProperty<C>(
            "ItemIndex", TPropKind::Integer, [](const C& o) { return int64_t(o.ItemIndex()); },
            [](C& o, const TVariant& v) { o.SetItemIndex(int(v.ToInt())); }, int64_t(-1));
        c.AddObject<C>("Items", [](C& o) -> TPersistent* { return o.FItems.get(); });
        c.AddProperty<C>(
            "ListBoxResource", TPropKind::String, [](const C& o) { return o.ListBoxResource(); },
            [](C& o, const TVariant& v) { o.SetListBoxResource(v.ToString()); }, std::string("combolistboxstyle"));
        c.AddProperty<C>(
            "Text", TPropKind::String, [](const C& o) { return o.Text(); },
            [](C& o, const TVariant& v) { o.SetText(v.ToString()); }, "");
        return c;
    }();
    return info;
}

// Min, Max, Value and Frequency have no fields in the box; their accessors go through to the inner
// track bar.
const TClassInfo& TvgComboTrackBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgComboTrackBar;
        TClassInfo c("TvgComboTrackBar", &TvgCustomTextBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Min", TPropKind::Float, [](const C& o) { return double(o.Min()); },
            [](C& o, const TVariant& v) { o.SetMin(float(v.ToFloat())); }, 0.0);
        c.AddProperty<C>(
            "Max", TPropKind::Float, [](const C& o) { return double(o.Max()); },
            [](C& o, const TVariant& v) { o.SetMax(float(v.ToFloat())); }, 100.0);
        c.AddProperty<C>(
            "Value", TPropKind::Float, [](const C& o) { return double(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(float(v.ToFloat())); }, 0.0);
        c.AddProperty<C>(
            "Frequency", TPropKind::Float, [](const C& o) { return double(o.Frequency()); },
            [](C& o, const TVariant& v) { o.SetFrequency(float(v.ToFloat())); }, 0.0);
        c.AddProperty<C>(
            "Text", TPropKind::String, [](const C& o) { return o.Text(); },
            [](C& o, const TVariant& v) { o.SetText(v.ToString()); }, "0");
        return c;
    }();
    return info;
}

const TClassInfo& TvgHudComboTextBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudComboTextBox", &TvgComboTextBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudComboTextBox>());
    return info;
}

const TClassInfo& TvgHudComboTrackBar::StaticClassInfo() {
    static const TClassInfo info("TvgHudComboTrackBar", &TvgComboTrackBar::StaticClassInfo(),
                                 TComponent::Factory<TvgHudComboTrackBar>());
    return info;
}

const std::vector<const TClassInfo*>& vgComboClasses() {
    static const std::vector<const TClassInfo*> classes = {
        &TvgComboTextBox::StaticClassInfo(), &TvgComboTrackBar::StaticClassInfo(),
        &TvgHudComboTextBox::StaticClassInfo(), &TvgHudComboTrackBar::StaticClassInfo()};
    return classes;
}

void vgRegisterComboClasses() {
    // The text box classes are registered too, since both combo boxes descend from one of them;
    // callers need only this function.
    vgRegisterTextBoxClasses();
    for (const TClassInfo* c : vgComboClasses()) RegisterClass(*c);
}

// ---------------------------------------------------------------- combo text box

TvgComboTextBox::TvgComboTextBox(TComponent* AOwner)
    : TvgCustomTextBox(AOwner),
      FItems(std::make_unique<TvgWideStringList>()) {
    SetCursor(0);
    // The popup and the list are created with the box as owner, so the destructor only disconnects
    // them and does not delete them.
    FPopup = new TvgPopup(this);
    FPopup->SetPlacementTarget(this);
    FPopup->SetStaysOpen(false);
    FPopup->SetStored(false);
    FPopup->SetLocked(true);
    FPopup->SetDesignHide(true);
    FPopup->SetParent(this);
    // The popup can close without DropDown being called; this is how the box learns of it.
    FPopup->OnClosePopup = [this](TPersistent*) { PopupClosed(); };
    FListBox = new TvgComboListBox(this);
    FListBox->SetComboBox(this);
    FListBox->SetStored(false);
    FListBox->SetAlign(vaClient);
    FListBox->SetShowCheckboxes(false);
    FListBox->SetItemHeight(FItemHeight);
    FListBox->SetResource("combolistboxstyle");
    FListBox->SetParent(FPopup);
    // Any change to the strings rebuilds all rows. The handler is attached last, when the list it
    // fills already exists.
    FItems->OnChange = [this](TPersistent*) { RebuildList(); };
}

TvgComboTextBox::~TvgComboTextBox() {
    // The flag comes first: closing below may call back into PopupClosed, which must then leave
    // selection and focus alone.
    FDestroying = true;
    FItems->OnChange = nullptr;
    if (FPopup) FPopup->OnClosePopup = nullptr;
    if (FListBox) FListBox->SetComboBox(nullptr);
    // An outside window may still be showing FListBox, so it is told to let go before the list is
    // destroyed.
    if (FDroppedDown && DropDownProc()) DropDownProc()({this, FListBox, FPlacement, FPopupWidth, FPopupHeight}, false);
}

int TvgComboTextBox::ItemIndex() const { return FListBox ? FListBox->ItemIndex() : -1; }

int TvgComboTextBox::Count() const { return FListBox ? FListBox->Count() : 0; }

std::string TvgComboTextBox::ListBoxResource() const { return FListBox ? FListBox->Resource() : std::string(); }

void TvgComboTextBox::SetListBoxResource(const std::string& Value) {
    if (FListBox) FListBox->SetResource(Value);
}

void TvgComboTextBox::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    // Stored here as well as in the list, because RebuildList gives this height to the rows it
    // creates later.
    FItemHeight = Value;
    if (FListBox) FListBox->SetItemHeight(Value);
}

// Replaces all rows with one per string. It does not touch the box's text or call OnChange itself.
void TvgComboTextBox::RebuildList() {
    if (FDestroying || !FListBox) return;
    BeginUpdate();
    // Read before the rows go. With 4 selected and three strings left, min(4, 2) selects 2; with
    // no strings left it gives -1, and an earlier -1 stays -1.
    const int kept = FListBox->ItemIndex();
    FListBox->StoreItemIndex(-1);
    FListBox->Clear();
    for (int i = 0; i < FItems->Count(); ++i) {
        auto* item = new TvgListBoxItem(this);
        item->SetAutoTranslate(AutoTranslate());
        item->SetHeight(FItemHeight);
        // Rows are derived from FItems, which is the property that gets stored, so they are marked
        // as not stored.
        item->SetStored(false);
        item->SetLocked(true);
        item->SetText(FItems->Get(i));
        item->SetParent(FListBox);
    }
    EndUpdate();
    // The selected index survives while the new list still reaches it, else the last row.
    FListBox->StoreItemIndex(std::min(kept, FItems->Count() - 1));
    FListBox->UpdateSelection();
}

// The way to make a choice that lasts: it moves the list, copies the text and reports the change.
// An unchanged index is not filtered out, so selecting the same row again runs OnChange again.
void TvgComboTextBox::SetItemIndex(int Value) {
    if (!FListBox) return;
    FListBox->SetItemIndex(Value);
    // Read back rather than trusting Value, since the list has the final say on its index.
    const int index = FListBox->ItemIndex();
    // Makes the new index the one PopupClosed returns to; without this, closing the list would
    // undo the choice.
    FIndexOnOpen = index;
    // With no row selected, such as -1, the old text stays and OnChange does not run.
    if (index < 0 || index >= FItems->Count()) return;
    SetText(FItems->Get(index));
    // SetText is not an edit by the user here, and OnChange is called directly below, so no change
    // is left pending.
    SetNeedChange(false);
    if (!(Scene() && Scene()->BeginTextInput())) SelectAll();
    if (BindingObjects() && !BindingObjects()->empty()) UpdateBindingObjects();
    if (OnChange) OnChange(this);
    if (auto* look = dynamic_cast<TvgVisualObject*>(ResourceLink())) look->UpdateEffects();
    Repaint();
}

// Works as a toggle: a call while the list is open closes it.
void TvgComboTextBox::DropDown() {
    if (FDroppedDown) {
        if (DropDownProc())
            DropDownProc()({this, FListBox, FPlacement, FPopupWidth, FPopupHeight}, false);
        else if (FPopup && FPopup->IsOpen())
            FPopup->SetIsOpen(false);
        // Closing the popup may already have run this through OnClosePopup. A second run does no
        // harm: the flag is clear and the index is back in place.
        PopupClosed();
        return;
    }
    if (!FPopup || !FListBox) return;
    if (ShowCaret()) HideCaret();
    FPopupWidth = Width();
    FPopupHeight = FListBox->DropDownHeight(FDropDownCount);
    // Set before anything is shown, so that a close reported during the opening call clears it;
    // set afterwards, it would stay true with nothing open.
    FDroppedDown = true;
    FIndexOnOpen = FListBox->ItemIndex();
    if (DropDownProc()) {
        DropDownProc()({this, FListBox, FPlacement, FPopupWidth, FPopupHeight}, true);
        return;
    }
    FPopup->SetPlacement(TvgPlacement(FPlacement));
    FPopup->SetWidth(FPopupWidth);
    FPopup->SetHeight(FPopupHeight);
    FListBox->ApplyResource();
    FPopup->SetIsOpen(true);
    // The popup may fail to open; the state is then undone at once, so the next call tries again.
    if (!FPopup->IsOpen()) {
        PopupClosed();
        return;
    }
    FListBox->SetFocus();
    FListBox->UpdateSelection();
}

// Opened on row 2 and moved to row 5 with no choice made, the list goes back to 2. This calls the
// list's SetItemIndex, not the box's, so the text is not rewritten here. A choice made through the
// box has already set FIndexOnOpen to 5, and nothing is moved.
void TvgComboTextBox::PopupClosed() {
    FDroppedDown = false;
    // The open list moves its own selection, which is the box's index: without a choice it goes back.
    if (FListBox && !FDestroying && FListBox->ItemIndex() != FIndexOnOpen) FListBox->SetItemIndex(FIndexOnOpen);
    // Keys go back to the box the list was opened from.
    if (FListBox && FListBox->IsFocused() && Scene() && !FDestroying) SetFocus();
    if (ShowCaret() && IsFocused()) ShowCaretProc();
}

void TvgComboTextBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgCustomTextBox::MouseDown(Button, Shift, X, Y);
    // Only a press outside the text area opens the list. The last test leaves out the press that
    // has just closed the popup, which would otherwise open it again.
    if (Button == mbLeft && !vgPtInRect(vgPoint(X, Y), ContentRect()) && !(FPopup && vgPopupClosedByThisPress(FPopup)))
        DropDown();
}

void TvgComboTextBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    // A read-only box jumps to the first item starting with the typed letter, case aside.
    const char32_t typed = KeyChar;
    // The character was copied first because the base class receives it by reference and may clear
    // it.
    TvgCustomTextBox::KeyDown(Key, KeyChar, Shift);
    // With no items the keys are left as they are, so up and down remain available to others.
    if (FItems->Count() == 0) return;
    if (ReadOnly() && typed >= 32) {
        const std::string letter = vgFromChars(std::u32string(1, typed));
        // The search starts at the top each time: with "Apple" and "Avocado", typing "a" again
        // stays on "Apple".
        for (int i = 0; i < FItems->Count(); ++i) {
            const std::u32string item = vgToChars(FItems->Get(i));
            if (!item.empty() && EqualsNoCase(vgFromChars(item.substr(0, 1)), letter)) {
                SetItemIndex(i);
                break;
            }
        }
        // Cleared even when no item matches, since a read-only box has no use for the letter.
        KeyChar = 0;
    }
    if (Key == vkUp) {
        // From -1, Up does nothing and Down selects row 0. The key is consumed at either end of
        // the list as well.
        if (ItemIndex() > 0) SetItemIndex(ItemIndex() - 1);
        Key = 0;
    } else if (Key == vkDown) {
        if (ItemIndex() < FItems->Count() - 1) SetItemIndex(ItemIndex() + 1);
        Key = 0;
    }
}

void TvgComboTextBox::Realign() {
    TvgCustomTextBox::Realign();
    // Setting the widths below can cause another realign; the flag stops it from recursing.
    if (FRealigning) return;
    FRealigning = true;
    if (FDroppedDown) FPopupWidth = Width();
    if (FPopup) FPopup->SetWidth(Width());
    if (FListBox) FListBox->SetWidth(Width());
    FRealigning = false;
}

TvgHudComboTextBox::TvgHudComboTextBox(TComponent* AOwner) : TvgComboTextBox(AOwner) {
    SetResource("hudcombotextboxstyle");
    // Runs after the base constructor, which has given the list the ordinary style.
    SetListBoxResource("hudcombolistboxstyle");
}

// ---------------------------------------------------------------- combo track bar

TvgComboTrackBar::TvgComboTrackBar(TComponent* AOwner) : TvgCustomTextBox(AOwner) {
    // Created without an owner, so this class must delete it, as its destructor does.
    FTrackBar = new TvgTrackBar(nullptr);
    FTrackBar->SetStored(false);
    FTrackBar->SetDisableFocusEffect(true);
    FTrackBar->SetAlign(vaVertCenter);
    FTrackBar->OnChange = [this](TPersistent* Sender) { TrackBarChange(Sender); };
    // Both "." and "," are let through, because Change accepts the user's separator and also a
    // point.
    SetFilterChar("0123456789.,-+");
    StoreText("0");
    SetWidth(100);
    SetHeight(22);
    SetResource("combotextboxstyle");
}

TvgComboTrackBar::~TvgComboTrackBar() {
    // The order matters: an outside window releases the track bar while it still exists, then the
    // handlers pointing at this object are cut, and only then is the bar deleted.
    if (FDroppedDown && DropDownProc()) DropDownProc()({this, FTrackBar, FPlacement, FPopupWidth, FPopupHeight}, false);
    FTrackBar->OnChange = nullptr;
    if (FPopup) FPopup->OnClosePopup = nullptr;
    delete FTrackBar;
}

float TvgComboTrackBar::Min() const { return FTrackBar->Min(); }
void TvgComboTrackBar::SetMin(float Value) { FTrackBar->SetMin(Value); }
float TvgComboTrackBar::Max() const { return FTrackBar->Max(); }
void TvgComboTrackBar::SetMax(float Value) { FTrackBar->SetMax(Value); }
float TvgComboTrackBar::Value() const { return FTrackBar->Value(); }
void TvgComboTrackBar::SetValue(float Value) { FTrackBar->SetValue(Value); }
float TvgComboTrackBar::Frequency() const { return FTrackBar->Frequency(); }
void TvgComboTrackBar::SetFrequency(float Value) { FTrackBar->SetFrequency(Value); }

// Runs when the bar's value changes, whether by dragging or through SetValue, and so keeps the
// text in step.
void TvgComboTrackBar::TrackBarChange(TPersistent*) {
    SetText(UserGeneralFloat(FTrackBar->Value()));
    SelectAll();
    if (OnChange) OnChange(this);
}

void TvgComboTrackBar::Change() {
    // The user's separator, and a "." typed out of habit where that is ",".
    double v;
    // With "," as the separator, "2,5" is read by the first attempt and "2.5" by the second.
    // Infinities and NaN are turned away.
    if ((ParseLocaleNumber(Text(), UserDecimalSeparator(), v) || ParseLocaleNumber(Text(), ".", v)) && std::isfinite(v))
        FTrackBar->SetValue(float(v));
    // Written back from the bar in all cases: unreadable text is replaced by the current value,
    // and accepted text takes the standard form of the value the bar kept.
    StoreText(UserGeneralFloat(FTrackBar->Value()));
    Repaint();
    TvgCustomTextBox::Change();
}

void TvgComboTrackBar::DropDown() {
    if (FDroppedDown) {
        if (DropDownProc())
            DropDownProc()({this, FTrackBar, FPlacement, FPopupWidth, FPopupHeight}, false);
        else if (FPopup)
            FPopup->SetIsOpen(false);
        PopupClosed();
        return;
    }
    if (ShowCaret()) HideCaret();
    // A narrow box still gets a usable bar: a width of 60 opens a drop-down 100 wide, while 150
    // stays 150.
    FPopupWidth = std::max(Width(), 100.0f);
    FPopupHeight = 30;
    FDroppedDown = true;
    if (DropDownProc()) {
        DropDownProc()({this, FTrackBar, FPlacement, FPopupWidth, FPopupHeight}, true);
    } else if (Scene()) {
        vgShowContentPopup(this, FPopup, FTrackBar, TvgPlacement(FPlacement), FPopupWidth, FPopupHeight);
        // The constructor makes no popup; FPopup is handed to the call above, so the handler can
        // only be attached afterwards.
        FPopup->OnClosePopup = [this](TPersistent*) { PopupClosed(); };
    }
}

// Nothing is rolled back here, unlike in the list: the bar's value was applied as it moved.
void TvgComboTrackBar::PopupClosed() {
    FDroppedDown = false;
    if (ShowCaret() && IsFocused()) ShowCaretProc();
}

void TvgComboTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgCustomTextBox::MouseDown(Button, Shift, X, Y);
    // The same rule as in the list box: only a press beside the text, and not the one that closed
    // the popup.
    if (Button == mbLeft && !vgPtInRect(vgPoint(X, Y), ContentRect()) && !(FPopup && vgPopupClosedByThisPress(FPopup)))
        DropDown();
}

TvgHudComboTrackBar::TvgHudComboTrackBar(TComponent* AOwner) : TvgComboTrackBar(AOwner) {
    SetResource("hudcombotextboxstyle");
    // The inner bar has a style of its own and does not take it from the box, so it is set
    // separately.
    TrackBar()->SetResource("hudtrackbarstyle");
}
