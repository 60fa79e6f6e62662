/*
 * Turns typed text, drags, keys and button clicks into a float held within Min..Max, and that
 * float back into the text shown. Two paths write the value: SetValue, used by code, drags and
 * steps, clamps and rewrites the text at once, while Change reads the text back through
 * CommitTyped, limits it and then hands on to the base class. The value and the text are thus two
 * copies of one state, and both paths store the formatted text after setting the value. The
 * templates at the top serve both boxes.
 */
#include "vg_spinbox.h"

#include <cmath>

#include "NumberLocale.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_canvas.h"

namespace {

// The integer part of a value, truncated toward zero, as a decimal integer.
std::string IntegerText(float X) {
    const double t = std::trunc(double(X));
    // A long long ends near 9.22e18 and converting a larger double to it is undefined, so bigger
    // values are formatted as floating point with no decimals.
    if (t >= 9.2e18 || t <= -9.2e18) return FormatFixed(t, 0, ".");
    return std::to_string(static_cast<long long>(t));
}

// Out is written only on success, so callers may leave it uninitialised but must test the result.
bool ParseUser(const std::string& Text, float& Out) {
    double v = 0;
    if (!ParseLocaleNumber(Text, UserDecimalSeparator(), v)) return false;
    // A float ends near 3.403e38, and the cast below would be undefined for a double beyond that.
    if (v > 3.4e38 || v < -3.4e38) return false;
    Out = float(v);
    return true;
}

// Max is applied before Min, so Min wins if the two are crossed: 5 with Min 8 and Max 3 gives 8.
float Clamped(float X, float Min, float Max) {
    if (X > Max) X = Max;
    if (X < Min) X = Min;
    return X;
}

// A committed value is the one the box shows (its Text, read back), so what a page sends on is
// what the user saw; X itself when the shown text cannot be read.
float Shown(float X, const std::string& Text, float Min, float Max) {
    // Reading the text back can pass a bound, hence the second clamp: if 2.999 is shown as 3.00
    // under a Max of 2.999, the value read is 3 and is limited again.
    float read;
    return ParseUser(Text, read) ? Clamped(read, Min, Max) : X;
}

// A commit of a text that is no number, or of a value beyond Min..Max, keeps or limits the value
// as before but says so: the box's notice, with the range it takes in words as its hint.
template <class Box>
void CommitTyped(Box& B, float& Value, float Min, float Max) {
    float parsed;
    // Value is left alone here; the Change that called then overwrites the bad text with the one
    // for the kept value.
    if (!ParseUser(B.Text(), parsed)) {
        B.SetRangeNotice(B.FormatValue(Min), B.FormatValue(Max));
        return;
    }
    // With Max 10, a typed 12 gives parsed 12 and limited 10, and the difference raises the
    // notice. A typed 7 leaves the two equal, so the notice is cleared unless the box reports a
    // refusal.
    const float limited = Clamped(parsed, Min, Max);
    Value = Shown(limited, B.FormatValue(limited), Min, Max);
    if (B.Refused() || limited != parsed)
        B.SetRangeNotice(B.FormatValue(Min), B.FormatValue(Max));
    else
        B.SetNotice(false);
}

// Properties common to both boxes. The closing values of DecimalDigits, Min and Max equal the
// field initialisers 2, 0 and 10 in the header, so change them in pairs.
template <class C>
void AddNumberProperties(TClassInfo& c) {
    c.AddProperty<C>(
        "DecimalDigits", TPropKind::Integer, [](const C& o) { return int64_t(o.DecimalDigits()); },
        [](C& o, const TVariant& v) { o.SetDecimalDigits(int(v.ToInt())); }, int64_t(2));
    c.AddProperty<C>(
        "Min", TPropKind::Float, [](const C& o) { return double(o.Min()); },
        [](C& o, const TVariant& v) { o.SetMin(float(v.ToFloat())); }, 0.0);
    c.AddProperty<C>(
        "Max", TPropKind::Float, [](const C& o) { return double(o.Max()); },
        [](C& o, const TVariant& v) { o.SetMax(float(v.ToFloat())); }, 10.0);
    c.AddProperty<C>(
        "ShowCaret", TPropKind::Boolean, [](const C& o) { return o.ShowCaret(); },
        [](C& o, const TVariant& v) { o.SetShowCaret(v.ToBool()); }, true);
}

}  // namespace

