#pragma once
// The splitter: dragged, it resizes the aligned neighbour on its side within the room the other
// aligned children leave.
#include "vg_control.h"

// The window layer's split cursor: across a top or bottom splitter (Vertical), else along a left
// or right one.
int vgSplitCursor(bool Vertical);

class TvgSplitter : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgSplitter(TComponent* AOwner);

    float MinSize() const { return FMinSize; }
    void SetMinSize(float Value) { FMinSize = Value; }
    bool ShowGrip() const { return FShowGrip; }
    void SetShowGrip(bool Value);
    float MaxSize() const { return FMaxSize; }

    // The aligned neighbour just outside the splitter's edge; nullptr for other alignments.
    TvgVisualObject* FindControl();

    void SetAlign(TvgAlign Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void Paint() override;

protected:
    void ApplyStyleParts() override;

private:
    bool LeftRight() const;
    float CalcSplitSize(float X, float Y, float& Split);
    void UpdateControlSize();

    bool FPressed = false;
    TWeakRef<TvgVisualObject> FControl;  // the neighbour being resized; it may go while dragged
    TvgPoint FDownPos;
    float FMinSize = 20;
    float FMaxSize = 0;
    float FNewSize = 0;
    float FOldSize = 0;
    float FSplit = 0;
    bool FShowGrip = true;
};
