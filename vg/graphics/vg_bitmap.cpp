/*
 * Holds a picture as one buffer of premultiplied cells and provides resizing, per-cell edits,
 * drawing, loading and saving. A new size passes CheckSize and then RecreateBits, which discards
 * the old pixels together with the cached canvas. Drawing goes through the canvas that GetCanvas
 * makes on first use, while files and streams go to a filter made anew for each operation. A
 * bitmap can also stand for another one through a resource link, and Assign then copies the link
 * in place of the pixels.
 */
#include "vg_bitmap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "vg_canvas.h"

TvgFilterClass DefaultFilterClass = nullptr;
TvgBitmapCanvasFactory DefaultBitmapCanvasFactory = nullptr;

namespace {

// Pixels beyond this would not be a picture of this program but a fault of its input.
constexpr int64_t kMaxCells = int64_t(1) << 28;

// Converting NaN or a double outside int's range to int is undefined in C++, so the value is
// brought into range first: 1e12 gives 2147483647 and NaN gives 0.
int ClampToInt(double v) {
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Null while no filter class is set. The file methods then do nothing, while the stream methods
// throw.
std::unique_ptr<TvgFilter> MakeFilter() { return DefaultFilterClass ? DefaultFilterClass() : nullptr; }

}  // namespace

// ---- TvgFilter

const TClassInfo& TvgFilter::StaticClassInfo() {
    // No factory is passed, because TvgFilter has pure virtual methods and cannot be created
    // itself.
    static const TClassInfo info("TvgFilter", &TPersistent::StaticClassInfo());
    return info;
}

std::string TvgFilter::GetFileTypes() { return {}; }
TvgPoint TvgFilter::GetImageSize(const std::string&) { return {}; }

// ---- TvgBitmap

const TClassInfo& TvgBitmap::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgBitmap", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgBitmap>());
        // The link itself is not stored; the ResourceName property below carries it, and
        // ResourceBitmap turns the name back into a link on demand. An object that is no
        // IvgBitmapSource casts to null and so clears the link.
        c.AddReference<TvgBitmap>(
             "Resource", [](const TvgBitmap& b) { return b.FResource ? b.FResource->LinkObject() : nullptr; },
             [](TvgBitmap& b, TPersistent* v) { b.SetResource(dynamic_cast<IvgBitmapSource*>(v)); })
            .Stored = [](const TPersistent&) { return false; };
        c.AddProperty<TvgBitmap>(
            "ResourceName", TPropKind::String, [](const TvgBitmap& b) { return b.FResourceName; },
            [](TvgBitmap& b, const TVariant& v) { b.SetResourceName(v.ToString()); }, TVariant(""));
        c.AddProperty<TvgBitmap>(
            "LosslessSaving", TPropKind::Boolean, [](const TvgBitmap& b) { return b.LosslessSaving; },
            [](TvgBitmap& b, const TVariant& v) { b.LosslessSaving = v.ToBool(); }, TVariant(false));
        return c;
    }();
    return info;
}

// Callers run this before they touch any field, so a throw leaves the bitmap as it was. The
// product is taken in 64 bits because two ints can overflow: 16384 x 16384 is exactly the limit
// and passes, one more column throws. Zero and negative sizes pass too and give a bitmap without
// pixels.
void TvgBitmap::CheckSize(int AWidth, int AHeight) {
    if (AWidth > 0 && AHeight > 0 && int64_t(AWidth) * AHeight > kMaxCells)
        throw EvgBitmapError("A bitmap of " + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                             " pixels is too large");
}

// The unnamed flag is ignored: cells are premultiplied either way. A size that is not positive is
// kept as given, but FBits stays null, which is what IsEmpty tests.
TvgBitmap::TvgBitmap(int AWidth, int AHeight, bool) {
    CheckSize(AWidth, AHeight);
    FWidth = AWidth;
    FHeight = AHeight;
    RecreateBits();
}

std::unique_ptr<TvgBitmap> TvgBitmap::CreateFromStream(TStream& AStream) {
    auto bitmap = std::make_unique<TvgBitmap>(0, 0);
    bitmap->LoadFromStream(AStream);
    return bitmap;
}

