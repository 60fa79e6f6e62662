/*
 * Declares the classes whose state is a float value held inside a range. The style supplies a
 * track's thumb, and GetThumb links the two so that the thumb's mouse handlers can call back into
 * the track. The scroll bar is a friend of the track because it writes the track's fields
 * directly, which changes them without events, and it must realign the track afterwards. The
 * derived track and scroll bar classes differ from their bases in class name and at most a
 * constructor default.
 */
#pragma once
// The range controls: the draggable thumb, tracks (a value between Min and Max with an optional
// viewport and snapping step), the focusable track bar, and the scroll bars that drive the tracks
// and arrow buttons of their style.
#include <vector>

#include "vg_control.h"
#include "vg_orientation.h"

class TvgCustomTrack;

class TvgThumb : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgThumb(TComponent* AOwner);
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    bool Pressed() const { return FPressed; }

private:
    friend class TvgCustomTrack;
    TvgCustomTrack* FTrack = nullptr;  // the track that looked the thumb up last
    // Where the thumb was grabbed, measured along the track from the value's place; set by
    // MouseDown and read by MouseMove.
    TvgPoint FDownOffset;
    bool FPressed = false;
};

class TvgCustomTrack : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCustomTrack(TComponent* AOwner);

    float Value() const { return FValue; }
    // The published property calls this through a member pointer, so an override in a derived
    // class is used there too.
    virtual void SetValue(float X);
    float Min() const { return FMin; }
    virtual void SetMin(float X);
    float Max() const { return FMax; }
    virtual void SetMax(float X);
    float ViewportSize() const { return FViewportSize; }
    void SetViewportSize(float X);
    float Frequency() const { return FFrequency; }
    void SetFrequency(float X);
    TvgOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TvgOrientation Value);
    bool FixedSizeThumb() const { return FFixedSizeThumb; }
    void SetFixedSizeThumb(bool Value);
    bool Tracking() const { return FTracking; }
    // Off means that a drag fires OnTracking alone and OnChange waits for the release.
    void SetTracking(bool Value) { FTracking = Value; }
    // Whether the thumb is pressed at this moment, unlike Tracking, which is a setting.
    bool IsTracking();

    TNotifyEvent OnChange;
    TNotifyEvent OnTracking;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void Realign() override;

    // The thumb's place in the track's coordinates.
    TvgRect GetThumbRect();
    // The style's thumb, which then points back to this track; nullptr without one.
    TvgThumb* GetThumb();

protected:
    void ApplyStyleParts() override;

    friend class TvgThumb;
    friend class TvgScrollBar;
    // Snaps, clamps, fires and moves the thumb; Force skips the test for an unchanged value.
    void DoSetValue(float X, bool Force);
    // Sends the present value again although it has not changed; the thumb uses it on release.
    void SetValueForced(float X);
    // An FViewportSize of 0 stands for no viewport: a press on the track then jumps to the pointer
    // instead of paging.
    float FValue = 0, FMin = 0, FMax = 100, FViewportSize = 0;
    TvgOrientation FOrientation = vgHorizontal;
    bool FFixedSizeThumb = false;
    bool FTracking = true;
    // The snapping step; 0 turns snapping off and makes the keys step by 1.
    float FFrequency = 0;
};

class TvgTrack : public TvgCustomTrack {
    VG_DECLARE_CLASS
public:
    explicit TvgTrack(TComponent* AOwner) : TvgCustomTrack(AOwner) {}
};

class TvgTrackBar : public TvgCustomTrack {
    VG_DECLARE_CLASS
public:
    explicit TvgTrackBar(TComponent* AOwner);
};

class TvgHudTrack : public TvgTrack {
    VG_DECLARE_CLASS
public:
    explicit TvgHudTrack(TComponent* AOwner) : TvgTrack(AOwner) {}
};

class TvgHudTrackBar : public TvgTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHudTrackBar(TComponent* AOwner) : TvgTrackBar(AOwner) {}
};

class TvgScrollBar : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgScrollBar(TComponent* AOwner);

    float Value() const { return FValue; }
    void SetValue(float X);
    float Min() const { return FMin; }
    void SetMin(float X);
    float Max() const { return FMax; }
    void SetMax(float X);
    float ViewportSize() const { return FViewportSize; }
    void SetViewportSize(float X);
    TvgOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TvgOrientation Value);
    bool FixedSizeThumb() const { return FFixedSizeThumb; }
    void SetFixedSizeThumb(bool Value);
    float SmallChange() const { return FSmallChange; }
    void SetSmallChange(float Value) { FSmallChange = Value; }

    TNotifyEvent OnChange;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void Realign() override;

    void TrackChanged(TPersistent* Sender);
    void MinusButtonClick(TPersistent* Sender);
    void PlusButtonClick(TPersistent* Sender);

private:
    void UpdateTrack(const char* Part, TvgOrientation Forced);
    void UpdateButton(const char* Part, bool Shown, bool Minus);

    // The master copy: UpdateTrack writes these values into both tracks, so a change made to a
    // track lasts only if it comes back through TrackChanged.
    float FValue = 0, FMin = 0, FMax = 100, FViewportSize = 0;
    TvgOrientation FOrientation = vgHorizontal;
    float FSmallChange = 1;
    bool FFixedSizeThumb = false;
    // Set while Realign runs, to stop it from entering itself.
    bool FAligning = false;
};

class TvgSmallScrollBar : public TvgScrollBar {
    VG_DECLARE_CLASS
public:
    explicit TvgSmallScrollBar(TComponent* AOwner);
};

class TvgHudScrollBar : public TvgScrollBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHudScrollBar(TComponent* AOwner) : TvgScrollBar(AOwner) {}
};
