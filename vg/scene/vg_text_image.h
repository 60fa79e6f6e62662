#pragma once
// Visual objects that draw content: a text with a font (automatic size, stretching), an image in
// one of four wrap modes or as nine slices, and a paint box whose handler draws.
#include <memory>
#include <string>

#include "vg_bitmap.h"
#include "vg_font.h"
#include "vg_shapes.h"

enum TvgImageWrap { vgImageOriginal, vgImageFit, vgImageStretch, vgImageTile };

class TvgText : public TvgShape {
    VG_DECLARE_CLASS
public:
    explicit TvgText(TComponent* AOwner);
    ~TvgText() override;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    TvgFont& Font() const { return *FFont; }
    void SetFont(const TvgFont& Value);
    TvgTextAlign VertTextAlign() const { return FVertTextAlign; }
    void SetVertTextAlign(TvgTextAlign Value);
    TvgTextAlign HorzTextAlign() const { return FHorzTextAlign; }
    void SetHorzTextAlign(TvgTextAlign Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);

    virtual void FontChanged(TPersistent* Sender);
    void AdjustSize();
    void Realign() override;
    void Paint() override;
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    TvgRect GetOverflowRect() override;

private:
    // Repaints what the text covers now, before a change moves or replaces it.
    void RepaintBeforeChange();
    std::string FText;
    std::unique_ptr<TvgFont> FFont;
    TvgTextAlign FVertTextAlign = vgTextAlignCenter;
    TvgTextAlign FHorzTextAlign = vgTextAlignCenter;
    bool FWordWrap = true;
    bool FAutoSize = false;
    bool FStretch = false;
    bool FAdjusting = false;
};

class TvgImage : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgImage(TComponent* AOwner);
    ~TvgImage() override;

    TvgBitmap& Bitmap() const { return *FBitmap; }
    void SetBitmap(const TvgBitmap& Value);
    TvgBounds& BitmapMargins() const { return *FBitmapMargins; }
    TvgImageWrap WrapMode() const { return FWrapMode; }
    void SetWrapMode(TvgImageWrap Value);
    bool DisableInterpolation() const { return FDisableInterpolation; }
    void SetDisableInterpolation(bool Value) { FDisableInterpolation = Value; }
    TNotifyEvent OnBitmapLoaded;

    virtual void BitmapChanged(TPersistent* Sender);
    void Paint() override;
    TVariant GetData() override;
    // The image packed as an object (its bitmap goes with it). SetData takes the bitmap of a packed
    // image, assigns any other packed object that is a picture, and takes other values as a file
    // name; a name of no readable image leaves the bitmap as it was.
    void SetData(const TVariant& Value) override;
    // Bitmap draws of the last Paint (tests count tiles and slices with it).
    int LastDrawCount() const { return FDraws; }

private:
    std::unique_ptr<TvgBitmap> FBitmap;
    std::unique_ptr<TvgBitmap> FBuffer;
    std::unique_ptr<TvgBounds> FBitmapMargins;
    TvgImageWrap FWrapMode = vgImageFit;
    bool FDisableInterpolation = false;
    int FDraws = 0;
};

using TvgPaintEvent = std::function<void(TPersistent* Sender, TvgCanvas* Canvas)>;

class TvgPaintBox : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgPaintBox(TComponent* AOwner) : TvgVisualObject(AOwner) {}
    void Paint() override;
    TvgPaintEvent OnPaint;  // the box's own drawing, with the canvas only
};
