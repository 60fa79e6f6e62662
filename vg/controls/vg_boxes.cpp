/*
 * Turns mouse, keyboard and data input into the checked state of check boxes and radio buttons,
 * and into the close action of close buttons. A left press sets FPressing, moving across the edge
 * flips FIsPressed, and the release decides whether the state changes. Checked state goes through
 * SetIsChecked, which stores the value, starts the look's trigger and then calls OnChange. Radio
 * buttons keep no list of their group: they collect it from the scene's root whenever they need
 * it. The StaticClassInfo functions describe the classes for streaming, and vgBoxClasses gathers
 * those descriptions.
 */
#include "vg_boxes.h"

#include <algorithm>

#include "vg_owner_form.h"

namespace {

// X and Y are in the control's own coordinates, as the mouse handlers receive them, so they are
// tested against the local rectangle.
bool Inside(TvgVisualObject* O, float X, float Y) { return vgPtInRect(vgPoint(X, Y), O->GetLocalRect()); }

// A template, because check box and radio button each declare these accessors themselves and their
// shared base, TvgTextControl, is not used for them here. A default given here has to agree with
// the state a new box starts in.
template <class C>
void AddBoxProps(TClassInfo& c) {
    // The null setter makes the pressed state readable but not settable: it belongs to the mouse
    // handlers.
    c.template AddProperty<C>(
         "IsPressed", TPropKind::Boolean, [](const C& o) { return o.IsPressed(); }, nullptr)
        .Default = false;
    c.template AddProperty<C>(
        "IsChecked", TPropKind::Boolean, [](const C& o) { return o.IsChecked(); },
        [](C& o, const TVariant& v) { o.SetIsChecked(v.ToBool()); }, false);
    c.template AddProperty<C>(
        "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
        [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); }, true);
    c.template AddProperty<C>(
        "DisableFocusEffect", TPropKind::Boolean, [](const C& o) { return o.DisableFocusEffect(); },
        [](C& o, const TVariant& v) { o.SetDisableFocusEffect(v.ToBool()); }, false);
    c.template AddProperty<C>(
        "WordWrap", TPropKind::Boolean, [](const C& o) { return o.WordWrap(); },
        [](C& o, const TVariant& v) { o.SetWordWrap(v.ToBool()); }, false);
}

// What check box and radio button share at construction.
void InitBox(TvgTextControl* B) {
    B->SetWidth(120);
    B->SetHeight(19);
    B->SetTextAlign(vgTextAlignNear);
    B->SetAutoTranslate(true);
    B->SetAutoCapture(true);
    B->SetCanFocused(true);
}

}  // namespace

// ---------------------------------------------------------------- check box

