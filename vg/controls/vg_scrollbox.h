#pragma once
// The scroll box: a styled window onto content larger than itself. Its children live in a moving
// content object under the style's visible area ("content"); the style's scroll bars, the wheel
// and, when asked, dragging with an animated fling give the offset. List boxes, memos, tree views
// and grids build on it through its eight content operations.
#include "vg_control.h"
#include "vg_track.h"

class TvgScrollBox;
class TvgFloatAnimation;

class TvgScrollContent : public TvgContent {
    VG_DECLARE_CLASS
public:
    explicit TvgScrollContent(TComponent* AOwner);

    void AddObject(TvgObject* AObject) override;
    void RemoveObject(TvgObject* AObject) override;
    TvgRect GetUpdateRect() override;
    TvgRect GetClipRect() override;
    void Paint() override;
    void PaintChildren() override;
    bool PaintsChild(TvgVisualObject* AChild) override;
    TvgVisualObject* ObjectByPoint(float X, float Y) override;
    bool IsScrollContent() const override { return true; }

private:
    TvgScrollBox* Box() const;  // the parent when it is a scroll box, asked anew each time
    bool FPainting = false;
    TvgRect FPaintView{};  // while painting: the shown part with a margin, in content units
};

class TvgScrollBox : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgScrollBox(TComponent* AOwner);
    ~TvgScrollBox() override;

    void AddObject(TvgObject* AObject) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
    void Realign() override;
    void EndUpdate() override;
    bool ChildFocused(TvgVisualObject* AObject) override;

    // ---- the operations descendants override, in this order
    virtual void ContentAddObject(TvgObject* AObject);
    virtual void ContentBeforeRemoveObject(TvgObject* AObject);
    virtual void ContentRemoveObject(TvgObject* AObject);
    virtual void HScrollChange(TPersistent* Sender);
    virtual void VScrollChange(TPersistent* Sender);
    virtual TvgRect GetContentBounds();
    virtual void PaintContent(TvgCanvas* Canvas, const TvgRect& ARect);
    virtual void RealignContent(const TvgRect& ARect);

    // ---- for descendants
    TvgRect ViewportRect();
    float VScrollOffset();
    float HScrollOffset();

    void Centre();
    void ScrollTo(float Dx, float Dy);
    void InViewRect(const TvgRect&) {}
    float ClientWidth();
    float ClientHeight();

    TvgScrollContent* Content() const { return FContent; }
    TvgScrollBar* HScrollBar() const { return FHScrollBar; }
    TvgScrollBar* VScrollBar() const { return FVScrollBar; }
    TvgVisualObject* ContentLayout() const { return FContentLayout; }
    TvgPoint ScrollDesign() const { return FScrollDesign; }
    bool IsDown() const { return FDown; }
    TvgFloatAnimation* HScrollAni() const { return FHScrollAni; }
    TvgFloatAnimation* VScrollAni() const { return FVScrollAni; }

    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value) { FAutoHide = Value; }
    bool DisableMouseWheel() const { return FDisableMouseWheel; }
    void SetDisableMouseWheel(bool Value) { FDisableMouseWheel = Value; }
    bool Animated() const { return FAnimated; }
    void SetAnimated(bool Value) { FAnimated = Value; }
    bool MouseTracking() const { return FMouseTracking; }
    void SetMouseTracking(bool Value) { FMouseTracking = Value; }
    bool ShowScrollBars() const { return FShowScrollBars; }
    void SetShowScrollBars(bool Value);
    bool ShowSizeGrip() const { return FShowSizeGrip; }
    void SetShowSizeGrip(bool Value);
    bool UseSmallScrollBars() const { return FUseSmallScrollBars; }
    void SetUseSmallScrollBars(bool Value);
    bool FixedSizeThumbs() const { return FFixedSizeThumbs; }
    void SetFixedSizeThumbs(bool Value);

    // The content moved under the view (a scroll bar, the wheel, a drag): things placed beside the
    // content in absolute terms follow it from here.
    TNotifyEvent OnScroll;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    void UpdateScrollBars();
    TvgScrollBar* BindBar(const char* Part, bool Vertical);
    void HideBar(const char* Part);
    TvgFloatAnimation* ScrollAni(TvgScrollBar* Bar, TvgFloatAnimation*& Slot);
    void AnimateTo(TvgScrollBar* Bar, TvgFloatAnimation*& Slot, float Target);

    bool FAutoHide = true;
    bool FDisableMouseWheel = false;
    bool FDown = false;
    TvgFloatAnimation* FHScrollAni = nullptr;
    TvgFloatAnimation* FVScrollAni = nullptr;
    bool FAnimated = true;
    bool FShowScrollBars = true;
    bool FShowSizeGrip = false;
    bool FMouseTracking = false;
    bool FUseSmallScrollBars = false;
    bool FFixedSizeThumbs = false;
    TvgPoint FScrollDesign;
    TvgScrollContent* FContent = nullptr;
    TvgScrollBar* FHScrollBar = nullptr;
    TvgScrollBar* FVScrollBar = nullptr;
    TvgVisualObject* FContentLayout = nullptr;
    TvgPoint FDownPos;
    TvgPoint FLastDelta;
    TvgPoint FCurrentPos;
    bool FScrollAligning = false;
    bool FEndingUpdate = false;
    bool FScrollRealignDue = false;
};

class TvgVertScrollBox : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgVertScrollBox(TComponent* AOwner);
    TvgRect GetContentBounds() override;
};

class TvgFramedScrollBox : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgFramedScrollBox(TComponent* AOwner) : TvgScrollBox(AOwner) {}
};

class TvgFramedVertScrollBox : public TvgVertScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgFramedVertScrollBox(TComponent* AOwner);
};
