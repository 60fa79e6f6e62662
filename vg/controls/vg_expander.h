#pragma once
// TvgExpander: a captioned panel that folds its content away under its caption's button; a check
// box in the caption may enable or disable the content. TvgExpanderButton is that button.
#include <vector>

#include "vg_buttons.h"

class TvgCheckBox;
class TvgContent;

class TvgExpanderButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgExpanderButton(TComponent* AOwner = nullptr);
};

class TvgExpander : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgExpander(TComponent* AOwner = nullptr);
    ~TvgExpander() override;

    bool ShowCheck() const { return FShowCheck; }
    void SetShowCheck(bool Value);
    bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool Value);
    bool IsExpanded() const { return FIsExpanded; }
    virtual void SetIsExpanded(bool Value);
    TvgContent* Content() const { return FContent; }
    TvgCustomButton* ButtonPart() const { return FButton; }
    TvgCheckBox* CheckPart() const { return FCheck; }
    TNotifyEvent OnCheckChange;

    // The content's height travels as "ContentSize".
    void DefineProperties(TFiler& Filer) override;
    // Children go into the content, except the content itself and the style clone.
    void AddObject(TvgObject* AObject) override;
    TvgVisualObject* DesignClick() override;
    void Realign() override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    void CheckChanged(TPersistent* Sender);
    void ToggleClick(TPersistent* Sender);

    bool FShowCheck = false;
    bool FIsChecked = true;
    bool FIsExpanded = true;
    TvgContent* FContent = nullptr;  // owned as a child
    TvgCustomButton* FButton = nullptr;
    TvgCheckBox* FCheck = nullptr;
    bool FAligning = false;
};

const std::vector<const TClassInfo*>& vgExpanderClasses();
