/*
 * Declares the family of labelled fields, one class for each kind of inner control. The shared
 * base owns the caption, the change event and the construction helpers; a derived class adds a
 * typed pointer to its inner control and, except for the image field, a Value that reads and
 * writes that control directly. The fields cache no value of their own, so a value set on the
 * inner control is at once the field's value.
 */
#pragma once
// Labelled fields for property sheets: a caption label at the left and one inner control filling
// the rest, whose value is the field's Value and whose change is passed on as the field's OnChange
// (with the inner control as Sender). The caption and the inner control are owned sub-objects,
// streamed with the field (TextLabel.Text).
#include <string>
#include <vector>

#include "vg_control.h"

// Forward declarations are enough because only pointers are held; code that calls into an inner
// control includes that control's own header.
class TvgLabel;
class TvgValueLabel;
class TvgTrackBar;
class TvgAngleButton;
class TvgTextBox;
class TvgNumberBox;
class TvgPopupBox;
class TvgImageControl;
class TvgMemo;
class TvgColorButton;

class TvgCompoundControl : public TvgControl {
    VG_DECLARE_CLASS
public:
    TvgLabel* TextLabel() const { return FTextLabel; }
    // Empty by default, in which case inner changes go unreported.
    TNotifyEvent OnChange;

protected:
    // Protected, so only derived fields can be constructed; AHeight is the starting height each of
    // them chooses.
    explicit TvgCompoundControl(TComponent* AOwner, float AHeight);
    TvgControl* Holder(TvgAlign Align, float Width = 0);
    TvgValueLabel* MakeValueLabel();
    void InnerChange(TPersistent* Sender);
    // Defined in the .cpp, so it can be instantiated only there; a field class written in another
    // source file could not use it.
    template <class T>
    T* Inner(TvgObject* Parent, const char* Name, TvgAlign Align);

    // Owned through the component owner, like the inner controls below; do not delete it by hand.
    TvgLabel* FTextLabel;
};

class TvgCompoundTrackBar : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundTrackBar(TComponent* AOwner);
    TvgTrackBar* TrackBar() const { return FTrackBar; }
    TvgValueLabel* ValueLabel() const { return FValueLabel; }
    float Value() const;
    void SetValue(float Value);
    int DecimalDigits() const { return FDecimalDigits; }
    void SetDecimalDigits(int Value);
    const std::string& Suffix() const { return FSuffix; }
    void SetSuffix(const std::string& Value);
    // The setters and the bar's callbacks call this; call it yourself after changing the bar's
    // Frequency, which also affects the format.
    void UpdateValueLabel();

private:
    TvgValueLabel* FValueLabel;
    TvgTrackBar* FTrackBar;
    // Used only while the bar's Frequency is 0 or fractional.
    int FDecimalDigits = 2;
    std::string FSuffix;
};

class TvgCompoundAngleBar : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundAngleBar(TComponent* AOwner);
    TvgAngleButton* AngleButton() const { return FAngleBar; }
    TvgValueLabel* ValueLabel() const { return FValueLabel; }
    float Value() const;
    void SetValue(float Value);
    void UpdateValueLabel();

private:
    // Shows the angle cut to whole degrees.
    TvgValueLabel* FValueLabel;
    TvgAngleButton* FAngleBar;
};

class TvgCompoundTextBox : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundTextBox(TComponent* AOwner);
    TvgTextBox* TextBox() const { return FTextBox; }
    std::string Value() const;
    void SetValue(const std::string& Value);

private:
    TvgTextBox* FTextBox;
};

class TvgCompoundMemo : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundMemo(TComponent* AOwner);
    TvgMemo* Memo() const { return FMemo; }
    std::string Value() const;
    void SetValue(const std::string& Value);

private:
    TvgMemo* FMemo;
};

class TvgCompoundNumberBox : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundNumberBox(TComponent* AOwner);
    TvgNumberBox* NumberBox() const { return FNumberBox; }
    float Value() const;
    void SetValue(float Value);

private:
    TvgNumberBox* FNumberBox;
};

class TvgCompoundPopupBox : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundPopupBox(TComponent* AOwner);
    TvgPopupBox* PopupBox() const { return FPopupBox; }
    // Index of the selected item.
    int Value() const;
    void SetValue(int Value);

private:
    TvgPopupBox* FPopupBox;
};

class TvgCompoundColorButton : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundColorButton(TComponent* AOwner);
    TvgColorButton* ColorButton() const { return FColorButton; }
    std::string Value() const;
    void SetValue(const std::string& Value);

private:
    TvgColorButton* FColorButton;
};

class TvgCompoundImage : public TvgCompoundControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCompoundImage(TComponent* AOwner);
    TvgImageControl* Image() const { return FImage; }

private:
    TvgImageControl* FImage;
};

// The returned reference is to a static list and stays valid; the order is that of the
// declarations above.
const std::vector<const TClassInfo*>& vgCompoundControlClasses();