// Always returns a bitmap of Bitmap's size; when the mask's size differs, its cells are all zero.
std::unique_ptr<TvgBitmap> TvgBitmap::CreateFromBitmapAndMask(const TvgBitmap& Bitmap, const TvgBitmap& Mask) {
    auto result = std::make_unique<TvgBitmap>(Bitmap.Width(), Bitmap.Height());
    if (result->IsEmpty() || Mask.Width() != Bitmap.Width() || Mask.Height() != Bitmap.Height()) return result;
    const size_t n = size_t(Bitmap.Width()) * Bitmap.Height();
    // The alpha is read from bits 16 to 23 of the mask cell, its red byte, and replaces the
    // bitmap's own alpha. Adding 127 before the division rounds to nearest: channel 200 under
    // alpha 128 gives (25600 + 127) / 255 = 100.
    for (size_t i = 0; i < n; ++i) {
        // Cells are premultiplied: the bitmap's colour is scaled by the mask's alpha.
        const uint32_t alpha = (Mask.FBits[i] >> 16) & 0xFF;
        const uint32_t color = Bitmap.FBits[i];
        auto scaled = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
        result->FBits[i] =
            alpha << 24 | scaled((color >> 16) & 0xFF) << 16 | scaled((color >> 8) & 0xFF) << 8 | scaled(color & 0xFF);
    }
    return result;
}

TvgBitmap::~TvgBitmap() {
    // Fired while Handle still has its value, so a handler can release what it refers to.
    Fire(OnDestroyHandle);
    // Without this the resource would later notify a bitmap that no longer exists.
    if (FResource) FResource->RemoveFreeNotify(this);
    FCanvas.reset();
    Handle = 0;
}

// Expects FWidth and FHeight to hold the new size already. The destroy events come first, while
// the old Handle and pixels still exist. The canvas goes before the buffer it draws into, so a
// pointer obtained from GetCanvas must not be kept across a resize.
void TvgBitmap::RecreateBits() {
    Fire(OnBitmapDestroy);
    Fire(OnDestroyHandle);
    Handle = 0;
    FCanvas.reset();
    FBits.reset();
    if (FWidth > 0 && FHeight > 0) {
        FBits = std::make_unique<uint32_t[]>(size_t(FWidth) * FHeight);
        // The buffer is zeroed already; this call also raises OnChange, which is how SetWidth and
        // SetHeight report a change when pixels exist.
        Clear(0);
    }
    NeedUpdate = true;
    Fire(OnBitmapCreate);
}

// Changing the size loses the picture, since nothing is copied over. An equal size returns early
// and keeps pixels, canvas and handle.
void TvgBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth == FWidth && AHeight == FHeight) return;
    CheckSize(AWidth, AHeight);
    FWidth = AWidth;
    FHeight = AHeight;
    RecreateBits();
    Fire(OnChange);
}

void TvgBitmap::SetWidth(int Value) {
    if (Value == FWidth) return;
    CheckSize(Value, FHeight);
    FWidth = Value;
    RecreateBits();
}

void TvgBitmap::SetHeight(int Value) {
    if (Value == FHeight) return;
    CheckSize(FWidth, Value);
    FHeight = Value;
    RecreateBits();
}

uint32_t* TvgBitmap::GetScanline(int y) const {
    if (!FBits || y < 0 || y >= FHeight) return nullptr;
    return FBits.get() + size_t(y) * FWidth;
}