const TClassInfo& TvgCheckBox::StaticClassInfo() {
    // Built on the first call and kept until the program ends, so the address can be held by
    // derived classes and by the list in vgBoxClasses.
    static const TClassInfo info = [] {
        using C = TvgCheckBox;
        TClassInfo c("TvgCheckBox", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        AddBoxProps<C>(c);
        c.AddProperty<C>(
            "Automatic", TPropKind::Boolean, [](const C& o) { return o.FAutomatic; },
            [](C& o, const TVariant& v) { o.SetAutomatic(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgCheckBox::TvgCheckBox(TComponent* AOwner) : TvgTextControl(AOwner) { InitBox(this); }

// The early return for an equal value keeps a handler that sets the same value again from looping.
// The field is written before the trigger and OnChange, so both see the new state, and nothing
// touches the object after OnChange.
void TvgCheckBox::SetIsChecked(bool Value) {
    if (Value == FIsChecked) return;
    FIsChecked = Value;
    StartTriggerAnimation(this, "IsChecked");
    if (OnChange) OnChange(this);
}

TVariant TvgCheckBox::GetData() { return TVariant(FIsChecked); }

// A method value that converts to an empty method leaves the present handler in place. The type is
// tested, not the content: a string value unchecks the box whatever it says.
void TvgCheckBox::SetData(const TVariant& Value) {
    if (VariantIsMethod(Value)) {
        if (TvgMethod m = VariantToMethod(Value)) OnChange = m;
    } else if (Value.Type() == TVarType::Boolean) {
        SetIsChecked(Value.ToBool());
    } else {
        SetIsChecked(false);
    }
}

void TvgCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgTextControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    FPressing = true;
    FIsPressed = true;
    StartTriggerAnimation(this, "IsPressed");
}

void TvgCheckBox::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgTextControl::MouseMove(Shift, X, Y, Dx, Dy);
    // Asks for both a held left button and a press that began on this box, so a drag coming in
    // from another control does not make it look pressed.
    if (!(Shift & ssLeft) || !FPressing) return;
    const bool inside = Inside(this, X, Y);
    // The trigger starts when the pointer crosses the edge, not on every move within or outside
    // the box.
    if (inside == FIsPressed) return;
    FIsPressed = inside;
    StartTriggerAnimation(this, "IsPressed");
}

void TvgCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    // The base call can run a user's handler that deletes this box. The weak reference is tested
    // before a member is read again.
    TWeakRef<TvgCheckBox> self(this);
    TvgTextControl::MouseUp(Button, Shift, X, Y);
    if (!self || !FPressing) return;
    FPressing = false;
    FIsPressed = false;
    StartTriggerAnimation(this, "IsPressed");
    // Releasing outside cancels the click. With Automatic off the press is still drawn, but
    // changing the state is left to code.
    if (Inside(this, X, Y) && FAutomatic) SetIsChecked(!FIsChecked);
}

void TvgCheckBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgTextControl::KeyDown(Key, KeyChar, Shift);
    // 13 is Enter and 32 is Space. Key is passed by reference, so a base handler that has changed
    // it also stops the toggle here.
    if ((Key == 13 || Key == 32) && FAutomatic) SetIsChecked(!FIsChecked);
}

// A newly applied look knows nothing of the current state, so the frame is fitted and the trigger
// started again to bring it in line with FIsChecked.
void TvgCheckBox::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    KeepFrameSquare();
    StartTriggerAnimation(this, "IsChecked");
}

// The margins are set before the base lays out the children, so the same pass already uses them.
void TvgCheckBox::Realign() {
    KeepFrameSquare();
    TvgTextControl::Realign();
}

void TvgCheckBox::KeepFrameSquare() {
    // The look's own margins stand for a box of one line; only a taller box is held square (a
    // check box as tall as a table row would draw a tall narrow frame).
    constexpr float kLineMargin = 1.5f;
    TvgObject* look = ResourceLink();
    auto* frame = look ? dynamic_cast<TvgVisualObject*>(look->FindResource("checkframe")) : nullptr;
    // A look without this part, or one that aligns it other than left, keeps its own margins.
    if (!frame || frame->Align() != vaLeft) return;
    // With a frame 16 wide, a height of 40 gives (40 - 16) / 2 = 12 above and below, leaving 16. A
    // height of 19 gives 1.5, the line margin. A box lower than its frame is wide would give a
    // negative value, so the line margin is the floor.
    const float margin = std::max(kLineMargin, (Height() - frame->Width()) / 2);
    // This runs on every Realign, so margins that are already right are not written again; a write
    // that asked for another layout could otherwise repeat itself.
    if (frame->Padding()->Top() == margin && frame->Padding()->Bottom() == margin) return;
    frame->Padding()->SetTop(margin);
    frame->Padding()->SetBottom(margin);
}

// The default check mark of the path check box.
static const char* const CheckMarkPath =
    "M 341.236,311.738 L 309.372,342.676 L 291.667,325.488 L 291.667,304.863 L 309.372,321.997 L 341.236,291.113 Z";

const TClassInfo& TvgPathCheckBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPathCheckBox;
        TClassInfo c("TvgPathCheckBox", &TvgCheckBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Path", [](C& o) { return static_cast<TPersistent*>(o.FPath.get()); });
        return c;
    }();
    return info;
}

TvgPathCheckBox::TvgPathCheckBox(TComponent* AOwner) : TvgCheckBox(AOwner), FPath(std::make_unique<TvgPathData>()) {
    // The default mark is set before OnChanged is connected, so ApplyStyleParts does not run while
    // the object is being built.
    FPath->SetData(CheckMarkPath);
    FPath->OnChanged = [this](TPersistent*) { ApplyStyleParts(); };
}

// The handler captures this, so it is taken off before the members go.
TvgPathCheckBox::~TvgPathCheckBox() { FPath->OnChanged = nullptr; }

void TvgPathCheckBox::ApplyStyleParts() {
    TvgCheckBox::ApplyStyleParts();
    // The path is handed to the look each time one is applied and each time it changes. A look
    // with no such part, or with one of another class, is left alone.
    if (auto* mark = dynamic_cast<TvgPath*>(FindResource("checkmark"))) mark->SetData(*FPath);
}

