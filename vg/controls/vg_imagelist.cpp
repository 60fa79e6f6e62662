/*
 * Holds bitmaps drawn to a common size and saves them as one binary block. Add scales a picture
 * into a new bitmap and appends it, so an index stays good until Clear. The block starts with the
 * number of images, and each image follows as a byte length and its encoded bytes. ReadImages and
 * WriteImages must keep to the same layout.
 */
#include "vg_imagelist.h"

#include <cstring>
#include <string>

#include "vg_canvas.h"

const TClassInfo& TvgImageList::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgImageList;
        TClassInfo c("TvgImageList", &TComponent::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Width", TPropKind::Integer, [](const C& o) { return int64_t(o.FWidth); },
            [](C& o, const TVariant& v) { o.SetWidth(int(v.ToInt())); }, int64_t(32));
        c.AddProperty<C>(
            "Height", TPropKind::Integer, [](const C& o) { return int64_t(o.FHeight); },
            [](C& o, const TVariant& v) { o.SetHeight(int(v.ToInt())); }, int64_t(32));
        return c;
    }();
    return info;
}

TvgImageList::TvgImageList(TComponent* AOwner) : TComponent(AOwner) {}

TvgImageList::~TvgImageList() { Clear(); }

int TvgImageList::Add(const TvgBitmap& Bitmap) {
    // Takes the size set at this moment; a later SetWidth or SetHeight does not redraw bitmaps
    // already held.
    auto b = std::make_unique<TvgBitmap>(FWidth, FHeight);
    TvgRect r = vgRect(0, 0, float(Bitmap.Width()), float(Bitmap.Height()));
    vgFitRect(r, vgRect(0, 0, float(FWidth), float(FHeight)));
    TvgCanvas* c = b->GetCanvas();
    if (c && !Bitmap.IsEmpty() && c->BeginScene()) {
        // The fitted picture may not cover the whole bitmap, so the margin is cleared to
        // transparent first.
        c->Clear(0);
        c->DrawBitmap(const_cast<TvgBitmap&>(Bitmap), vgRect(0, 0, float(Bitmap.Width()), float(Bitmap.Height())), r, 1,
                      false);
        c->EndScene();
    }
    // Runs even when nothing was drawn, so an empty source still takes up an index.
    FImages.push_back(std::move(b));
    return Count() - 1;
}

void TvgImageList::Clear() { FImages.clear(); }

TvgBitmap* TvgImageList::GetBitmap(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FImages[size_t(Index)].get();
}

void TvgImageList::DefineProperties(TFiler& Filer) {
    TComponent::DefineProperties(Filer);
    // The last argument keeps an empty list from writing the property at all.
    Filer.DefineBinaryProperty(
        "Images", [this](const TBytes& d) { ReadImages(d); }, [this] { return WriteImages(); }, Count() > 0);
}

namespace {

uint32_t ReadU32(const TBytes& d, size_t& pos) {
    // pos never passes the end, so this unsigned subtraction can't wrap. The check on the image
    // size relies on the same rule.
    if (d.size() - pos < 4) throw EReadError("Image list data ends inside a length at byte " + std::to_string(pos));
    // Lowest byte first, whatever the machine's own order: bytes 44, 1, 0, 0 give 44 + 256 = 300.
    uint32_t v = uint32_t(d[pos]) | uint32_t(d[pos + 1]) << 8 | uint32_t(d[pos + 2]) << 16 | uint32_t(d[pos + 3]) << 24;
    pos += 4;
    return v;
}

void WriteU32(TBytes& d, uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

// Appends after the bitmaps already held. A count or size that runs past the data stops the read
// with an error; the bitmaps read before it stay.
void TvgImageList::ReadImages(const TBytes& Data) {
    size_t pos = 0;
    const uint32_t count = ReadU32(Data, pos);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = ReadU32(Data, pos);
        if (Data.size() - pos < size)
            throw EReadError("Image list data is shorter than its image " + std::to_string(i) + " says");
        // The decoder gets a copy of just this image's bytes, and pos moves on by the stated size
        // however many of them it reads.
        TMemoryStream s(TBytes(Data.begin() + std::ptrdiff_t(pos), Data.begin() + std::ptrdiff_t(pos + size)));
        pos += size;
        FImages.push_back(TvgBitmap::CreateFromStream(s));
    }
}

TBytes TvgImageList::WriteImages() const {
    TBytes out;
    WriteU32(out, uint32_t(Count()));
    for (const auto& b : FImages) {
        // Each image goes to its own stream first because its length has to stand before its
        // bytes.
        TMemoryStream s;
        b->SaveToStream(s);
        WriteU32(out, uint32_t(s.Bytes().size()));
        out.insert(out.end(), s.Bytes().begin(), s.Bytes().end());
    }
    return out;
}