// Gives the cell as stored, premultiplied, and 0 for a position outside the picture.
uint32_t TvgBitmap::GetPixels(int x, int y) const {
    if (!FBits || x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    return FBits[size_t(y) * FWidth + x];
}

// AColor is a plain colour and is premultiplied here. The int product cannot overflow, because
// CheckSize limits it to 2^28.
void TvgBitmap::Clear(uint32_t AColor) {
    if (!FBits) return;
    vgFillLongwords(FBits.get(), FWidth * FHeight, vgPremultiplyAlpha(AColor));
    Fire(OnChange);
    NeedUpdate = true;
}

// Left and top are cut towards zero while right and bottom are rounded, so an edge at 1.7 starts
// filling at column 1. OnChange is not fired here; BitmapChanged lets the caller do it.
void TvgBitmap::ClearRect(const TvgRect& ARect, uint32_t AColor) {
    if (!FBits) return;
    int left = std::max(0, ClampToInt(std::trunc(ARect.Left)));
    int top = std::max(0, ClampToInt(std::trunc(ARect.Top)));
    int right = std::min(FWidth, ClampToInt(vgRound(ARect.Right)));
    int bottom = std::min(FHeight, ClampToInt(vgRound(ARect.Bottom)));
    // An inverted rectangle shrinks to nothing instead of giving a negative extent. A left or top
    // beyond the bitmap would push right or bottom out as well, hence the return that follows.
    bottom = std::max(bottom, top);
    right = std::max(right, left);
    if (left > FWidth || top > FHeight) return;
    vgFillLongwordsRect(FBits.get(), FWidth, FHeight, left, top, right, bottom, vgPremultiplyAlpha(AColor));
    NeedUpdate = true;
}

void TvgBitmap::BitmapChanged() { Fire(OnChange); }

// The picture's centre moves to the origin, the turn is made there, and half the new size moves
// the result back to start at 0. For 100 x 50 at 90 degrees the corners (±50, ±25) land on (±25,
// ±50), so Bounds is 50 x 100 and the last move is (25, 50). Bounds is taken before that move and
// stays centred on the origin, so use its size, not its position.
TvgMatrix vgTurnAboutCentre(float Width, float Height, float Angle, TvgRect& Bounds) {
    TvgMatrix m = IdentityMatrix;
    m.m31 = -Width / 2;
    m.m32 = -Height / 2;
    m = vgMatrixMultiply(m, vgCreateRotationMatrix(vgDegToRad(Angle)));
    const TvgPoint corners[4] = {{0, 0}, {Width, 0}, {Width, Height}, {0, Height}};
    TvgPoint turned[4];
    for (int i = 0; i < 4; ++i) turned[i] = vgPointFromVector(vgVectorTransform(vgVectorFromPoint(corners[i]), m));
    Bounds = vgBoundsOfPoints(turned);
    TvgMatrix move = IdentityMatrix;
    move.m31 = vgRectWidth(Bounds) / 2;
    move.m32 = vgRectHeight(Bounds) / 2;
    return vgMatrixMultiply(m, move);
}

void TvgBitmap::Rotate(float Angle) {
    if (Angle == 0 || !std::isfinite(Angle)) return;  // an angle that is not a number would leave a picture of no size
    TvgRect b;
    const TvgMatrix m = vgTurnAboutCentre(float(FWidth), float(FHeight), Angle, b);

    // The turned picture is drawn into a bitmap of its own, since source and target cannot share
    // cells. It may exceed the size limit: 16384 x 16384 at 45 degrees needs about 23170 x 23170
    // and throws, with this picture unchanged.
    TvgBitmap turnedBitmap(ClampToInt(std::trunc(vgRectWidth(b))), ClampToInt(std::trunc(vgRectHeight(b))));
    if (FBits && !turnedBitmap.IsEmpty()) {
        TvgCanvas* canvas = turnedBitmap.GetCanvas();
        if (!canvas || !canvas->BeginScene()) return;  // nothing to draw with: keep the picture rather than lose it
        canvas->SetMatrix(m);
        const TvgRect whole = vgRect(0, 0, float(FWidth), float(FHeight));
        canvas->DrawBitmap(*this, whole, whole, 1, false);
        canvas->EndScene();
    }
    // Assign takes over size and pixels and also drops any resource link and name, as the
    // temporary bitmap has none.
    Assign(turnedBitmap);
    Fire(OnChange);
}

// Half the rows are enough, as each swap settles two: with 5 rows, 0 swaps with 4, 1 with 3, and
// row 2 stays.
void TvgBitmap::FlipHorizontal() {
    if (FBits)
        for (int y = 0; y < FHeight / 2; ++y)
            std::swap_ranges(GetScanline(y), GetScanline(y) + FWidth, GetScanline(FHeight - 1 - y));
    Fire(OnChange);
}

void TvgBitmap::FlipVertical() {
    if (FBits)
        for (int y = 0; y < FHeight; ++y) std::reverse(GetScanline(y), GetScanline(y) + FWidth);
    Fire(OnChange);
}

// Colour bytes are scaled by the old alpha, so they are unscaled before the alpha turns and scaled
// again after. An opaque cell ends with alpha 0 and loses its colour, so inverting twice does not
// restore the picture.
void TvgBitmap::InvertAlpha() {
    if (FBits) {
        for (size_t i = 0, n = size_t(FWidth) * FHeight; i < n; ++i) {
            const uint32_t c = vgUnpremultiplyAlpha(FBits[i]);
            FBits[i] = vgPremultiplyAlpha((c & 0x00FFFFFFu) | (255 - (c >> 24)) << 24);
        }
    }
    Fire(OnChange);
}

// Recolours the shape and keeps its soft edges: each cell's alpha becomes the opacity of Color
// there, about 0.5 for 128. Cells with alpha 0 are left alone.
void TvgBitmap::FillColor(uint32_t Color) {
    if (FBits) {
        for (size_t i = 0, n = size_t(FWidth) * FHeight; i < n; ++i) {
            const uint32_t a = FBits[i] >> 24;
            if (a > 0) FBits[i] = vgPremultiplyAlpha(vgApplyOpacity(Color, float(a) / 255));
        }
    }
    NeedUpdate = true;
    Fire(OnChange);
}

std::vector<uint8_t> TvgBitmap::CreateMask() const {
    std::vector<uint8_t> mask(FBits ? size_t(FWidth) * FHeight : 0);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(FBits[i] >> 24);
    return mask;
}

// Cuts the mask's shape out: 255 erases a cell, 51 leaves it 80 percent, 0 skips it. Mask rows are
// taken to be FWidth bytes long, as CreateMask makes them. DstX and DstY shift the mask, so with
// DstX 2 column 5 reads mask column 3; a negative shift starts inside the mask.
void TvgBitmap::ApplyMask(std::span<const uint8_t> Mask, int DstX, int DstY) {
    if (FBits) {
        for (int y = std::max(0, DstY); y < FHeight && y - DstY < FHeight; ++y) {
            for (int x = std::max(0, DstX); x < FWidth && x - DstX < FWidth; ++x) {
                const size_t index = size_t(y - DstY) * FWidth + size_t(x - DstX);
                if (index >= Mask.size()) continue;  // a mask smaller than the bitmap covers only what it holds
                const uint8_t m = Mask[index];
                if (m == 0) continue;
                uint32_t& cell = FBits[size_t(y) * FWidth + x];
                cell = vgPremultiplyAlpha(vgApplyOpacity(vgUnpremultiplyAlpha(cell), float(255 - m) / 255));
            }
        }
    }
    NeedUpdate = true;
    Fire(OnChange);
}

// Never returns null; without pixels or a canvas the thumbnail comes back undrawn.
std::unique_ptr<TvgBitmap> TvgBitmap::CreateThumbnail(int AWidth, int AHeight) const {
    auto thumb = std::make_unique<TvgBitmap>(AWidth, AHeight);
    if (!FBits || thumb->IsEmpty()) return thumb;
    if (TvgCanvas* canvas = thumb->GetCanvas(); canvas && canvas->BeginScene()) {
        // The canvas only reads the source; it takes a mutable bitmap to cache its back-end handle.
        canvas->DrawThumbnail(const_cast<TvgBitmap&>(*this), float(AWidth), float(AHeight));
        canvas->EndScene();
    }
    return thumb;
}

// The bitmap keeps the canvas and hands out a plain pointer. When the factory answers null,
// nothing is cached and the next call tries again.
TvgCanvas* TvgBitmap::GetCanvas() {
    if (!FCanvas && DefaultBitmapCanvasFactory) FCanvas = DefaultBitmapCanvasFactory(*this);
    return FCanvas.get();
}

// A missing file or a failed decode is silent: the caller sees no OnChange. The error_code
// overload keeps the file check from throwing.
void TvgBitmap::LoadFromFile(const std::string& AFileName, float Rotate) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AFileName, ec)) return;
    if (auto filter = MakeFilter(); filter && filter->LoadFromFile(AFileName, Rotate, *this)) Fire(OnChange);
}