const TEnumInfo& vgValueTypeInfo() {
    // The names stand in enum order, because the property accessors cast between TvgValueType and
    // its integer.
    static const TEnumInfo info{"TvgValueType", {"vgValueInteger", "vgValueFloat"}};
    return info;
}

// ---------------------------------------------------------------- number box

const TClassInfo& TvgNumberBox::StaticClassInfo() {
    // Built once, on first use; asking for the parent's descriptor inside makes sure that one
    // exists before this one.
    static const TClassInfo info = [] {
        using C = TvgNumberBox;
        TClassInfo c("TvgNumberBox", &TvgCustomTextBox::StaticClassInfo(), TComponent::Factory<C>());
        AddNumberProperties<C>(c);
        // SetValue limits to the range in force at that moment: a Value of 50 set while Max is
        // still 10 becomes 10. Min and Max are listed ahead of it.
        c.AddProperty<C>(
            "Value", TPropKind::Float, [](const C& o) { return double(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(float(v.ToFloat())); }, 0.0);
        c.AddEnum<C>(
            "ValueType", vgValueTypeInfo(), [](const C& o) { return int64_t(o.ValueType()); },
            [](C& o, const TVariant& v) { o.SetValueType(TvgValueType(v.ToInt())); }, int64_t(vgValueInteger));
        c.AddProperty<C>(
            "HorzIncrement", TPropKind::Float, [](const C& o) { return double(o.HorzIncrement()); },
            [](C& o, const TVariant& v) { o.SetHorzIncrement(float(v.ToFloat())); }, 1.0);
        c.AddProperty<C>(
            "VertIncrement", TPropKind::Float, [](const C& o) { return double(o.VertIncrement()); },
            [](C& o, const TVariant& v) { o.SetVertIncrement(float(v.ToFloat())); }, 5.0);
        c.AddProperty<C>(
            "MouseIncrement", TPropKind::Boolean, [](const C& o) { return o.MouseIncrement(); },
            [](C& o, const TVariant& v) { o.SetMouseIncrement(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgNumberBox::TvgNumberBox(TComponent* AOwner) : TvgCustomTextBox(AOwner) {
    SetFilterChar("0123456789-+" + UserDecimalSeparator());
    SetNumberEntry(true);
    StoreText("0");
    SetAutoCapture(true);
}

std::string TvgNumberBox::FormatValue(float X) const {
    // Whole values show no decimals even in float mode: with two digits 3 gives 3, while 3.5 gives
    // 3 and 50 hundredths with the user's separator between.
    if (FValueType == vgValueFloat && std::trunc(X) != X) return FormatFixed(X, FDecimalDigits, UserDecimalSeparator());
    return IntegerText(X);
}

void TvgNumberBox::SetValue(float X) {
    // A value that is no number would stick: no comparison could ever move it back into range.
    if (X == FValue || !std::isfinite(X)) return;
    FValue = Clamped(X, FMin, FMax);
    SetNotice(false);
    // The text is rewritten even when clamping brings back the old value: at 10 with Max 10,
    // SetValue(11) still restores the text 10.
    StoreText(FormatValue(FValue));
    SetSelection(SelStart(), 0);
    Repaint();
}

TVariant TvgNumberBox::GetData() { return TVariant(double(FValue)); }

void TvgNumberBox::SetData(const TVariant& Value) {
    // The variant carries either a number or an event handler. A handler replaces OnChange and
    // leaves the value alone; it is captured by copy, so it outlives this call.
    if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = [m](TPersistent* Sender) {
            if (m) m(Sender);
        };
    } else {
        SetValue(float(Value.ToFloat()));
    }
}

void TvgNumberBox::Change() {
    // The commit comes before the base class's Change, so whatever runs there finds the limited
    // value and its formatted text in place.
    CommitTyped(*this, FValue, FMin, FMax);
    StoreText(FormatValue(FValue));
    Repaint();
    TvgCustomTextBox::Change();
}

void TvgNumberBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    if (Key == vkUp || Key == vkDown) {
        // The keys step from the held value, not from text still being typed, and use the
        // horizontal increment. Zeroing Key afterwards marks the key as used.
        SetValue(FValue + (Key == vkUp ? FHorzIncrement : -FHorzIncrement));
        Key = 0;
        return;
    }
    TvgCustomTextBox::KeyDown(Key, KeyChar, Shift);
}

void TvgNumberBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgCustomTextBox::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) {
        FPressed = true;
        FPressedPos = vgPoint(X, Y);
        FPressedVert = false;
    }
}

void TvgNumberBox::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgCustomTextBox::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FPressed || !FMouseIncrement) return;
    // The distance runs from the previous report, since FPressedPos is moved at the end, and only
    // its direction matters: one report with motion is one step, however far it went.
    const float dX = X - FPressedPos.X, dY = Y - FPressedPos.Y;
    // A move report without motion (the pointer still) steps nothing.
    if (dX == 0 && dY == 0) return;
    float next;
    // The longer axis decides and a tie goes to the horizontal one. With the default increments a
    // move of (3, -8) adds 5, as smaller Y raises the value, and (8, -3) adds 1.
    if (std::fabs(dY) > std::fabs(dX)) {
        next = FValue + (dY >= 0 ? -FVertIncrement : FVertIncrement);
        FPressedVert = true;
    } else {
        next = FValue + (dX > 0 ? FHorzIncrement : -FHorzIncrement);
        FPressedVert = false;
    }
    SetValue(next);
    SetNeedChange(true);
    FPressedPos = vgPoint(X, Y);
}

void TvgNumberBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgCustomTextBox::MouseUp(Button, Shift, X, Y);
    if (FPressed) {
        // Cleared before Change, so painting from here on leaves out the drag strip. A click
        // without motion commits the text as well.
        FPressed = false;
        Change();
        Repaint();
    }
}

void TvgNumberBox::PaintChildren() {
    // The base class paints first so that the strip below lies on top.
    TvgCustomTextBox::PaintChildren();
    TvgCanvas* C = Canvas();
    if (!FPressed || !C) return;
    C->SetMatrix(AbsoluteMatrix());
    TvgRect R = LocalRect();
    R.Left += 1;
    R.Top += 1;
    R.Right -= 1;
    R.Bottom -= 1;
    // A strip 5 units thick shows the axis of the last step, at the right edge for vertical and
    // the bottom edge for horizontal. In a local rectangle of 100 by 20 the vertical strip covers
    // 94 to 99 across and 1 to 19 down.
    if (FPressedVert)
        R.Left = R.Right - 5;
    else
        R.Top = R.Bottom - 5;
    C->Fill().SetStyle(vgBrushSolid);
    C->Fill().SetSolidColor(0xAA505050);
    C->FillRect(R, 1, 1, AllCorners, AbsoluteOpacity(), vgCornerRound);
}

// ---------------------------------------------------------------- spin box

const TClassInfo& TvgSpinBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgSpinBox;
        TClassInfo c("TvgSpinBox", &TvgCustomTextBox::StaticClassInfo(), TComponent::Factory<C>());
        AddNumberProperties<C>(c);
        c.AddProperty<C>(
            "Increment", TPropKind::Float, [](const C& o) { return double(o.Increment()); },
            [](C& o, const TVariant& v) { o.SetIncrement(float(v.ToFloat())); }, 1.0);
        c.AddProperty<C>(
            "SnapToIncrement", TPropKind::Boolean, [](const C& o) { return o.SnapToIncrement(); },
            [](C& o, const TVariant& v) { o.SetSnapToIncrement(v.ToBool()); }, false);
        c.AddProperty<C>(
            "Value", TPropKind::Float, [](const C& o) { return double(o.Value()); },
            [](C& o, const TVariant& v) { o.SetValue(float(v.ToFloat())); }, 0.0);
        c.AddEnum<C>(
            "ValueType", vgValueTypeInfo(), [](const C& o) { return int64_t(o.ValueType()); },
            [](C& o, const TVariant& v) { o.SetValueType(TvgValueType(v.ToInt())); }, int64_t(vgValueInteger));
        return c;
    }();
    return info;
}

