/*
 * Reads and writes pictures through gdk-pixbuf, converting between its straight-alpha bytes and
 * the bitmap's premultiplied 32-bit cells. Every load passes through Decode, which gathers the
 * bytes, picks a loader by signature and refuses oversized pictures; the result is then copied,
 * turned or scaled into the caller's bitmap. A save first settles the writer and its options, then
 * copies the cells to a pixbuf whose encoded bytes flow back through a callback. The stream
 * adapter turns standard exceptions into result codes, so that they do not unwind through the C
 * library's frames during encoding.
 */
#include "vg_filter_pixbuf.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Clock.h"
#include "vg_backend.h"

namespace {

// Outside pictures larger than this are faults of their input: the program's own pictures are small,
// and a loader allocates the announced size before it has seen the pixels.
constexpr int64_t kMaxDecodeCells = int64_t(1) << 25;
// Bounds the encoded bytes held in memory, 256 MiB, whatever size the picture announces.
constexpr size_t kMaxEncodedBytes = size_t(256) << 20;

// Drops one reference only, so a TPixbuf must be given a reference of its own, either from a
// function that returns a new pixbuf or through g_object_ref.
struct TPixbufUnref {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using TPixbuf = std::unique_ptr<GdkPixbuf, TPixbufUnref>;

// ---- pixel conversion; rounding both ways makes premultiplied cells survive a round trip

uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a == 0) return 0;
    // Adding 127 before the division rounds to the nearest value: 200 at alpha 128 gives 25727 /
    // 255 = 100.
    auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
    return uint32_t(a) << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
}

void Unpremultiply(uint32_t cell, uint8_t* rgba) {
    const uint32_t a = cell >> 24;
    rgba[3] = uint8_t(a);
    // A clear cell has no colour left to recover, and dividing by its alpha would be a division by
    // zero.
    if (a == 0) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        return;
    }
    // The inverse, rounded by half of alpha: 100 at alpha 128 gives 25564 / 128 = 199, which
    // premultiplies to 100 again. The cap matters for cells whose channel exceeds their alpha,
    // which would otherwise wrap in the byte.
    auto un = [a](uint32_t c) { return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
    rgba[0] = un((cell >> 16) & 0xFF);
    rgba[1] = un((cell >> 8) & 0xFF);
    rgba[2] = un(cell & 0xFF);
}

// Cells must have room for width * height values; they are written without gaps between rows.
void PixbufToCells(const GdkPixbuf* pb, uint32_t* cells) {
    const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const bool alpha = gdk_pixbuf_get_has_alpha(pb);
    const guint8* pixels = gdk_pixbuf_read_pixels(pb);
    for (int y = 0; y < h; ++y) {
        // Rows of a pixbuf may be padded, so each is found by its stride and not by where the last
        // one ended. The size_t cast keeps the offset out of int range limits.
        const guint8* p = pixels + size_t(y) * stride;
        uint32_t* row = cells + size_t(y) * w;
        // Without alpha a pixel has only three bytes, and p[3] would belong to the next pixel or
        // lie past the end.
        for (int x = 0; x < w; ++x, p += n) row[x] = Premultiply(p[0], p[1], p[2], alpha ? p[3] : 255);
    }
}

// The bitmap as a straight-alpha pixbuf; without alpha for encoders that have none.
TPixbuf CellsToPixbuf(const TvgBitmap& bitmap, bool withAlpha) {
    const int w = bitmap.Width(), h = bitmap.Height();
    TPixbuf pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, w, h));
    // The pixbuf's memory could not be had; the save then reports failure.
    if (!pb) return nullptr;
    const int n = gdk_pixbuf_get_n_channels(pb.get()), stride = gdk_pixbuf_get_rowstride(pb.get());
    guint8* pixels = gdk_pixbuf_get_pixels(pb.get());
    for (int y = 0; y < h; ++y) {
        guint8* p = pixels + size_t(y) * stride;
        const uint32_t* row = bitmap.GetScanline(y);
        for (int x = 0; x < w; ++x, p += n) {
            uint8_t rgba[4];
            Unpremultiply(row[x], rgba);
            // N is 3 or 4, so a pixbuf without alpha simply drops the fourth byte. Clear cells
            // become black there, as Unpremultiply gives them no colour.
            std::copy(rgba, rgba + n, p);
        }
    }
    return pb;
}