void TvgBitmap::LoadThumbnailFromFile(const std::string& AFileName, float AFitWidth, float AFitHeight,
                                      bool UseEmbedded) {
    if (auto filter = MakeFilter();
        filter && filter->LoadThumbnailFromFile(AFileName, AFitWidth, AFitHeight, UseEmbedded, *this))
        Fire(OnChange);
}

void TvgBitmap::SaveToFile(const std::string& AFileName, const std::string& Params) {
    if (auto filter = MakeFilter()) filter->SaveToFile(AFileName, *this, Params);
}

void TvgBitmap::LoadFromStream(TStream& Stream) {
    auto filter = MakeFilter();
    if (!filter) throw EReadError("No image filter is installed to decode a bitmap");
    bool ok;
    if (Stream.Position() == 0) {
        ok = filter->LoadFromStream(Stream, *this);
    } else {
        // A picture inside a longer stream is copied out first, so the filter always gets a stream
        // that starts with the image data.
        TMemoryStream rest(Stream.ReadRest());
        ok = filter->LoadFromStream(rest, *this);
    }
    if (!ok) throw EReadError("The image data of a bitmap could not be decoded");
    Fire(OnChange);
}

void TvgBitmap::SaveToStream(TStream& Stream) {
    auto filter = MakeFilter();
    if (!filter) throw EWriteError("No image filter is installed to encode a bitmap");
    // Always lossless: a stored picture must come back as it was, opaque or not.
    if (!filter->SaveToStream(Stream, *this, "png", ""))
        throw EWriteError("A bitmap of " + std::to_string(FWidth) + " x " + std::to_string(FHeight) +
                          " pixels could not be encoded");
}

