#pragma once
// TvgImageList: a component holding bitmaps of one size for actions and bitmap buttons. Each
// bitmap added is fitted into Width x Height; the list travels in the form stream as the binary
// property "Images".
#include <memory>
#include <vector>

#include "vg_bitmap.h"
#include "vg_component.h"

class TvgImageList : public TComponent {
    VG_DECLARE_CLASS
public:
    explicit TvgImageList(TComponent* AOwner = nullptr);
    ~TvgImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int Value) { FWidth = Value; }
    void SetHeight(int Value) { FHeight = Value; }
    int Count() const { return int(FImages.size()); }

    // Appends a copy of Bitmap fitted to the list's size; the index of the copy.
    int Add(const TvgBitmap& Bitmap);
    void Clear();
    // nullptr out of range; the list keeps the bitmap.
    TvgBitmap* GetBitmap(int Index) const;

    void DefineProperties(TFiler& Filer) override;

private:
    void ReadImages(const TBytes& Data);
    TBytes WriteImages() const;

    std::vector<std::unique_ptr<TvgBitmap>> FImages;
    int FWidth = 32;
    int FHeight = 32;
};