// ---- decoding

// What the loader announced of the picture.
struct TLoadInfo {
    // Width and Height mean nothing until this is set, which is how GetImageSize tells an
    // unreadable file.
    bool Prepared = false;
    int Width = 0, Height = 0;
    // Makes Decode throw the result away; Width and Height still hold the announced size.
    bool TooLarge = false;
};

// Called by the loader from within a write or close, once it has parsed the size. Data is the
// TLoadInfo given at connection, which must outlive the loader.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* info = static_cast<TLoadInfo*>(data);
    info->Prepared = true;
    info->Width = width;
    info->Height = height;
    // The product is taken in 64 bits, since 65536 * 65536 does not fit an int.
    if (int64_t(width) * height > kMaxDecodeCells) {
        info->TooLarge = true;
        gdk_pixbuf_loader_set_size(loader, 1, 1);  // decode nothing worth the memory
    }
}

int32_t LittleEndian32(const uint8_t* p) {
    // The top byte is widened to unsigned first: shifted as an int, a value of 128 or more would
    // reach the sign bit.
    return int32_t(uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}

// Checks a BMP's header against the bytes that are there: the loader allocates the announced header,
// palette and rows before it reads them.
bool PlausibleBmp(const uint8_t* data, size_t size) {
    // Enough for the fields of the short header, the last of which ends at byte 26.
    if (size < 26) return false;
    const int32_t header = LittleEndian32(data + 14);
    if (header != 12 && header != 16 && header != 40 && header != 52 && header != 56 && header != 64 && header != 108 &&
        header != 124)
        return false;
    const uint32_t pixelStart = uint32_t(LittleEndian32(data + 10));
    if (pixelStart > size) return false;
    // The 12-byte header stores width and height as unsigned 16-bit numbers, the others as signed
    // 32-bit ones.
    const bool core = header == 12;
    const int64_t w = core ? (data[18] | data[19] << 8) : std::abs(int64_t(LittleEndian32(data + 18)));
    // A negative height marks rows stored top-down, so only its magnitude counts. Widening before
    // abs matters because the lowest 32-bit value has no positive counterpart.
    const int64_t h = core ? (data[20] | data[21] << 8) : std::abs(int64_t(LittleEndian32(data + 22)));
    if (w > 65535 || h > 65535 || w * h > kMaxDecodeCells) return false;
    // The fields read below do not exist in the short header.
    if (core) return true;
    // The colour count read below occupies bytes 46 to 49.
    if (size < 50) return false;
    const int bpp = data[28] | data[29] << 8;
    const uint32_t compression = uint32_t(LittleEndian32(data + 30));
    if (uint32_t(LittleEndian32(data + 46)) > 256) return false;  // no real palette is larger
    if (compression == 0 || compression == 3) {                   // uncompressed rows must all be there
        if (bpp <= 0 || bpp > 32) return false;
        // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
        // 3 words, 12 bytes.
        const int64_t rowBytes = (w * bpp + 31) / 32 * 4;
        if (int64_t(pixelStart) + rowBytes * h > int64_t(size)) return false;
    }
    return true;
}

// A GIF's logical screen within the cells we decode: the loader allocates its whole canvas from these
// two header fields before any frame is read (a 20-byte file could ask for gigabytes).
bool PlausibleGif(const uint8_t* data, size_t size) {
    // The two size fields end at byte 10, just after the six-byte signature and version.
    if (size < 10) return false;
    const int64_t w = data[6] | data[7] << 8;
    const int64_t h = data[8] | data[9] << 8;
    return w * h <= kMaxDecodeCells;
}

// The loader for the formats this filter reads, told by their signatures; nullptr for anything
// else. Only these loaders see outside data.
const char* LoaderFor(const uint8_t* data, size_t size) {
    // The length is compared first, so data shorter than a signature is not read past its end.
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return size >= magic.size() && std::equal(magic.begin(), magic.end(), data);
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
    if (starts({0xFF, 0xD8, 0xFF})) return "jpeg";
    // A GIF that fails its check is refused here and not offered to another loader; the same goes
    // for a BMP below.
    if (starts({'G', 'I', 'F', '8'})) return PlausibleGif(data, size) ? "gif" : nullptr;
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A})) return "tiff";
    if (starts({0x00, 0x00, 0x01, 0x00})) return "ico";
    if (starts({'B', 'M'})) return PlausibleBmp(data, size) ? "bmp" : nullptr;
    return nullptr;
}

