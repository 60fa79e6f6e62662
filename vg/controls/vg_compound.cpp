/*
 * Builds labelled fields: a caption at the left, one inner control beside it and, for the track
 * bar and angle fields, a label showing the value as text. The base class makes the caption and
 * supplies the helpers with which each derived constructor assembles its parts. The value lives in
 * the inner control alone, so getters and setters go straight to it and nothing has to be kept in
 * step except the value labels. A change in the inner control runs the lambda set in the
 * constructor, which calls InnerChange and so reaches the field's own OnChange.
 */
#include "vg_compound.h"

#include <cmath>

#include "NumberLocale.h"
#include "vg_colorbutton.h"
#include "vg_imagecontrol.h"
#include "vg_indicators.h"
#include "vg_memo.h"
#include "vg_popupbox.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_track.h"

// ---------------------------------------------------------------- common parts

const TClassInfo& TvgCompoundControl::StaticClassInfo() {
    // Built by the lambda on the first call and kept for the life of the program, so the
    // references handed out stay valid.
    static const TClassInfo info = [] {
        using C = TvgCompoundControl;
        // No factory is passed here, unlike in the derived classes: the base has no inner control
        // and a protected constructor, so it is not meant to be created by name.
        TClassInfo c("TvgCompoundControl", &TvgControl::StaticClassInfo());
        // The lambda reads the pointer from the object at hand, which lets one shared description
        // serve every instance.
        c.AddObject<C>("TextLabel", [](C& o) -> TPersistent* { return o.FTextLabel; });
        c.AddEvent<C>("OnChange", "TNotifyEvent", &C::OnChange);
        return c;
    }();
    return info;
}

// Runs before any derived constructor body, so the caption is the first child and takes its place
// at the left before the inner control is added.
TvgCompoundControl::TvgCompoundControl(TComponent* AOwner, float AHeight) : TvgControl(AOwner) {
    SetWidth(200);
    SetHeight(AHeight);
    FTextLabel = Inner<TvgLabel>(this, "TextLabel", vaLeft);
    FTextLabel->SetText("Caption");
    FTextLabel->SetWidth(70);
    // The text sits against the far edge, next to the inner control, and the right padding of 5
    // keeps the two apart.
    FTextLabel->SetTextAlign(vgTextAlignFar);
    FTextLabel->SetWordWrap(false);
    FTextLabel->Padding()->SetRight(5);
}

// Creates a named part owned by this field but parented wherever the caller says, either the field
// itself or a holder. The owner frees it, so the derived classes keep plain pointers and need no
// destructor.
template <class T>
T* TvgCompoundControl::Inner(TvgObject* Parent, const char* Name, TvgAlign Align) {
    auto* t = new T(this);
    t->SetName(Name);
    t->SetParent(Parent);
    t->SetAlign(Align);
    // The part is not stored as an ordinary child, because the constructor makes it anew each
    // time; its settings travel through the sub-object entries in the class info instead. Dropping
    // this would risk a second copy on loading.
    t->SetStored(false);
    t->SetLocked(true);
    return t;
}

// Makes an unnamed container that takes up the layout slot, so that the control inside can keep
// its own height and be centred vertically. A Width of 0 leaves the default width alone, which
// suits vaClient, where the layout decides the width.
TvgControl* TvgCompoundControl::Holder(TvgAlign Align, float Width) {
    auto* h = new TvgControl(this);
    h->SetParent(this);
    h->SetAlign(Align);
    if (Width > 0) h->SetWidth(Width);
    h->SetStored(false);
    h->SetLocked(true);
    return h;
}

// The holder takes the right side of the field, and the label is centred in it with a gap of 5 to
// its left. The "0" stands until the first UpdateValueLabel.
TvgValueLabel* TvgCompoundControl::MakeValueLabel() {
    TvgControl* h = Holder(vaRight);
    auto* l = Inner<TvgValueLabel>(h, "ValueLabel", vaVertCenter);
    l->SetText("0");
    l->Padding()->SetLeft(5);
    return l;
}