TvgSpinBox::TvgSpinBox(TComponent* AOwner) : TvgCustomTextBox(AOwner) {
    SetTextAlign(vgTextAlignCenter);
    SetNumberEntry(true);
    StoreText("0");
    UpdateInputLimits();
}

std::string TvgSpinBox::FormatValue(float X) const {
    // Unlike the number box, float mode keeps the decimals on whole values too.
    if (FValueType == vgValueFloat) return FormatFixed(X, FDecimalDigits, UserDecimalSeparator());
    return IntegerText(X);
}

void TvgSpinBox::UpdateInputLimits() {
    std::string filter = "0123456789";
    if (FMin < 0 || FMax < 0) filter += "-+";
    if (FValueType == vgValueFloat) filter += UserDecimalSeparator();
    SetFilterChar(filter);
    // The 1.0 keeps the logarithm from going below zero, so a range of 0..0 still gets one digit.
    const double larger = std::max({1.0, std::fabs(double(FMax)), std::fabs(double(FMin))});
    int len = int(std::floor(std::log10(larger))) + 1;
    if (FMin < 0) len += 1;
    // Adds the separator and the decimals. With Min -100, Max 10 and two digits the length is 3
    // digits, 1 sign and 3 more, so 7, just enough for -100.00.
    if (FValueType == vgValueFloat) len += FDecimalDigits + 1;
    SetMaxLength(len);
}

void TvgSpinBox::SetValue(float X) {
    if (X == FValue || !std::isfinite(X)) return;
    FValue = Clamped(X, FMin, FMax);
    SetNotice(false);
    StoreText(FormatValue(FValue));
    SetSelection(SelStart(), 0);
    Repaint();
}

void TvgSpinBox::SetMin(float Value) {
    // Only the typing limits follow a new bound; the held value is not clamped again here.
    FMin = Value;
    UpdateInputLimits();
}

void TvgSpinBox::SetMax(float Value) {
    FMax = Value;
    UpdateInputLimits();
}

void TvgSpinBox::SetDecimalDigits(int Value) {
    if (Value == FDecimalDigits) return;
    FDecimalDigits = Value;
    // The text and the typing limit follow: a box whose value never changes would keep the
    // digits it was first shown with.
    UpdateInputLimits();
    StoreText(FormatValue(FValue));
    Repaint();
}

void TvgSpinBox::SetValueType(TvgValueType Value) {
    if (Value == FValueType) return;
    FValueType = Value;
    UpdateInputLimits();
    // A fractional step could never advance an integer box: 3 plus 0.5 is shown as 3, and the
    // commit reads 3 back.
    if (Value == vgValueInteger && std::trunc(FIncrement) != FIncrement) FIncrement = 1;
    StoreText(FormatValue(FValue));
    Repaint();
}

void TvgSpinBox::StepBy(float D) {
    float number = FValue;
    float parsed;
    // Text typed but not yet committed is the starting point: with 5 held and 7 typed, a step of 1
    // gives 8.
    if (ParseUser(Text(), parsed)) number = parsed;
    // Snapping goes to the next multiple in the direction of D. From 7, a D of 5 gives floor(12 /
    // 5) * 5 = 10 and a D of -5 gives floor(2 / -5) * -5 = 5. Zero is kept out because D is the
    // divisor.
    if (FSnapToIncrement && FValueType == vgValueInteger && D != 0)
        SetValue(std::floor((number + D) / D) * D);
    else
        SetValue(number + D);
}

