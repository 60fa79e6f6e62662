#pragma once
// The extended controls: the phone-style icon button, the magnifying dock bar, the drop target,
// the plot grid of axis and grid lines, the zoomable image viewer, and the unit's registration of
// the extended and compound controls.
#include <memory>
#include <string>
#include <vector>

#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"
#include "vg_visual.h"

class TvgImage;
class TvgRectangle;

// A bitmap button drawn as a rounded icon tile with its text underneath.
class TvgIPhoneButton : public TvgBitmapButton {
    VG_DECLARE_CLASS
public:
    explicit TvgIPhoneButton(TComponent* AOwner);
    ~TvgIPhoneButton() override;

    // Changing this brush in place recolours the tile at once.
    TvgBrush& Background() const { return *FBackground; }
    // Assigning another brush has no effect: only changes made to the brush itself count.
    void SetBackground(const TvgBrush& Value);
    void BackgroundChanged(TPersistent* Sender);

protected:
    void ApplyStyleParts() override;

private:
    std::unique_ptr<TvgBrush> FBackground;
};

// A row of square items at the bottom that grow near the mouse (built from code only).
class TvgDockBar : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgDockBar(TComponent* AOwner);

    float MaxSize() const { return FMaxSize; }
    void SetMaxSize(float Value) { FMaxSize = Value; }  // takes effect at the next layout
    float MinSize() const { return FMinSize; }
    void SetMinSize(float Value) { FMinSize = Value; }
    TvgPoint MousePos() const { return FMousePos; }

    void Realign() override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseLeave() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void Paint() override;

private:
    TvgPoint FMousePos{0, 0};  // (0, 0): no mouse
    float FMaxSize = 64, FMinSize = 32;
    bool FDockAligning = false;
};

// A framed area that takes whatever is dropped on it and hands it to OnDroped.
class TvgDropTarget : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgDropTarget(TComponent* AOwner);

    // A hint for the drop handler (say, the file types it wants); the control itself ignores it.
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    TvgDragDropEvent OnDroped;

    void DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) override;
    void DragDrop(const TvgDragObject& Data, TvgPoint Point) override;

private:
    std::string FFilter;
};

class TvgPlotGrid : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgPlotGrid(TComponent* AOwner);
    ~TvgPlotGrid() override;

    float Marks() const { return FMarks; }
    void SetMarks(float Value);
    float Frequency() const { return FFrequency; }
    void SetFrequency(float Value);
    TvgBrush& LineFill() const { return *FLineFill; }
    void SetLineFill(const TvgBrush& Value) { FLineFill->Assign(Value); }

    void Paint() override;

private:
    float FMarks = 25, FFrequency = 5;
    std::unique_ptr<TvgBrush> FLineFill;
};

// A scroll box that shows one bitmap, centred while it is smaller than the view, zoomed by the wheel.
class TvgImageViewer : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgImageViewer(TComponent* AOwner);
    ~TvgImageViewer() override;

    TvgBitmap& Bitmap() const;
    void SetBitmap(const TvgBitmap& Value);
    TvgBrush& BackgroundFill() const;
    void SetBackgroundFill(const TvgBrush& Value);
    float BitmapScale() const { return FScale; }
    // Kept within 0.01 .. 10; the view realigns and centres.
    void SetBitmapScale(float Value);
    bool MouseScaling() const { return FMouseScaling; }
    void SetMouseScaling(bool Value) { FMouseScaling = Value; }
    bool ShowBackground() const { return FShowBackground; }
    void SetShowBackground(bool Value);
    TvgImage* Image() const { return FImage; }
    TvgRectangle* Back() const { return FBack; }

    // Zooms so that the whole bitmap fits; a bitmap that fits already stays at its own size.
    void BestFit();
    TvgRect GetContentBounds() override;
    void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
    // The bitmap, packed as the image object that holds it.
    TVariant GetData() override;
    // Null: a 1 x 1 bitmap; a packed picture: copied; any other value: a file name to load. A file
    // that is no readable image leaves the bitmap as it was, as the image object does.
    void SetData(const TVariant& Value) override;

private:
    void BitmapChanged(TPersistent* Sender);

    TvgRectangle* FBack = nullptr;
    TvgImage* FImage = nullptr;
    float FScale = 1;
    bool FMouseScaling = true;
    bool FShowBackground = false;
};

const std::vector<const TClassInfo*>& vgExtControlClasses();
// Registers the extended and compound controls under their palette categories; once.
void vgRegisterExtControlClasses();