// Sender is the inner control, not this field; a handler that needs the field has to get to it
// from there.
void TvgCompoundControl::InnerChange(TPersistent* Sender) {
    if (OnChange) OnChange(Sender);
}

// ---------------------------------------------------------------- members

const TClassInfo& TvgCompoundTrackBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundTrackBar;
        TClassInfo c("TvgCompoundTrackBar", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("TrackBar", [](C& o) -> TPersistent* { return o.FTrackBar; });
        c.AddObject<C>("ValueLabel", [](C& o) -> TPersistent* { return o.FValueLabel; });
        c.AddProperty<C>(
            "Value", TPropKind::Float, [](const C& o) { return double(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(float(v.ToFloat())); });
        // The last argument is the property's default and matches the initial value of
        // FDecimalDigits in the header; change the two together.
        c.AddProperty<C>(
            "DecimalDigits", TPropKind::Integer, [](const C& o) { return int64_t(o.FDecimalDigits); },
            [](C& o, const TVariant& v) { o.SetDecimalDigits(int(v.ToInt())); }, int64_t(2));
        c.AddProperty<C>(
            "Suffix", TPropKind::String, [](const C& o) { return o.FSuffix; },
            [](C& o, const TVariant& v) { o.SetSuffix(v.ToString()); }, std::string());
        return c;
    }();
    return info;
}

// The label must exist before the callbacks are set, since both of them write to it.
TvgCompoundTrackBar::TvgCompoundTrackBar(TComponent* AOwner) : TvgCompoundControl(AOwner, 20) {
    FTrackBar = Inner<TvgTrackBar>(Holder(vaClient), "TrackBar", vaVertCenter);
    FValueLabel = MakeValueLabel();
    // Every way the inner bar moves (keys, a groove click, a value set on it) shows in the label.
    FTrackBar->OnChange = [this](TPersistent* S) {
        UpdateValueLabel();
        InnerChange(S);
    };
    // Tracking refreshes only the text; the field's OnChange is raised from the bar's OnChange
    // alone.
    FTrackBar->OnTracking = [this](TPersistent*) { UpdateValueLabel(); };
}

float TvgCompoundTrackBar::Value() const { return FTrackBar->Value(); }

// Refreshes the label directly, so the text is right even if the bar raises no change, for
// instance when the value is the one it already has.
void TvgCompoundTrackBar::SetValue(float Value) {
    FTrackBar->SetValue(Value);
    UpdateValueLabel();
}

void TvgCompoundTrackBar::SetDecimalDigits(int Value) {
    if (Value == FDecimalDigits) return;
    FDecimalDigits = Value;
    UpdateValueLabel();
}

void TvgCompoundTrackBar::SetSuffix(const std::string& Value) {
    if (Value == FSuffix) return;
    FSuffix = Value;
    UpdateValueLabel();
}

// The bar's step decides the format. A step of 0 (continuous) or a fractional one shows
// FDecimalDigits decimals with the user's separator; a whole step shows an integer. With suffix
// "%", step 1 and value 7 give "7%", while step 0.5 and value 7.5 with two digits give "7.50%"
// where the separator is a point.
void TvgCompoundTrackBar::UpdateValueLabel() {
    const float f = FTrackBar->Frequency();
    if (f == 0 || f != std::trunc(f))
        FValueLabel->SetText(FormatFixed(FTrackBar->Value(), FDecimalDigits, UserDecimalSeparator()) + FSuffix);
    else
        FValueLabel->SetText(std::to_string(int64_t(FTrackBar->Value())) + FSuffix);
}

const TClassInfo& TvgCompoundAngleBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundAngleBar;
        TClassInfo c("TvgCompoundAngleBar", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        // This is the name used in property paths; the control's own Name, set in the constructor,
        // is "AngleBar".
        c.AddObject<C>("AngleButton", [](C& o) -> TPersistent* { return o.FAngleBar; });
        c.AddObject<C>("ValueLabel", [](C& o) -> TPersistent* { return o.FValueLabel; });
        c.AddProperty<C>(
            "Value", TPropKind::Float, [](const C& o) { return double(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(float(v.ToFloat())); });
        return c;
    }();
    return info;
}