void TvgSpinBox::Change() {
    // After a step this reads back the text StepBy has just stored, so the value ends as the one
    // shown.
    CommitTyped(*this, FValue, FMin, FMax);
    StoreText(FormatValue(FValue));
    StoreCaretPosition(0);
    SetCaretPosition(0);
    Repaint();
    TvgCustomTextBox::Change();
}

void TvgSpinBox::MinusClick(TPersistent*) {
    SetFocus();
    StepBy(-FIncrement);
    // The buttons commit even when the value already stood at a limit, whereas the keys commit
    // only a real change.
    SetNeedChange(true);
    Change();
}

void TvgSpinBox::PlusClick(TPersistent*) {
    SetFocus();
    StepBy(FIncrement);
    SetNeedChange(true);
    Change();
}

void TvgSpinBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    if (Key == vkUp || Key == vkDown) {
        const float before = FValue;
        StepBy(Key == vkUp ? FIncrement : -FIncrement);
        // At Max 10 the Up key asks for 11 and is clamped to 10, so nothing is committed, yet the
        // key still counts as used.
        if (FValue != before) {
            SetNeedChange(true);
            Change();
        }
        Key = 0;
        return;
    }
    TvgCustomTextBox::KeyDown(Key, KeyChar, Shift);
}

TVariant TvgSpinBox::GetData() { return TVariant(double(FValue)); }

void TvgSpinBox::SetData(const TVariant& Value) {
    if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = [m](TPersistent* Sender) {
            if (m) m(Sender);
        };
    } else {
        SetValue(float(Value.ToFloat()));
    }
}

void TvgSpinBox::ApplyStyleParts() {
    TvgCustomTextBox::ApplyStyleParts();
    // Where the style has no such part, or one of another type, the pointer stays as it was and
    // the arrow keys still step the value.
    if (auto* minus = dynamic_cast<TvgCustomButton*>(FindResource("minusbutton"))) {
        FMinus = minus;
        FMinus->OnClick = [this](TPersistent* Sender) { MinusClick(Sender); };
    }
    if (auto* plus = dynamic_cast<TvgCustomButton*>(FindResource("plusbutton"))) {
        FPlus = plus;
        FPlus->OnClick = [this](TPersistent* Sender) { PlusClick(Sender); };
    }
}

void TvgSpinBox::FreeStyleParts() {
    // The buttons are not owned, so the pointers are dropped before the base class takes over.
    FMinus = nullptr;
    FPlus = nullptr;
    TvgCustomTextBox::FreeStyleParts();
}

const TClassInfo& TvgHudNumberBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudNumberBox", &TvgNumberBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudNumberBox>());
    return info;
}

const TClassInfo& TvgHudSpinBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudSpinBox", &TvgSpinBox::StaticClassInfo(), TComponent::Factory<TvgHudSpinBox>());
    return info;
}

const std::vector<const TClassInfo*>& vgTextBoxClasses() {
    static const std::vector<const TClassInfo*> classes = {
        &TvgTextBox::StaticClassInfo(),      &TvgRoundTextBox::StaticClassInfo(),    &TvgNumberBox::StaticClassInfo(),
        &TvgSpinBox::StaticClassInfo(),      &TvgTextBoxClearBtn::StaticClassInfo(), &TvgHudTextBox::StaticClassInfo(),
        &TvgHudNumberBox::StaticClassInfo(), &TvgHudRoundTextBox::StaticClassInfo(), &TvgHudSpinBox::StaticClassInfo(),
    };
    return classes;
}

void vgRegisterTextBoxClasses() {
    // The editors' styles hold circle buttons.
    vgRegisterControlClasses();
    for (const TClassInfo* c : vgButtonClasses()) RegisterClass(*c);
    // Registered by itself because the list used below leaves it out, although the number and spin
    // boxes descend from it.
    RegisterClass(TvgCustomTextBox::StaticClassInfo());
    for (const TClassInfo* c : vgTextBoxClasses()) RegisterClass(*c);
}