// The image that starts at the stream's position; nullptr when it cannot be decoded. SizeOnly
// feeds the loader only until it has announced the picture's size (in Info) and decodes nothing.
TPixbuf Decode(TStream& stream, TLoadInfo& Info, bool SizeOnly = false) {
    // Read whole first, so the header can be checked against the data that follows it.
    TvgStreamAdapter adapter(&stream, TvgStreamOwnership::Reference);
    // Collected from the stream's current position to its end, so a successful read leaves nothing
    // behind the picture for the caller.
    std::vector<uint8_t> data;
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
        uint32_t got = 0;
        if (adapter.Read(chunk.data(), uint32_t(chunk.size()), &got) != TvgStreamResult::Ok || got == 0) break;
        // Tested before the chunk is appended, so the buffer never grows past the limit.
        if (data.size() + got > kMaxEncodedBytes) return nullptr;
        data.insert(data.end(), chunk.begin(), chunk.begin() + got);
    }
    // The type comes from the content alone; a file's extension plays no part in loading.
    const char* type = data.empty() ? nullptr : LoaderFor(data.data(), data.size());
    GdkPixbufLoader* loader = type ? gdk_pixbuf_loader_new_with_type(type, nullptr) : nullptr;
    if (!loader) return nullptr;
    // Must be connected before the first write, because the size may be announced during it.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &Info);
    if (SizeOnly) {
        constexpr size_t kStep = 4096;
        // The callback sets Prepared inside the write, which ends the loop; small steps keep the
        // loader from seeing much more than the header.
        for (size_t at = 0; at < data.size() && !Info.Prepared; at += kStep)
            if (!gdk_pixbuf_loader_write(loader, data.data() + at, std::min(kStep, data.size() - at), nullptr)) break;
        // A loader has to be closed before its last reference is dropped, also after a failed
        // write.
        gdk_pixbuf_loader_close(loader, nullptr);  // cut short on purpose: its complaint does not matter
        g_object_unref(loader);
        return nullptr;
    }
    bool ok = gdk_pixbuf_loader_write(loader, data.data(), data.size(), nullptr);
    // Close comes first in the expression so that it runs even when the write failed. It can fail
    // by itself, for instance when the data ends too early.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    TPixbuf result;
    // For an oversized picture the loader may well succeed, but with the 1 x 1 substitute asked
    // for in OnSizePrepared.
    if (ok && !Info.TooLarge) {
        // The pixbuf belongs to the loader, so a reference is taken before the loader is released
        // below.
        if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) result.reset(GDK_PIXBUF(g_object_ref(pb)));
    }
    g_object_unref(loader);
    return result;
}

// A file that cannot be opened throws, while one that opens but cannot be decoded gives nullptr;
// callers turn only the latter into false.
TPixbuf DecodeFile(const std::string& name) {
    TFileStream file(name, TFileStream::fmOpenRead);  // EFOpenError
    TLoadInfo info;
    return Decode(file, info);
}

void SetPixels(TvgBitmap& bitmap, const GdkPixbuf* pb) {
    // Sized and cleared first: the picture replaces what the bitmap held, also at the same size.
    bitmap.SetSize(gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb));
    // An empty bitmap has no first row to write to.
    if (bitmap.IsEmpty()) return;
    PixbufToCells(pb, bitmap.StartLine());
    bitmap.NeedUpdate = true;
}

// ---- encoding

gboolean WriteToAdapter(const gchar* buf, gsize count, GError** error, gpointer data) {
    auto* adapter = static_cast<TvgStreamAdapter*>(data);
    while (count > 0) {
        // The adapter counts in 32 bits and gsize may be wider, so large buffers go out in parts
        // of at most 1 GiB.
        const uint32_t part = uint32_t(std::min<gsize>(count, 1u << 30));
        uint32_t written = 0;
        // A short write counts as failure, since the encoder has no way to resume in the middle of
        // a buffer.
        if (adapter->Write(buf, part, &written) != TvgStreamResult::Ok || written != part) {
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "Stream write error");
            return FALSE;
        }
        buf += part;
        count -= part;
    }
    return TRUE;
}

