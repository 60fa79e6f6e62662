#pragma once
// Two-state boxes and the small frame controls: check box, radio button (exclusive within its
// group name over the whole scene), close button, size grip and group box, with Hud variants.
#include <string>
#include <vector>

#include "vg_size_grip.h"
#include "vg_text_controls.h"

class TvgCheckBox : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCheckBox(TComponent* AOwner);
    bool IsPressed() const { return FIsPressed; }
    bool IsChecked() const { return FIsChecked; }
    // Fires the trigger "IsChecked" and OnChange on a change, from code as from input.
    void SetIsChecked(bool Value);
    bool Automatic() const { return FAutomatic; }
    void SetAutomatic(bool Value) { FAutomatic = Value; }
    TNotifyEvent OnChange;

    TVariant GetData() override;
    // A method reference becomes OnChange; a Boolean sets IsChecked; anything else unchecks.
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;

    void Realign() override;

protected:
    void ApplyStyleParts() override;

private:
    // A box laid at the left of a check box taller than its line stays square, in the middle.
    void KeepFrameSquare();

    bool FPressing = false;
    bool FIsPressed = false;
    bool FIsChecked = false;
    bool FAutomatic = true;
};

class TvgPathCheckBox : public TvgCheckBox {
    VG_DECLARE_CLASS
public:
    explicit TvgPathCheckBox(TComponent* AOwner);
    ~TvgPathCheckBox() override;
    TvgPathData& Path() const { return *FPath; }
    void SetPath(const TvgPathData& Value) { FPath->Assign(Value); }

protected:
    void ApplyStyleParts() override;

private:
    std::unique_ptr<TvgPathData> FPath;
};

class TvgHudCheckBox : public TvgCheckBox {
    VG_DECLARE_CLASS
public:
    using TvgCheckBox::TvgCheckBox;
};

class TvgRadioButton : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgRadioButton(TComponent* AOwner);
    bool IsPressed() const { return FIsPressed; }
    bool IsChecked() const { return FIsChecked; }
    // Checking unchecks the other members of the group first; unchecking the only checked member
    // is refused.
    void SetIsChecked(bool Value);
    // Members are radio buttons of the same scene whose names are equal, case included.
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& Value) { FGroupName = Value; }
    TNotifyEvent OnChange;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;

protected:
    void ApplyStyleParts() override;

private:
    bool FPressing = false;
    bool FIsPressed = false;
    bool FIsChecked = false;
    std::string FGroupName;
};

class TvgHudRadioButton : public TvgRadioButton {
    VG_DECLARE_CLASS
public:
    using TvgRadioButton::TvgRadioButton;
};

class TvgCloseButton : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCloseButton(TComponent* AOwner);
    bool CloseForm() const { return FCloseForm; }
    void SetCloseForm(bool Value) { FCloseForm = Value; }
    // The close button's own click event, fired after every press wherever it ends; it hides the
    // click event of visual objects, which a close button never fires itself.
    TNotifyEvent OnClick;

    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

private:
    bool FPressing = false;
    bool FCloseForm = true;
};

class TvgHudCloseButton : public TvgCloseButton {
    VG_DECLARE_CLASS
public:
    using TvgCloseButton::TvgCloseButton;
};

class TvgSizeGrip : public TvgControl, public IvgSizeGrip {
    VG_DECLARE_CLASS
public:
    using TvgControl::TvgControl;
};

class TvgHudSizeGrip : public TvgSizeGrip {
    VG_DECLARE_CLASS
public:
    using TvgSizeGrip::TvgSizeGrip;
};

class TvgGroupBox : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgGroupBox(TComponent* AOwner);
};

class TvgHudGroupBox : public TvgGroupBox {
    VG_DECLARE_CLASS
public:
    using TvgGroupBox::TvgGroupBox;
};

// The streamable classes of this family.
const std::vector<const TClassInfo*>& vgBoxClasses();
