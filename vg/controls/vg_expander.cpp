/*
 * Folds a captioned panel down to the height of its caption button and back, and defines the class
 * of that button. The content panel made in the constructor takes in the children added later,
 * while the button and check box come from the style and may be absent, so the fields here hold
 * the state and the parts mirror it. Clicks on either part return through handlers attached when
 * the style is applied. Folding leaves the content's height alone, because unfolding computes the
 * panel's height from it.
 */
#include "vg_expander.h"

#include "vg_boxes.h"

const TClassInfo& TvgExpanderButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgExpanderButton;
        TClassInfo c("TvgExpanderButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        // The last argument repeats what the constructor sets; change the two together.
        c.AddProperty<C>(
            "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
            [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgExpanderButton::TvgExpanderButton(TComponent* AOwner) : TvgCustomButton(AOwner) { SetCanFocused(false); }

// ---------------------------------------------------------------- expander

const TClassInfo& TvgExpander::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgExpander;
        TClassInfo c("TvgExpander", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "AutoTranslate", TPropKind::Boolean, [](const C& o) { return o.AutoTranslate(); },
            [](C& o, const TVariant& v) { o.SetAutoTranslate(v.ToBool()); }, true);
        c.AddProperty<C>(
            "IsExpanded", TPropKind::Boolean, [](const C& o) { return o.FIsExpanded; },
            [](C& o, const TVariant& v) { o.SetIsExpanded(v.ToBool()); }, true);
        c.AddProperty<C>(
            "IsChecked", TPropKind::Boolean, [](const C& o) { return o.FIsChecked; },
            [](C& o, const TVariant& v) { o.SetIsChecked(v.ToBool()); }, true);
        c.AddProperty<C>(
            "ShowCheck", TPropKind::Boolean, [](const C& o) { return o.FShowCheck; },
            [](C& o, const TVariant& v) { o.SetShowCheck(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgExpander::TvgExpander(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetAutoTranslate(true);
    SetWidth(130);
    SetHeight(130);
    auto* content = new TvgContent(this);
    content->SetClipChildren(false);
    content->SetHitTest(false);
    content->SetLocked(true);
    content->SetStored(false);
    // The top padding doubles as the height reserved for the caption: Realign reads it to place
    // the content.
    content->Padding()->SetTop(25);
    content->SetBounds(0, 0, Width(), Height());
    TvgTextControl::AddObject(content);
    FContent = content;
}

TvgExpander::~TvgExpander() = default;

void TvgExpander::DefineProperties(TFiler& Filer) {
    TvgTextControl::DefineProperties(Filer);
    // The content is not stored, so its height is written here by hand. A panel saved folded needs
    // it to know how tall to unfold. Text that is no number leaves the height as it is.
    Filer.DefineProperty(
        "ContentSize",
        [this](const TVariant& v) {
            double h = 0;
            if (FContent && vgTextToFloat(v.ToString(), h)) FContent->SetHeight(float(h));
        },
        [this] { return TVariant(vgFloatToText(FContent ? FContent->Height() : 0)); }, true);
}

void TvgExpander::AddObject(TvgObject* AObject) {
    if (!FContent || AObject == FContent || AObject == ResourceLink())
        TvgTextControl::AddObject(AObject);
    else
        FContent->AddObject(AObject);
}

TvgVisualObject* TvgExpander::DesignClick() {
    TvgVisualObject* r = TvgTextControl::DesignClick();
    SetIsExpanded(!FIsExpanded);
    return r;
}

void TvgExpander::Realign() {
    TvgTextControl::Realign();
    // Placing the content may lead back here, and FAligning stops that second round.
    if (IsLoading() || FAligning) return;
    FAligning = true;
    // A 130 high panel with 25 of padding puts the content at 25 with a height of 105. A folded
    // panel skips this, which keeps the 105 for unfolding.
    if (FIsExpanded && FContent) {
        const float top = FContent->Padding()->Top();
        FContent->SetBounds(0, top, Width(), Height() - top);
    }
    FAligning = false;
}

void TvgExpander::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    if (auto* check = dynamic_cast<TvgCheckBox*>(FindResource("checkbox"))) {
        FCheck = check;
        FCheck->SetVisible(FShowCheck);
        // The state is copied before the handler is attached, so dressing a new check box does not
        // raise OnCheckChange.
        FCheck->SetIsChecked(FIsChecked);
        FCheck->OnChange = [this](TPersistent* s) { CheckChanged(s); };
    }
    if (auto* button = dynamic_cast<TvgCustomButton*>(FindResource("button"))) {
        FButton = button;
        FButton->OnClick = [this](TPersistent* s) { ToggleClick(s); };
        // The button needs its own style before its trigger can run. The trigger watches this
        // panel's IsExpanded, not a property of the button.
        FButton->ApplyResource();
        FButton->StartTriggerAnimation(this, "IsExpanded");
        FButton->SetCanFocused(false);
    }
    StartTriggerAnimation(this, "IsExpanded");
}

// The parts belong to the style, so the pointers are cleared before the base lets it go; the
// setters test them for null.
void TvgExpander::FreeStyleParts() {
    FButton = nullptr;
    FCheck = nullptr;
    TvgTextControl::FreeStyleParts();
}

void TvgExpander::CheckChanged(TPersistent*) {
    if (!FCheck) return;
    FIsChecked = FCheck->IsChecked();
    if (FContent) FContent->SetEnabled(FIsChecked);
    if (OnCheckChange) OnCheckChange(this);
}

void TvgExpander::ToggleClick(TPersistent*) { SetIsExpanded(!FIsExpanded); }

void TvgExpander::SetIsExpanded(bool Value) {
    if (Value == FIsExpanded) return;
    // The style must be in place first, since the new height depends on the button's.
    if (!ResourceLink()) ApplyResource();
    // Set before the height changes, so that a Realign during folding already sees the folded
    // state and does not squeeze the content.
    FIsExpanded = Value;
    if (FIsExpanded) {
        FContent->SetVisible(true);
        if (FButton) SetHeight(FButton->Height() + FContent->Height());
        Repaint();
    } else {
        // Repainted before shrinking, while the panel still covers the area it is about to give
        // up.
        Repaint();
        FContent->SetVisible(false);
        if (FButton) SetHeight(FButton->Height());
    }
    StartTriggerAnimation(this, "IsExpanded");
    if (FButton) FButton->StartTriggerAnimation(this, "IsExpanded");
}

void TvgExpander::SetIsChecked(bool Value) {
    if (Value == FIsChecked) return;
    FIsChecked = Value;
    if (FContent) FContent->SetEnabled(FIsChecked);
    // CheckChanged then reads back the value just stored, so the round trip ends there. Without a
    // check box part no event is raised.
    if (FCheck) FCheck->SetIsChecked(FIsChecked);  // its OnChange fires OnCheckChange
}

void TvgExpander::SetShowCheck(bool Value) {
    if (Value == FShowCheck) return;
    FShowCheck = Value;
    if (FCheck) FCheck->SetVisible(FShowCheck);
}

const std::vector<const TClassInfo*>& vgExpanderClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgExpanderButton::StaticClassInfo(),
                                                        &TvgExpander::StaticClassInfo()};
    return classes;
}