// The holder fills the space left over, and vaFit fits the button into it rather than centring it
// at a fixed height as the other fields do.
TvgCompoundAngleBar::TvgCompoundAngleBar(TComponent* AOwner) : TvgCompoundControl(AOwner, 20) {
    FAngleBar = Inner<TvgAngleButton>(Holder(vaClient, 40), "AngleBar", vaFit);
    FValueLabel = MakeValueLabel();
    FAngleBar->OnChange = [this](TPersistent* S) {
        InnerChange(S);
        UpdateValueLabel();
    };
}

float TvgCompoundAngleBar::Value() const { return FAngleBar->Value(); }

void TvgCompoundAngleBar::SetValue(float Value) {
    FAngleBar->SetValue(Value);
    UpdateValueLabel();
}

// The cast drops the fraction instead of rounding, so 89.9 shows as 89 followed by the degree
// sign; Value() still returns the full number.
void TvgCompoundAngleBar::UpdateValueLabel() {
    FValueLabel->SetText(std::to_string(int64_t(FAngleBar->Value())) + "\u00B0");
}

const TClassInfo& TvgCompoundTextBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundTextBox;
        TClassInfo c("TvgCompoundTextBox", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("TextBox", [](C& o) -> TPersistent* { return o.FTextBox; });
        c.AddProperty<C>(
            "Value", TPropKind::String, [](const C& o) { return o.Value(); },
            [](C& o, const TVariant& v) { o.SetValue(v.ToString()); });
        return c;
    }();
    return info;
}

// No value label here: the text box shows its own value, so forwarding the change is all the
// wiring needed.
TvgCompoundTextBox::TvgCompoundTextBox(TComponent* AOwner) : TvgCompoundControl(AOwner, 21) {
    FTextBox = Inner<TvgTextBox>(Holder(vaClient), "TextBox", vaVertCenter);
    FTextBox->OnChange = [this](TPersistent* S) { InnerChange(S); };
}

std::string TvgCompoundTextBox::Value() const { return FTextBox->Text(); }
void TvgCompoundTextBox::SetValue(const std::string& Value) { FTextBox->SetText(Value); }

const TClassInfo& TvgCompoundMemo::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundMemo;
        TClassInfo c("TvgCompoundMemo", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Memo", [](C& o) -> TPersistent* { return o.FMemo; });
        c.AddProperty<C>(
            "Value", TPropKind::String, [](const C& o) { return o.Value(); },
            [](C& o, const TVariant& v) { o.SetValue(v.ToString()); });
        return c;
    }();
    return info;
}

// The memo is parented to the field itself, without a holder, because it should fill the whole
// height of 60 instead of being centred in it.
TvgCompoundMemo::TvgCompoundMemo(TComponent* AOwner) : TvgCompoundControl(AOwner, 60) {
    FMemo = Inner<TvgMemo>(this, "Memo", vaClient);
    FMemo->OnChange = [this](TPersistent* S) { InnerChange(S); };
}

std::string TvgCompoundMemo::Value() const { return FMemo->Text(); }
void TvgCompoundMemo::SetValue(const std::string& Value) { FMemo->SetText(Value); }

const TClassInfo& TvgCompoundNumberBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundNumberBox;
        TClassInfo c("TvgCompoundNumberBox", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("NumberBox", [](C& o) -> TPersistent* { return o.FNumberBox; });
        // The property is streamed as a double but held as a float, so digits beyond float
        // precision are lost on the way in.
        c.AddProperty<C>(
            "Value", TPropKind::Float, [](const C& o) { return double(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(float(v.ToFloat())); });
        return c;
    }();
    return info;
}

TvgCompoundNumberBox::TvgCompoundNumberBox(TComponent* AOwner) : TvgCompoundControl(AOwner, 21) {
    FNumberBox = Inner<TvgNumberBox>(Holder(vaClient), "NumberBox", vaVertCenter);
    FNumberBox->OnChange = [this](TPersistent* S) { InnerChange(S); };
}

