#pragma once
// TvgBitmapStateButton: a button without a style of its own that paints one of three bitmaps
// (normal, hot while the mouse is over it, down while pressed).
#include <memory>
#include <vector>

#include "vg_buttons.h"

class TvgBitmapStateButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapStateButton(TComponent* AOwner = nullptr);
    ~TvgBitmapStateButton() override;

    // The three bitmaps change through their own objects (Assign, loading); the button repaints
    // when the normal one changes.
    TvgBitmap& Bitmap() const { return *FBitmap; }
    TvgBitmap& BitmapDown() const { return *FBitmapDown; }
    TvgBitmap& BitmapHot() const { return *FBitmapHot; }
    // The bitmap Paint draws now.
    TvgBitmap& CurrentBitmap() const;

    // Styled only through a named Resource: by default the button paints its bitmaps alone.
    void ApplyResource() override;
    void StartTriggerAnimation(TvgObject* AInstance, const std::string& ATrigger) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Paint() override;

private:
    std::unique_ptr<TvgBitmap> FBitmap, FBitmapDown, FBitmapHot;
};

const std::vector<const TClassInfo*>& vgBitmapStateButtonClasses();
