#pragma once
// Small value displays: the progress bar (an indicator part sized to the value), the activity
// indicator (a rotating busy sign drawn by itself) and the angle button (a dial turned with the
// mouse).
#include <array>

#include "vg_control.h"
#include "vg_orientation.h"

class TvgFloatAnimation;

class TvgProgressBar : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgProgressBar(TComponent* AOwner);

    float Min() const { return FMin; }
    void SetMin(float Value) { FMin = Value; }
    float Max() const { return FMax; }
    void SetMax(float Value) { FMax = Value; }
    float Value() const { return FValue; }
    void SetValue(float X);
    TvgOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TvgOrientation Value);
    // The indicator the orientation uses (the style's part), nullptr without one.
    TvgVisualObject* Indicator();

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void Realign() override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;
    void ChildAdded(TvgObject* AObject) override;
    void ChildRemoving(TvgObject* AObject) override;

private:
    enum TPart { ptHTrack, ptVTrack, ptTrack, ptHIndicator, ptVIndicator, ptCount };
    TvgObject* Part(TPart P);
    void FindParts();
    void UpdateIndicator();

    float FMin = 0, FValue = 0, FMax = 100;
    TvgOrientation FOrientation = vgHorizontal;
    bool FAligning = false;
    // The style's parts, found once per style; a part destroyed meanwhile sends them looked up again.
    std::array<TWeakRef<TvgObject>, ptCount> FParts;
    unsigned FPartsHeld = 0;  // bit per part found
    bool FPartsFound = false;
};

enum TvgAniIndicatorStyle { vgAniIndicatorLine, vgAniIndicatorCircle };

class TvgAniIndicator : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgAniIndicator(TComponent* AOwner);

    // Runs the rotation; this replaces the usual meaning of Enabled for the class.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TvgAniIndicatorStyle Style() const { return FStyle; }
    void SetStyle(TvgAniIndicatorStyle Value);
    // The clock the drawing reads: the invisible layout's rotation in degrees.
    float Phase() const;
    TvgFloatAnimation* Animation() const { return FAni; }

    void Paint() override;

private:
    TvgVisualObject* FLayout = nullptr;  // owned as a child
    TvgFloatAnimation* FAni = nullptr;   // owned as the layout's child
    bool FEnabled = false;
    TvgAniIndicatorStyle FStyle = vgAniIndicatorLine;
};

class TvgAngleButton : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgAngleButton(TComponent* AOwner);

    float Value() const { return FValue; }
    void SetValue(float X);
    float Frequency() const { return FFrequency; }
    void SetFrequency(float Value) { FFrequency = Value; }
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    bool ShowValue() const { return FShowValue; }
    void SetShowValue(bool Value);
    // The value as the dial writes it: rounded to whole degrees (halves to even), then "°".
    std::string ValueText() const;

    TNotifyEvent OnChange;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

protected:
    void ApplyStyleParts() override;

private:
    void UpdateTick();
    void UpdateText();

    bool FPressing = false;
    TvgPoint FOldPos;
    float FSaveValue = 0;
    float FValue = 0;
    float FFrequency = 0;
    bool FTracking = true;
    bool FShowValue = false;
};

class TvgHudAngleButton : public TvgAngleButton {
    VG_DECLARE_CLASS
public:
    explicit TvgHudAngleButton(TComponent* AOwner) : TvgAngleButton(AOwner) {}
};