// Keys and Values are parallel: the option at an index of one has its value at the same index of
// the other.
struct TEncoding {
    std::string Format;
    std::vector<std::string> Keys, Values;
    bool Alpha = true;
};

// The gdk-pixbuf writer and its options for a MIME type; false when there is none.
bool PrepareEncoding(const std::string& mime, const std::string& params, TEncoding& e) {
    if (mime.empty() || vgFindEncoderByMimeType(mime, e.Format) < 0) return false;
    // Parsed for every format, so a malformed quality throws even where the value would not be
    // used.
    const int quality = TvgFilterPixbuf::QualityOf(params);
    e.Alpha = e.Format != "jpeg" && e.Format != "bmp";
    // A negative quality means none was given, and the encoder keeps its own default. Larger
    // values are limited: 150 is passed as "100".
    if (quality >= 0 && e.Format == "jpeg") {
        e.Keys.push_back("quality");
        e.Values.push_back(std::to_string(std::clamp(quality, 0, 100)));
    }
    return true;
}

// A null-terminated array as the C interface expects. The pointers lead into the strings of v,
// which must stay alive and unchanged while the array is in use.
std::vector<char*> CStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::string Lower(std::string s) {
    // The cast matters for bytes above 127: as negative chars they would be outside what tolower
    // accepts.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- TvgStreamAdapter

TvgStreamAdapter::TvgStreamAdapter(TStream* AStream, TvgStreamOwnership AOwnership)
    : FStream(AStream),
      FOwnership(AOwnership) {}

// With Reference the stream stays the caller's, which is how Decode and SaveToStream wrap streams
// they were merely lent.
TvgStreamAdapter::~TvgStreamAdapter() {
    if (FOwnership == TvgStreamOwnership::Owned) delete FStream;
}

// Reaching the end is no error: the result is Ok with a count of 0 or less than asked. After an
// exception the count is left untouched, so callers set it beforehand.
TvgStreamResult TvgStreamAdapter::Read(void* pv, uint32_t cb, uint32_t* pcbRead) {
    if (!pv) return TvgStreamResult::InvalidPointer;
    try {
        const size_t n = FStream->Read(pv, cb);
        if (pcbRead) *pcbRead = uint32_t(n);
        return TvgStreamResult::Ok;
    } catch (const std::exception&) {
        return TvgStreamResult::False;
    }
}

// Ok does not promise that everything was written; callers compare the count with what they asked
// for.
TvgStreamResult TvgStreamAdapter::Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) {
    if (!pv) return TvgStreamResult::InvalidPointer;
    try {
        const size_t n = FStream->Write(pv, cb);
        if (pcbWritten) *pcbWritten = uint32_t(n);
        return TvgStreamResult::Ok;
    } catch (const std::exception&) {
        return TvgStreamResult::CantSave;
    }
}

TvgStreamResult TvgStreamAdapter::Seek(int64_t dlibMove, uint32_t dwOrigin, uint64_t* libNewPosition) {
    // Checked before the cast, so that only 0, 1 and 2 become a TSeekOrigin.
    if (dwOrigin > 2) return TvgStreamResult::InvalidFunction;
    try {
        const int64_t pos = FStream->Seek(dlibMove, TSeekOrigin(dwOrigin));
        if (libNewPosition) *libNewPosition = uint64_t(pos);
        return TvgStreamResult::Ok;
    } catch (const std::exception&) {
        return TvgStreamResult::InvalidPointer;
    }
}

// Only a memory stream is really resized. For any other stream the call succeeds just when it
// already has the wanted size.
TvgStreamResult TvgStreamAdapter::SetSize(uint64_t libNewSize) {
    try {
        auto* memory = dynamic_cast<TMemoryStream*>(FStream);
        if (memory && libNewSize <= uint64_t(std::numeric_limits<int64_t>::max())) memory->SetSize(int64_t(libNewSize));
        return uint64_t(FStream->Size()) == libNewSize ? TvgStreamResult::Ok : TvgStreamResult::Fail;
    } catch (const std::exception&) {
        return TvgStreamResult::Unexpected;
    }
}