// Written only when pixels exist. Reading goes through LoadFromStream, so damaged data raises
// EReadError and good data fires OnChange.
void TvgBitmap::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "PNG",
        [this](const TBytes& data) {
            TMemoryStream stream(data);
            LoadFromStream(stream);
        },
        [this] {
            TMemoryStream stream;
            SaveToStream(stream);
            return stream.Bytes();
        },
        FBits != nullptr);
}

void TvgBitmap::Assign(const TPersistent& Source) {
    const auto* src = dynamic_cast<const TvgBitmap*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    if (src == this) return;
    // The cast is needed because ResourceBitmap may resolve the source's name and store the link
    // it finds.
    auto* source = const_cast<TvgBitmap*>(src);
    if (source->ResourceBitmap()) {
        SetResource(source->FResource);
        SetResourceName(source->FResourceName);
        Fire(OnChange);
        return;
    }
    // With no resource bitmap to share, link and name are cleared and the cells copied. SetSize
    // makes both buffers equal in length, which the copy relies on.
    SetResource(nullptr);
    SetResourceName("");
    SetSize(src->FWidth, src->FHeight);
    if (FBits && src->FBits) vgMoveLongwords(src->FBits.get(), FBits.get(), FWidth * FHeight);
    NeedUpdate = true;
    Fire(OnChange);
}

// Called when a linked object dies; dropping the link keeps FResource from dangling.
void TvgBitmap::FreeNotification(TPersistent* AObject) { vgDropLink(FResource, FResourceObject, AObject); }

void TvgBitmap::SetResource(IvgBitmapSource* Value) {
    if (!vgSetLink<IvgBitmapSource>(this, FResource, FResourceObject, Value, FResourceName,
                                    TvgLinkName::AfterNotifyClearOnUnlink))
        return;
    Fire(OnChange);
}

// Stores the name without looking it up. A link already held still takes precedence in
// ResourceBitmap.
void TvgBitmap::SetResourceName(const std::string& Value) {
    if (Value == FResourceName) return;
    FResourceName = Value;
    Fire(OnChange);
}

TvgBitmap* TvgBitmap::ResourceBitmap() {
    if (FResource) return FResource->GetResourceBitmap();
    if (FResourceName.empty()) return nullptr;
    // A name that is found becomes a link, which spares later lookups and fires OnChange through
    // SetResource. An unknown name gives null and is looked up again next time.
    if (auto* source = dynamic_cast<IvgBitmapSource*>(vgFindObjectByResourceName(FResourceName))) SetResource(source);
    return FResource ? FResource->GetResourceBitmap() : nullptr;
}
