/*
 * Shows one entry of a string list as a button's caption and lets the user pick another from a
 * menu. A click rebuilds the menu entries from the list and hands them, with a screen position, to
 * an installed procedure that displays them. A chosen entry comes back through SetItemIndex, which
 * sets index and caption and then runs OnChange. SetText works the other way, finding the index
 * from the text, and does not run OnChange.
 */
#include "vg_popupbox.h"

#include <cmath>
#include <stdexcept>

namespace {

// A function-local static is built on first use, so the procedure can be installed during start-up
// whatever the order of initialisation.
TvgPopupBoxMenuProc& MenuProc() {
    static TvgPopupBoxMenuProc proc;
    return proc;
}

}  // namespace

void vgSetPopupBoxMenuProc(TvgPopupBoxMenuProc Proc) { MenuProc() = std::move(Proc); }

const TClassInfo& TvgPopupBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPopupBox;
        TClassInfo c("TvgPopupBox", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
            [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); }, true);
        c.AddProperty<C>(
            "DisableFocusEffect", TPropKind::Boolean, [](const C& o) { return o.DisableFocusEffect(); },
            [](C& o, const TVariant& v) { o.SetDisableFocusEffect(v.ToBool()); }, false);
        c.AddObject<C>("Items", [](C& o) { return static_cast<TPersistent*>(o.FItems.get()); });
        // Items has to be filled before this is set: an index given to an empty list ends as -1.
        c.AddProperty<C>(
            "ItemIndex", TPropKind::Integer, [](const C& o) { return int64_t(o.FItemIndex); },
            [](C& o, const TVariant& v) { o.SetItemIndex(int(v.ToInt())); }, int64_t(-1));
        return c;
    }();
    return info;
}

TvgPopupBox::TvgPopupBox(TComponent* AOwner) : TvgCustomButton(AOwner) {
    SetCanFocused(true);
    SetHeight(21);
    FItems = std::make_unique<TvgWideStringList>();
    FItems->OnChange = [this](TPersistent* s) { ItemsChanged(s); };
}

// Detached first, so that nothing the list reports while it is torn down reaches a half-destroyed
// box.
TvgPopupBox::~TvgPopupBox() { FItems->OnChange = nullptr; }

void TvgPopupBox::ItemsChanged(TPersistent*) { Repaint(); }

// Setting the current index again returns without OnChange. The range check covers filled lists
// only: 3 on a list of three raises, while on an empty list it falls back to -1 and, if the index
// was not 3 before, still runs OnChange.
void TvgPopupBox::SetItemIndex(int Value) {
    if (Value == FItemIndex) return;
    // Checked before the index is stored: a box must never name an item it does not have.
    if (FItems->Count() > 0 && Value >= FItems->Count()) throw std::out_of_range("List index error");
    FItemIndex = Value;
    if (Value >= 0 && FItems->Count() > 0) {
        SetText(FItems->Get(Value));
    } else {
        TvgCustomButton::SetText("");
        FItemIndex = -1;
    }
    if (OnChange) OnChange(this);
}

// With the items Red and Blue, "Blue" gives index 1, while "Green" gives -1 and a blank caption:
// text that is not in the list is not kept.
void TvgPopupBox::SetText(const std::string& Value) {
    if (FItems->Count() == 0) {
        FItemIndex = -1;
        TvgCustomButton::SetText("");
        return;
    }
    FItemIndex = FItems->IndexOf(Value);
    TvgCustomButton::SetText(FItemIndex < 0 ? std::string() : Value);
}

TVariant TvgPopupBox::GetData() { return Text(); }

// The value's type decides its meaning: null deselects, a method becomes the OnChange handler, a
// number is an index, and anything else is taken as item text.
void TvgPopupBox::SetData(const TVariant& Value) {
    if (Value.IsNull()) {
        SetItemIndex(-1);
    } else if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        if (m) OnChange = m;
    } else if (Value.Type() == TVarType::Integer || Value.Type() == TVarType::Float) {
        SetItemIndex(int(Value.ToInt()));
    } else {
        const std::string s = Value.ToString();
        // Text found in the list goes through SetItemIndex so that OnChange runs when the index
        // changes; SetText alone would be silent.
        const int i = FItems->IndexOf(s);
        if (i >= 0)
            SetItemIndex(i);
        else
            SetText(s);
    }
}

void TvgPopupBox::Click() {
    TvgCustomButton::Click();
    DoPopup();
}

void TvgPopupBox::DoPopup() {
    FPopup.clear();
    for (int i = 0; i < FItems->Count(); ++i) {
        TvgMenuEntry e;
        e.Caption = FItems->Get(i);
        e.Checked = i == FItemIndex;
        // The entry holds the box weakly, because its handler may run after the box has been
        // freed; it then does nothing.
        TWeakRef<TvgPopupBox> self(this);
        e.OnClick = [self, i] {
            if (TvgPopupBox* box = self.Get()) box->SetItemIndex(i);
        };
        FPopup.push_back(std::move(e));
    }
    if (!Scene()) return;
    // Rows of 20: the menu is centred on the box vertically and starts at its left edge.
    const float y = std::trunc(Height() / 2 - 10 * float(FPopup.size()));
    // At height 21 with three items, y is trunc(10.5 - 30) = -19, so the menu begins above the
    // box's top edge.
    TvgPoint p = Scene()->LocalToScreen(LocalToAbsolute({0, y}));
    p = {std::round(p.X), std::round(p.Y)};
    // Keep this last: a chosen entry may run OnChange before the call returns, and that handler
    // could free the box.
    if (MenuProc()) MenuProc()(this, FPopup, p);
}

// Adds only a class name and factory of its own; the properties come from the parent's info.
const TClassInfo& TvgHudPopupBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudPopupBox", &TvgPopupBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudPopupBox>());
    return info;
}

const std::vector<const TClassInfo*>& vgPopupBoxClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgPopupBox::StaticClassInfo(),
                                                        &TvgHudPopupBox::StaticClassInfo()};
    return classes;
}