// ---------------------------------------------------------------- radio button

const TClassInfo& TvgRadioButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgRadioButton;
        TClassInfo c("TvgRadioButton", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        AddBoxProps<C>(c);
        c.AddProperty<C>(
            "GroupName", TPropKind::String, [](const C& o) { return o.FGroupName; },
            [](C& o, const TVariant& v) { o.SetGroupName(v.ToString()); }, "");
        return c;
    }();
    return info;
}

TvgRadioButton::TvgRadioButton(TComponent* AOwner) : TvgTextControl(AOwner) { InitBox(this); }

// Works out the group afresh from the scene on each call. Without a scene there are no other
// members: checking still works, unchecking is refused.
void TvgRadioButton::SetIsChecked(bool Value) {
    if (Value == FIsChecked) return;
    // Set before the others are unchecked: each of them runs this same method with false and
    // agrees only if it finds another checked member, which is this button.
    if (Value) FIsChecked = true;
    int members = 0, checked = 0;
    TvgObject* root = Scene() ? Scene()->GetRoot() : nullptr;
    if (root) {
        std::vector<TvgObject*> controls;
        root->AddControlsToList(controls);
        std::vector<TWeakRef<TvgRadioButton>> others;
        for (TvgObject* o : controls) {
            auto* r = dynamic_cast<TvgRadioButton*>(o);
            if (!r || r == this || r->FGroupName != FGroupName) continue;
            ++members;
            // A bool adds 0 or 1, so this counts the other members that are checked.
            checked += r->FIsChecked;
            others.emplace_back(r);
        }
        // Handlers of the members may change the tree: the list is walked through weak references.
        if (Value)
            for (auto& w : others)
                if (TvgRadioButton* r = w.Get()) r->SetIsChecked(false);
    }
    // With A checked and B and C not, unchecking A finds members = 2 and checked = 0 and returns.
    // When B is being checked, its call on A finds checked = 1 and goes on.
    if (!Value && (members == 0 || checked == 0)) return;
    // For an uncheck this is where the value changes. For a check, the other members have already
    // run their OnChange by now, so this button's handler comes last.
    FIsChecked = Value;
    StartTriggerAnimation(this, "IsChecked");
    if (OnChange) OnChange(this);
}

TVariant TvgRadioButton::GetData() { return TVariant(FIsChecked); }

// Reads values as the check box does, but a request to uncheck still passes through the group rule
// and may be refused.
void TvgRadioButton::SetData(const TVariant& Value) {
    if (VariantIsMethod(Value)) {
        if (TvgMethod m = VariantToMethod(Value)) OnChange = m;
    } else if (Value.Type() == TVarType::Boolean) {
        SetIsChecked(Value.ToBool());
    } else {
        SetIsChecked(false);
    }
}

void TvgRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgTextControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    FPressing = true;
    FIsPressed = true;
    StartTriggerAnimation(this, "IsPressed");
}

void TvgRadioButton::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgTextControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!(Shift & ssLeft) || !FPressing) return;
    const bool inside = Inside(this, X, Y);
    if (inside == FIsPressed) return;
    FIsPressed = inside;
    StartTriggerAnimation(this, "IsPressed");
}

void TvgRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TWeakRef<TvgRadioButton> self(this);
    TvgTextControl::MouseUp(Button, Shift, X, Y);
    if (!self || !FPressing) return;
    FPressing = false;
    FIsPressed = false;
    StartTriggerAnimation(this, "IsPressed");
    // Clicking the one checked member asks for an uncheck, which SetIsChecked refuses, so it stays
    // checked.
    if (Inside(this, X, Y)) SetIsChecked(!FIsChecked);
}

