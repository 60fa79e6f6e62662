#pragma once
// Layouts: invisible containers that only arrange their children. TvgLayout is the plain one,
// TvgScaledLayout scales its children, TvgGridLayout puts them into equal cells, TvgSplitLayout
// has no behaviour of its own, and TvgNonVGLayout keeps a view that paints itself (in place of a
// native window) glued over its place in the scene.
#include <memory>
#include <vector>

#include "vg_orientation.h"
#include "vg_visual.h"

class TvgTimer;
class TvgNonVGLayout;

class TvgLayout : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgLayout(TComponent* AOwner = nullptr);
    void Paint() override;
};

class TvgScaledLayout : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgScaledLayout(TComponent* AOwner = nullptr);
    float OriginalWidth() const { return FOriginalWidth; }
    float OriginalHeight() const { return FOriginalHeight; }
    void SetOriginalWidth(float Value);
    void SetOriginalHeight(float Value);
    void SetWidth(float Value) override;
    void SetHeight(float Value) override;
    TvgMatrix GetChildrenMatrix() override;
    void Paint() override;
    void Realign() override;

private:
    void FollowSize();
    float FOriginalWidth;
    float FOriginalHeight;
};

class TvgGridLayout : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgGridLayout(TComponent* AOwner = nullptr);
    float ItemWidth() const { return FItemWidth; }
    float ItemHeight() const { return FItemHeight; }
    TvgOrientation Orientation() const { return FOrientation; }
    void SetItemWidth(float Value);
    void SetItemHeight(float Value);
    void SetOrientation(TvgOrientation Value);
    void Realign() override;

private:
    float FItemWidth = 64;
    float FItemHeight = 64;
    TvgOrientation FOrientation = vgHorizontal;
    bool FAligning = false;
};

class TvgSplitLayout : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgSplitLayout(TComponent* AOwner = nullptr);
};

// What a TvgNonVGLayout hosts: a view outside the object tree with bounds in scene coordinates,
// a visibility of its own, and its own painting (release notes, help pages). The view is not
// owned by the layout; freeing it first makes the layout forget it.
class TvgHostedView {
public:
    TvgHostedView() = default;
    TvgHostedView(const TvgHostedView&) = delete;
    TvgHostedView& operator=(const TvgHostedView&) = delete;
    virtual ~TvgHostedView();

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value) { FVisible = Value; }
    // Draws the view into ARect of the canvas (the hosting layout's local rect).
    virtual void PaintView(TvgCanvas* Canvas, const TvgRect& ARect);

private:
    friend class TvgNonVGLayout;
    std::vector<TvgNonVGLayout*> FHosts;  // told when the view goes away
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = false;
};

class TvgNonVGLayout : public TvgLayout {
    VG_DECLARE_CLASS
public:
    explicit TvgNonVGLayout(TComponent* AOwner = nullptr);
    ~TvgNonVGLayout() override;

    TvgHostedView* NonVGControl() const { return FControl; }
    void SetNonVGControl(TvgHostedView* Value);
    TvgTimer* VisibleTimer() const { return FVisibleTimer.get(); }

    void MatrixChanged(TPersistent* Sender) override;
    bool CheckParentVisible() override;
    void Realign() override;
    void Paint() override;

protected:
    void VisibleTimerTimer(TPersistent* Sender);

private:
    friend class TvgHostedView;
    void ViewFreed(TvgHostedView* View);
    void PlaceControl();

    TvgHostedView* FControl = nullptr;
    std::unique_ptr<TvgTimer> FVisibleTimer;
};

// The layout classes in their streaming order (category "Layout").
const std::vector<const TClassInfo*>& vgLayoutClasses();
