#pragma once
// TvgBitmap: the raster image of the GUI library, Width x Height premultiplied ARGB cells, row-major,
// the top row first, each row Width cells long: the layout of Cairo's ARGB32 with a stride of
// Width * 4, so the back-end wraps the pixels without a copy. Image files are decoded and encoded by
// a filter (TvgFilter) of the class the back-end installs in DefaultFilterClass; forms and styles
// carry bitmaps as the binary stream property "PNG".
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vg_colors.h"
#include "vg_links.h"
#include "vg_types.h"

class TvgBitmap;
class TvgCanvas;  // the drawing surface; made by the canvas back-end

// A bitmap that cannot be made (a size whose pixels would not fit in memory).
class EvgBitmapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decoder and encoder of image files. A filter is made for one operation and freed right after.
class TvgFilter : public TPersistent {
    VG_DECLARE_CLASS
public:
    virtual std::string GetFileTypes();
    virtual TvgPoint GetImageSize(const std::string& AFileName);
    // Decoders leave the size and premultiplied pixels in Bitmap and answer true on success.
    virtual bool LoadFromFile(const std::string& AFileName, float Rotate, TvgBitmap& Bitmap) = 0;
    virtual bool LoadThumbnailFromFile(const std::string& AFileName, float AFitWidth, float AFitHeight,
                                       bool UseEmbedded, TvgBitmap& Bitmap) = 0;
    virtual bool SaveToFile(const std::string& AFileName, TvgBitmap& Bitmap, const std::string& Params) = 0;
    virtual bool LoadFromStream(TStream& AStream, TvgBitmap& Bitmap) = 0;
    // Format is "png" or "jpeg"; Params such as "quality=100".
    virtual bool SaveToStream(TStream& AStream, TvgBitmap& Bitmap, const std::string& Format,
                              const std::string& Params) = 0;

protected:
    TvgFilter() = default;
};

// The filter class of the active back-end; empty until the back-end's start-up sets it.
using TvgFilterClass = std::unique_ptr<TvgFilter> (*)();
extern TvgFilterClass DefaultFilterClass;

// How a bitmap gets its canvas; set by the canvas back-end. The canvas it makes draws straight
// into the bitmap's pixels with the identity matrix.
using TvgBitmapCanvasFactory = std::shared_ptr<TvgCanvas> (*)(TvgBitmap& ABitmap);
extern TvgBitmapCanvasFactory DefaultBitmapCanvasFactory;

// The matrix that turns a Width x Height picture by Angle degrees about its centre into the bounds of
// its turned corners, whose size it gives.
TvgMatrix vgTurnAboutCentre(float Width, float Height, float Angle, TvgRect& Bounds);

class TvgBitmap : public TPersistent, public IvgFreeNotify {
    VG_DECLARE_CLASS
public:
    TvgBitmap() : TvgBitmap(0, 0) {}
    TvgBitmap(int AWidth, int AHeight, bool APremulAlpha = true);
    static std::unique_ptr<TvgBitmap> CreateFromStream(TStream& AStream);
    static std::unique_ptr<TvgBitmap> CreateFromBitmapAndMask(const TvgBitmap& Bitmap, const TvgBitmap& Mask);
    ~TvgBitmap() override;

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& filer) override;
    void FreeNotification(TPersistent* AObject) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetSize(int AWidth, int AHeight);
    bool IsEmpty() const { return FBits == nullptr; }

    uint32_t* StartLine() const { return FBits.get(); }
    uint32_t* GetScanline(int y) const;
    uint32_t GetPixels(int x, int y) const;
    uintptr_t Handle = 0;
    bool NeedUpdate = false;

    virtual void Clear(uint32_t AColor);
    virtual void ClearRect(const TvgRect& ARect, uint32_t AColor);
    void BitmapChanged();

    void Rotate(float Angle);  // draws through the canvas; without one the picture stays as it is
    void FlipHorizontal();     // upside down: row y swaps with row Height-1-y
    void FlipVertical();       // left and right: column x swaps with column Width-1-x
    void InvertAlpha();
    void FillColor(uint32_t Color);
    std::vector<uint8_t> CreateMask() const;
    void ApplyMask(std::span<const uint8_t> Mask, int DstX = 0, int DstY = 0);
    std::unique_ptr<TvgBitmap> CreateThumbnail(int AWidth, int AHeight) const;

    // The canvas drawing into these pixels; nullptr while no canvas back-end is installed.
    TvgCanvas* GetCanvas();

    // Files and streams go through a filter of DefaultFilterClass.
    void LoadFromFile(const std::string& AFileName, float Rotate = 0);
    void LoadThumbnailFromFile(const std::string& AFileName, float AFitWidth, float AFitHeight,
                               bool UseEmbedded = true);
    void SaveToFile(const std::string& AFileName, const std::string& Params = "");
    void LoadFromStream(TStream& Stream);  // EReadError when no filter is installed or it fails
    void SaveToStream(TStream& Stream);    // EWriteError likewise

    // Link to a named bitmap resource.
    IvgBitmapSource* Resource() const { return FResource; }
    void SetResource(IvgBitmapSource* Value);
    const std::string& GetResourceName() const { return FResourceName; }
    void SetResourceName(const std::string& Value);
    TvgBitmap* ResourceBitmap();

    bool LosslessSaving = false;
    TNotifyEvent OnChange;
    TNotifyEvent OnThreadLoaded;
    TNotifyEvent OnBitmapCreate;
    TNotifyEvent OnBitmapDestroy;
    TNotifyEvent OnDestroyHandle;

private:
    void RecreateBits();
    void Fire(const TNotifyEvent& event) {
        if (event) event(this);
    }
    static void CheckSize(int AWidth, int AHeight);

    std::unique_ptr<uint32_t[]> FBits;
    int FHeight = 0;
    int FWidth = 0;
    IvgBitmapSource* FResource = nullptr;
    TPersistent* FResourceObject = nullptr;  // FResource as the object that tells when it dies
    std::string FResourceName;
    std::shared_ptr<TvgCanvas> FCanvas;
};