// The arrows move through the group as desktop radio groups do: the next (Right, Down) or previous
// (Left, Up) member that is shown and enabled takes the focus and is checked, round the ends.
void TvgRadioButton::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgTextControl::KeyDown(Key, KeyChar, Shift);
    if (Key == 13 || Key == 32) {
        SetIsChecked(!FIsChecked);
        return;
    }
    // The codes are those of the arrow keys: 37 Left, 38 Up, 39 Right, 40 Down.
    const bool next = Key == 39 || Key == 40, previous = Key == 37 || Key == 38;
    TvgObject* root = Scene() ? Scene()->GetRoot() : nullptr;
    if ((!next && !previous) || !root) return;
    std::vector<TvgObject*> controls;
    root->AddControlsToList(controls);
    std::vector<TvgRadioButton*> group;
    // The order is the one AddControlsToList gives. This button is taken in without the visible
    // and enabled tests, because its own place is looked up below.
    for (TvgObject* o : controls)
        if (auto* r = dynamic_cast<TvgRadioButton*>(o);
            r && r->FGroupName == FGroupName && (r == this || (r->CheckParentVisible() && r->GetAbsoluteEnabled())))
            group.push_back(r);
    const auto at = std::find(group.begin(), group.end(), this);
    if (group.size() < 2 || at == group.end()) return;
    // Marks the key as used. It happens after the checks above, so with no other member to go to
    // the arrow is left for others.
    Key = 0;
    const size_t n = group.size(), i = size_t(at - group.begin());
    // Stepping back adds n - 1 instead of subtracting 1, which would wrap the unsigned index at 0.
    // With n = 3, Right from 2 gives 3 % 3 = 0 and Left from 0 gives 2 % 3 = 2.
    TvgRadioButton* to = group[(i + (next ? 1 : n - 1)) % n];
    // Moving the focus can run handlers that delete the target, so it is reached through a weak
    // reference afterwards.
    TWeakRef<TvgRadioButton> target(to);
    to->SetFocus();
    if (TvgRadioButton* r = target.Get()) r->SetIsChecked(true);
}

void TvgRadioButton::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    StartTriggerAnimation(this, "IsChecked");
}

// ---------------------------------------------------------------- close button, size grip, group box

const TClassInfo& TvgCloseButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCloseButton;
        TClassInfo c("TvgCloseButton", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "CloseForm", TPropKind::Boolean, [](const C& o) { return o.FCloseForm; },
            [](C& o, const TVariant& v) { o.SetCloseForm(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgCloseButton::TvgCloseButton(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(20);
    SetHeight(20);
    SetCanFocused(false);
}

void TvgCloseButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) FPressing = true;
}

void TvgCloseButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TWeakRef<TvgCloseButton> self(this);
    TvgControl::MouseUp(Button, Shift, X, Y);
    if (!self || !FPressing) return;
    // The form is asked to close before OnClick runs. Closing may delete this button, hence the
    // second test of self below.
    if (FCloseForm && Scene()) vgCloseOwnerForm(Scene()->GetComponent());
    if (!self) return;
    FPressing = false;
    if (OnClick) OnClick(this);
}

TvgGroupBox::TvgGroupBox(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetAutoTranslate(true);
    SetCanFocused(false);
    SetWidth(120);
    SetHeight(100);
}

// For classes that add no properties of their own. The stream name is made from the class name
// itself, so renaming such a class also changes the name it is registered under.
#define VG_PLAIN_CLASS(Class, Base)                                                                   \
    const TClassInfo& Class::StaticClassInfo() {                                                      \
        static const TClassInfo info(#Class, &Base::StaticClassInfo(), TComponent::Factory<Class>()); \
        return info;                                                                                  \
    }
VG_PLAIN_CLASS(TvgHudCheckBox, TvgCheckBox)
VG_PLAIN_CLASS(TvgHudRadioButton, TvgRadioButton)
VG_PLAIN_CLASS(TvgHudCloseButton, TvgCloseButton)
VG_PLAIN_CLASS(TvgSizeGrip, TvgControl)
VG_PLAIN_CLASS(TvgHudSizeGrip, TvgSizeGrip)
VG_PLAIN_CLASS(TvgGroupBox, TvgTextControl)
VG_PLAIN_CLASS(TvgHudGroupBox, TvgGroupBox)
#undef VG_PLAIN_CLASS

const std::vector<const TClassInfo*>& vgBoxClasses() {
    // Taking these references builds any description not built yet. A class added to this family
    // has to be entered here to be part of the list.
    static const std::vector<const TClassInfo*> classes = {
        &TvgCheckBox::StaticClassInfo(),       &TvgPathCheckBox::StaticClassInfo(),
        &TvgHudCheckBox::StaticClassInfo(),    &TvgRadioButton::StaticClassInfo(),
        &TvgHudRadioButton::StaticClassInfo(), &TvgCloseButton::StaticClassInfo(),
        &TvgHudCloseButton::StaticClassInfo(), &TvgSizeGrip::StaticClassInfo(),
        &TvgHudSizeGrip::StaticClassInfo(),    &TvgGroupBox::StaticClassInfo(),
        &TvgHudGroupBox::StaticClassInfo(),
    };
    return classes;
}
