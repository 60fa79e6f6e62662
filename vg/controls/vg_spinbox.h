/*
 * Both editors keep a float and a text that mirrors it, and neither trusts the text until Change
 * has parsed and limited it. They descend separately from the text box and share no numeric base
 * class, so a rule common to both has to be kept in both. The spin box derives its accepted
 * characters and text length from the range, type and digits, which is why its setters for these
 * do more than store a field.
 */
#pragma once
// The numeric editors on the text box: a value between Min and Max shown as text in the user's
// locale and committed on Enter or focus loss. The number box changes by mouse drags, the spin box
// by its minus and plus buttons and the Up and Down keys.
#include <string>

#include "vg_textbox.h"

// The integer type governs how a value is shown and, through the commit that reads the text back,
// what is kept: 3.7 set by code shows as 3 and becomes 3 at the next Change.
enum TvgValueType { vgValueInteger, vgValueFloat };
const TEnumInfo& vgValueTypeInfo();

class TvgNumberBox : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgNumberBox(TComponent* AOwner);

    float Value() const { return FValue; }
    virtual void SetValue(float X);
    float Min() const { return FMin; }
    // Only stores the bound; the held value meets it at the next SetValue with a different number
    // or at the next commit.
    void SetMin(float Value) { FMin = Value; }
    float Max() const { return FMax; }
    void SetMax(float Value) { FMax = Value; }
    TvgValueType ValueType() const { return FValueType; }
    void SetValueType(TvgValueType Value) { FValueType = Value; }
    float HorzIncrement() const { return FHorzIncrement; }
    void SetHorzIncrement(float Value) { FHorzIncrement = Value; }
    float VertIncrement() const { return FVertIncrement; }
    void SetVertIncrement(float Value) { FVertIncrement = Value; }
    bool MouseIncrement() const { return FMouseIncrement; }
    void SetMouseIncrement(bool Value) { FMouseIncrement = Value; }
    int DecimalDigits() const { return FDecimalDigits; }
    void SetDecimalDigits(int Value) { FDecimalDigits = Value; }
    bool Pressed() const { return FPressed; }
    bool PressedVert() const { return FPressedVert; }
    // The text of a value in this box's format.
    std::string FormatValue(float X) const;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void PaintChildren() override;
    void Change() override;

private:
    float FValue = 0;
    float FMin = 0;
    float FMax = 10;
    bool FPressed = false;
    // The pointer position at the last press or counted move, from which the direction of the next
    // step is taken.
    TvgPoint FPressedPos{};
    // Axis of the latest drag step; it picks the edge on which PaintChildren draws the strip.
    bool FPressedVert = false;
    TvgValueType FValueType = vgValueInteger;
    float FHorzIncrement = 1;
    float FVertIncrement = 5;
    bool FMouseIncrement = true;
    int FDecimalDigits = 2;
};

class TvgSpinBox : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgSpinBox(TComponent* AOwner);

    float Value() const { return FValue; }
    virtual void SetValue(float X);
    float Min() const { return FMin; }
    void SetMin(float Value);
    float Max() const { return FMax; }
    void SetMax(float Value);
    TvgValueType ValueType() const { return FValueType; }
    void SetValueType(TvgValueType Value);
    float Increment() const { return FIncrement; }
    void SetIncrement(float Value) { FIncrement = Value; }
    bool SnapToIncrement() const { return FSnapToIncrement; }
    void SetSnapToIncrement(bool Value) { FSnapToIncrement = Value; }
    int DecimalDigits() const { return FDecimalDigits; }
    void SetDecimalDigits(int Value);
    TvgCustomButton* MinusButton() const { return FMinus; }
    TvgCustomButton* PlusButton() const { return FPlus; }
    std::string FormatValue(float X) const;
    // Needs calling after any change to the range, the type or the digits, as the character filter
    // and length limit are computed from them.
    void UpdateInputLimits();
    // Moves by D from the number in the text, or from the held value if the text is unreadable. It
    // does not commit; the callers follow it with Change.
    void StepBy(float D);
    void MinusClick(TPersistent* Sender);
    void PlusClick(TPersistent* Sender);

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void Change() override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    float FValue = 0;
    float FMin = 0;
    float FMax = 10;
    TvgValueType FValueType = vgValueInteger;
    TvgCustomButton* FMinus = nullptr;  // the style parts "minusbutton" and "plusbutton" (not owned)
    TvgCustomButton* FPlus = nullptr;
    float FIncrement = 1;
    // Takes effect in integer mode only.
    bool FSnapToIncrement = false;
    int FDecimalDigits = 2;
};

class TvgHudNumberBox : public TvgNumberBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudNumberBox(TComponent* AOwner) : TvgNumberBox(AOwner) {}
};

class TvgHudSpinBox : public TvgSpinBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudSpinBox(TComponent* AOwner) : TvgSpinBox(AOwner) {}
};
