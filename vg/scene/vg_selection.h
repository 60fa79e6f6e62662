/*
 * Declares scene objects that are worked with the mouse by overriding the hit test, mouse and
 * paint methods of TvgVisualObject. A drag passes through MouseDown, MouseMove and MouseUp, and
 * its state lives in private flags that other code can read but not set. Callers hook in through
 * OnChange and OnTrack, which are public members assigned directly, without a setter.
 */
#pragma once
// Objects for editing a scene with the mouse: TvgSelection moves and resizes its parent's child
// area with a dashed frame and four round corner grips, TvgSelectionPoint is one grip dragged
// around its parent, TvgDesignFrame an empty placeholder of the designer.
#include "vg_visual.h"

class TvgSelection : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgSelection(TComponent* AOwner);

    bool ParentBounds() const { return FParentBounds; }
    // Only stores the flag, so a change asks for no repaint by itself; SetProportional works the
    // same way.
    void SetParentBounds(bool Value) { FParentBounds = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value) { FProportional = Value; }
    float GripSize() const { return FGripSize; }
    void SetGripSize(float Value);
    TNotifyEvent OnChange, OnTrack;

    // What the current drag does and which grips are hot (for the look and for tests).
    bool Moving() const { return FMove; }
    bool ResizingLeftTop() const { return FLeftTop; }
    bool ResizingRightTop() const { return FRightTop; }
    bool ResizingRightBottom() const { return FRightBottom; }
    bool ResizingLeftBottom() const { return FLeftBottom; }
    bool LeftTopHot() const { return FLeftTopHot; }
    bool RightTopHot() const { return FRightTopHot; }
    bool RightBottomHot() const { return FRightBottomHot; }
    bool LeftBottomHot() const { return FLeftBottomHot; }

    TvgRect GetAbsoluteRect() override;
    bool PointInObject(float X, float Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseLeave() override;
    void Paint() override;

private:
    TvgRect GripRect(float Cx, float Cy) const;
    void ResizeCorner(TvgPoint Local);

    bool FParentBounds = true;
    bool FHideSelection = false;
    int FMinSize = 15;
    bool FProportional = false;
    float FGripSize = 3;
    // Internal state without an accessor, unlike the settings above it; it starts as 1.
    float FRatio = 1;
    // Separate flags for moving the whole and for resizing by each corner. They start false, so a
    // new object has no drag running.
    bool FMove = false, FLeftTop = false, FLeftBottom = false, FRightTop = false, FRightBottom = false;
    // Kept apart from the drag flags, so a grip can be hot while nothing is being dragged.
    bool FLeftTopHot = false, FLeftBottomHot = false, FRightTopHot = false, FRightBottomHot = false;
    // The braces set both points to zero, so they hold defined values before the first press.
    TvgPoint FDownPos{}, FMovePos{};
};

class TvgSelectionPoint : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgSelectionPoint(TComponent* AOwner);

    bool ParentBounds() const { return FParentBounds; }
    void SetParentBounds(bool Value) { FParentBounds = Value; }
    float GripSize() const { return FGripSize; }
    void SetGripSize(float Value);
    bool Pressed() const { return FPressed; }
    TNotifyEvent OnChange, OnTrack;

    TvgRect GetUpdateRect() override;
    bool PointInObject(float X, float Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Paint() override;
    // The size setters are virtual, so a size set through a base pointer also reaches this class.
    void SetWidth(float Value) override;
    void SetHeight(float Value) override;

private:
    bool FParentBounds = true;
    float FGripSize = 3;
    bool FPressed = false;
};

class TvgDesignFrame : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgDesignFrame(TComponent* AOwner) : TvgVisualObject(AOwner) {}
    TNotifyEvent OnChange, OnTrack;
    // The empty body replaces the inherited Paint and does not call it, so the frame draws nothing
    // here.
    void Paint() override {}
};

void vgRegisterSelectionClasses();  // under "Design"