TvgStreamResult TvgStreamAdapter::CopyTo(TvgStreamAdapter* stm, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) {
    uint64_t totalRead = 0, totalWritten = 0;
    TvgStreamResult result = TvgStreamResult::Ok;
    try {
        // The buffer is no larger than the request, and a request of 0 leaves it empty, skips the
        // loop and gives Ok with both counts at 0.
        std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(cb, kCopyChunk)));
        while (cb > 0 && !buffer.empty()) {
            const uint32_t want = uint32_t(std::min<uint64_t>(cb, buffer.size()));
            const size_t got = FStream->Read(buffer.data(), want);
            // The source ending early is not a failure; a caller may pass a huge count to copy all
            // the rest, and learns the real length from the counts.
            if (got == 0) break;
            totalRead += got;
            uint32_t written = 0;
            result = stm ? stm->Write(buffer.data(), uint32_t(got), &written) : TvgStreamResult::InvalidPointer;
            // Added before the result is checked, so the total also covers a part written by a
            // failing call.
            totalWritten += written;
            if (result != TvgStreamResult::Ok) break;
            if (written < got) {
                result = TvgStreamResult::Fail;
                break;
            }
            cb -= got;
        }
    } catch (const std::exception&) {
        result = TvgStreamResult::Unexpected;
    }
    // Reported on every way out, also after an exception, so the caller knows how far the copy
    // came.
    if (pcbRead) *pcbRead = totalRead;
    if (pcbWritten) *pcbWritten = totalWritten;
    return result;
}

// Writes go straight to the stream, so there is nothing to commit and nothing that Revert could
// take back.
TvgStreamResult TvgStreamAdapter::Commit(uint32_t) { return TvgStreamResult::Ok; }
TvgStreamResult TvgStreamAdapter::Revert() { return TvgStreamResult::Reverted; }
TvgStreamResult TvgStreamAdapter::LockRegion(uint64_t, uint64_t, uint32_t) { return TvgStreamResult::InvalidFunction; }
TvgStreamResult TvgStreamAdapter::UnlockRegion(uint64_t, uint64_t, uint32_t) {
    return TvgStreamResult::InvalidFunction;
}

TvgStreamResult TvgStreamAdapter::Stat(TvgStreamStat* statstg, uint32_t) {
    if (!statstg) return TvgStreamResult::Ok;
    try {
        *statstg = {};
        statstg->Type = 2;
        statstg->Size = uint64_t(FStream->Size());
        // The wrapped stream is not asked for any times; all three fields get the moment of the
        // call and say nothing about the data's age.
        const int64_t now = DefaultClock().UnixSeconds();
        statstg->ModificationTime = statstg->CreationTime = statstg->AccessTime = now;
        statstg->LocksSupported = 1;
        return TvgStreamResult::Ok;
    } catch (const std::exception&) {
        return TvgStreamResult::Unexpected;
    }
}

TvgStreamResult TvgStreamAdapter::Clone(TvgStreamAdapter** stm) {
    // Cleared although cloning is refused, so the caller is not left with a stale pointer.
    if (stm) *stm = nullptr;
    return TvgStreamResult::NotImplemented;
}

// ---- TvgFilterPixbuf

const TClassInfo& TvgFilterPixbuf::StaticClassInfo() {
    // Built once, on the first call, and linked to the parent's info. The function given here
    // creates an instance without knowing the class at compile time.
    static const TClassInfo info("TvgFilterPixbuf", &TvgFilter::StaticClassInfo(),
                                 [](TPersistent*) -> TPersistent* { return new TvgFilterPixbuf(); });
    return info;
}

std::string TvgFilterPixbuf::GetFileTypes() { return "*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.ico"; }

TvgPoint TvgFilterPixbuf::GetImageSize(const std::string& AFileName) {
    // The same loaders and checks as a load: a header alone can make a loader allocate.
    TFileStream file(AFileName, TFileStream::fmOpenRead);  // EFOpenError
    TLoadInfo info;
    // The returned pixbuf is always null in this mode; the answer is in info.
    Decode(file, info, true);
    // An empty size stands for a file that opened but whose picture size could not be read.
    if (!info.Prepared || info.Width <= 0 || info.Height <= 0) return {};
    return {float(info.Width), float(info.Height)};
}