float TvgCompoundNumberBox::Value() const { return FNumberBox->Value(); }
void TvgCompoundNumberBox::SetValue(float Value) { FNumberBox->SetValue(Value); }

const TClassInfo& TvgCompoundPopupBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundPopupBox;
        TClassInfo c("TvgCompoundPopupBox", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("PopupBox", [](C& o) -> TPersistent* { return o.FPopupBox; });
        c.AddProperty<C>(
            "Value", TPropKind::Integer, [](const C& o) { return int64_t(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(int(v.ToInt())); });
        return c;
    }();
    return info;
}

TvgCompoundPopupBox::TvgCompoundPopupBox(TComponent* AOwner) : TvgCompoundControl(AOwner, 21) {
    FPopupBox = Inner<TvgPopupBox>(Holder(vaClient), "PopupBox", vaVertCenter);
    FPopupBox->OnChange = [this](TPersistent* S) { InnerChange(S); };
}

// The value is the index of the chosen item, not its text.
int TvgCompoundPopupBox::Value() const { return FPopupBox->ItemIndex(); }
void TvgCompoundPopupBox::SetValue(int Value) { FPopupBox->SetItemIndex(Value); }

const TClassInfo& TvgCompoundColorButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundColorButton;
        TClassInfo c("TvgCompoundColorButton", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("ColorButton", [](C& o) -> TPersistent* { return o.FColorButton; });
        c.AddProperty<C>(
            "Value", TPropKind::String, [](const C& o) { return o.Value(); },
            [](C& o, const TVariant& v) { o.SetValue(v.ToString()); });
        return c;
    }();
    return info;
}

// The holder is aligned left with a width of 60, so the button keeps that size however wide the
// field becomes.
TvgCompoundColorButton::TvgCompoundColorButton(TComponent* AOwner) : TvgCompoundControl(AOwner, 21) {
    FColorButton = Inner<TvgColorButton>(Holder(vaLeft, 60), "ColorButton", vaVertCenter);
    FColorButton->OnChange = [this](TPersistent* S) { InnerChange(S); };
}

// The colour passes through as the button's own string form, with no parsing here.
std::string TvgCompoundColorButton::Value() const { return FColorButton->Color(); }
void TvgCompoundColorButton::SetValue(const std::string& Value) { FColorButton->SetColor(Value); }

const TClassInfo& TvgCompoundImage::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCompoundImage;
        TClassInfo c("TvgCompoundImage", &TvgCompoundControl::StaticClassInfo(), TComponent::Factory<C>());
        // The image is reached only as a sub-object; this field publishes no "Value" property.
        c.AddObject<C>("Image", [](C& o) -> TPersistent* { return o.FImage; });
        return c;
    }();
    return info;
}

TvgCompoundImage::TvgCompoundImage(TComponent* AOwner) : TvgCompoundControl(AOwner, 60) {
    FImage = Inner<TvgImageControl>(this, "Image", vaClient);
    FImage->OnChange = [this](TPersistent* S) { InnerChange(S); };
}

// Lists the concrete fields, without the abstractly used base. The list is kept by hand, so a new
// field class has to be added here to be seen by callers. Asking for it also builds each class's
// info on first use.
const std::vector<const TClassInfo*>& vgCompoundControlClasses() {
    static const std::vector<const TClassInfo*> classes = {
        &TvgCompoundTrackBar::StaticClassInfo(),    &TvgCompoundAngleBar::StaticClassInfo(),
        &TvgCompoundTextBox::StaticClassInfo(),     &TvgCompoundMemo::StaticClassInfo(),
        &TvgCompoundNumberBox::StaticClassInfo(),   &TvgCompoundPopupBox::StaticClassInfo(),
        &TvgCompoundColorButton::StaticClassInfo(), &TvgCompoundImage::StaticClassInfo(),
    };
    return classes;
}