bool TvgFilterPixbuf::LoadFromFile(const std::string& AFileName, float Rotate, TvgBitmap& Bitmap) {
    TPixbuf image = DecodeFile(AFileName);
    // Returning before the bitmap is touched leaves the caller's old picture in place.
    if (!image) return false;
    const int W = gdk_pixbuf_get_width(image.get()), H = gdk_pixbuf_get_height(image.get());
    if (W <= 0 || H <= 0) return false;
    // Infinity or NaN would fail the quarter-turn test and reach the matrix, so they count as 0.
    if (!std::isfinite(Rotate)) Rotate = 0;  // no angle to turn by
    if (Rotate == std::trunc(Rotate) && std::fmod(Rotate, 90.0f) == 0) {
        // Quarter turns, clockwise; a negative angle turns the other way.
        int a = int(std::fmod(Rotate, 360.0f));
        // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270, while 450
        // becomes 90.
        if (a < 0) a += 360;
        // Either branch gives turned a reference of its own. The library turns counter-clockwise,
        // hence the complement: a = 90 asks for 270, and a = 0 is kept from becoming 360 by the
        // remainder.
        TPixbuf turned(a == 0 ? GDK_PIXBUF(g_object_ref(image.get()))
                              : gdk_pixbuf_rotate_simple(image.get(), GdkPixbufRotation((360 - a) % 360)));
        if (!turned) return false;
        SetPixels(Bitmap, turned.get());
        return true;
    }
    // Any other angle: the picture turned about its centre into the bounds of its turned corners.
    TvgRect b;
    // Also fills b with the bounds, from which the target's size is taken below.
    const TvgMatrix m = vgTurnAboutCentre(float(W), float(H), Rotate, b);

    // Cairo needs premultiplied 32-bit cells to paint from, so the picture is first copied out of
    // the pixbuf's byte layout.
    TvgBitmap source(W, H);
    PixbufToCells(image.get(), source.StartLine());
    Bitmap.SetSize(int(std::trunc(vgRectWidth(b))), int(std::trunc(vgRectHeight(b))));
    // The turned picture does not cover the corners of its bounds; they stay transparent.
    Bitmap.Clear(0);
    if (Bitmap.IsEmpty()) return true;
    // Both surfaces borrow the bitmaps' memory and copy nothing, so source and Bitmap must keep
    // their size and stay alive until the surfaces are destroyed. The stride of W * 4 relies on
    // rows without gaps.
    cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(source.StartLine()),
                                                               CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_surface_t* dst =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Bitmap.StartLine()), CAIRO_FORMAT_ARGB32,
                                            Bitmap.Width(), Bitmap.Height(), Bitmap.Width() * 4);
    cairo_t* cr = cairo_create(dst);
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
    cairo_set_matrix(cr, &cm);
    // Set after the matrix, because a source is fixed to the user space in force at this call; the
    // other way round the picture would be painted unturned.
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes any pending drawing and lets go of Bitmap's cells before they are used again.
    cairo_surface_finish(dst);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
    Bitmap.NeedUpdate = true;
    return true;
}

bool TvgFilterPixbuf::LoadThumbnailFromFile(const std::string& AFileName, float AFitWidth, float AFitHeight, bool,
                                            TvgBitmap& Bitmap) {
    TPixbuf image = DecodeFile(AFileName);
    if (!image) return false;
    const int W = gdk_pixbuf_get_width(image.get()), H = gdk_pixbuf_get_height(image.get());
    if (W <= 0 || H <= 0) return false;
    TvgRect r{0, 0, float(W), float(H)};
    float ratio = vgFitRect(r, {0, 0, AFitWidth, AFitHeight});
    // Without a usable ratio the value only has to be finite and nonzero for the divisions; the
    // next line raises it to 1, so the picture keeps its size.
    if (ratio == 0 || !std::isfinite(ratio)) ratio = 0.001f;
    if (ratio < 1) ratio = 1;  // a thumbnail is never larger than the picture
    // The picture scaled by 1 / ratio; the files carry no thumbnail of their own that the
    // decoders hand out, so both ways give the reduced picture.
    const int tw = std::max(1, int(std::trunc(W / ratio))), th = std::max(1, int(std::trunc(H / ratio)));
    // At an unchanged size the decoded picture is shared by one more reference and not scaled.
    TPixbuf thumb(tw == W && th == H ? GDK_PIXBUF(g_object_ref(image.get()))
                                     : gdk_pixbuf_scale_simple(image.get(), tw, th, GDK_INTERP_BILINEAR));
    if (!thumb) return false;
    SetPixels(Bitmap, thumb.get());
    return true;
}

// Reads from the stream's current position. On false the bitmap keeps what it had.
bool TvgFilterPixbuf::LoadFromStream(TStream& AStream, TvgBitmap& Bitmap) {
    TLoadInfo info;
    TPixbuf image = Decode(AStream, info);
    if (!image || gdk_pixbuf_get_width(image.get()) <= 0 || gdk_pixbuf_get_height(image.get()) <= 0) return false;
    SetPixels(Bitmap, image.get());
    return true;
}

// Unknown names fall back to PNG, so a save to a stream with a mistyped format still writes a
// picture, unlike a save by file name.
std::string TvgFilterPixbuf::MimeTypeOfFormat(const std::string& Format) {
    const std::string f = Lower(Format);
    if (f == "jpeg" || f == "jpg") return "image/jpeg";
    if (f == "bmp") return "image/bmp";
    if (f == "tif" || f == "tiff") return "image/tiff";
    if (f == "gif") return "image/gif";
    return "image/png";
}

std::string TvgFilterPixbuf::MimeTypeOfFileName(const std::string& FileName) {
    const size_t dot = FileName.find_last_of('.');
    const size_t slash = FileName.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    const std::string ext = Lower(FileName.substr(dot));
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".bmp") return "image/bmp";
    if (ext == ".png") return "image/png";
    if (ext == ".tif" || ext == ".tiff") return "image/tiff";
    if (ext == ".gif") return "image/gif";
    // No type means SaveToFile refuses the name. That includes ".ico", which can be read but has
    // no entry here.
    return {};
}

// Params holds name=value pairs separated by spaces; other names, and the empty pieces between
// double spaces, are skipped. Gives -1 when no quality is named.
int TvgFilterPixbuf::QualityOf(const std::string& Params) {
    int quality = -1;
    size_t pos = 0;
    while (pos < Params.size()) {
        size_t end = Params.find(' ', pos);
        if (end == std::string::npos) end = Params.size();
        const std::string pair = Params.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = pair.find('=');
        if (eq == std::string::npos || !vgSameText(pair.substr(0, eq), "quality")) continue;
        const std::string value = pair.substr(eq + 1);
        int v = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The whole value must be a number: "8x", an empty value and one too large for an int all
        // throw.
        if (ec != std::errc() || ptr != value.data() + value.size() || value.empty())
            throw EConvertError("'" + value + "' is not a valid integer value");
        quality = v;  // one value however many pairs there are: the last counts
    }
    return quality;
}

bool TvgFilterPixbuf::SaveToStream(TStream& AStream, TvgBitmap& Bitmap, const std::string& Format,
                                   const std::string& Params) {
    TEncoding e;
    // The checks run before any byte reaches the stream, so a refused format leaves it as it was.
    if (Bitmap.IsEmpty() || !PrepareEncoding(MimeTypeOfFormat(Format), Params, e)) return false;
    TPixbuf pb = CellsToPixbuf(Bitmap, e.Alpha);
    if (!pb) return false;
    TvgStreamAdapter adapter(&AStream, TvgStreamOwnership::Reference);
    // These point into e, which lives until the function returns and is not changed after this.
    std::vector<char*> keys = CStrings(e.Keys), values = CStrings(e.Values);
    GError* error = nullptr;
    const bool ok = gdk_pixbuf_save_to_callbackv(pb.get(), WriteToAdapter, &adapter, e.Format.c_str(), keys.data(),
                                                 values.data(), &error);
    // The error's text is dropped; callers learn only that the save failed.
    if (error) g_error_free(error);
    return ok;
}

bool TvgFilterPixbuf::SaveToFile(const std::string& AFileName, TvgBitmap& Bitmap, const std::string& Params) {
    TEncoding e;
    // Settled before the file is created, so an unknown extension or a bad quality does not wipe
    // an existing file.
    if (Bitmap.IsEmpty() || !PrepareEncoding(MimeTypeOfFileName(AFileName), Params, e)) return false;
    TFileStream file(AFileName, TFileStream::fmCreate);  // EFOpenError
    // Passes on the writer's name found above and not the extension; SaveToStream maps it to a
    // MIME type and prepares the options afresh.
    return SaveToStream(file, Bitmap, e.Format, Params);
}
