#pragma once
// TvgFilterPixbuf: the image filter of the Cairo back-end, decoding and encoding image files with
// gdk-pixbuf and moving pixels between gdk-pixbuf's straight RGBA and the premultiplied cells of
// TvgBitmap. TvgStreamAdapter hands a TStream to the image library: every file or stream the
// filter reads or writes goes through one.
#include <cstdint>
#include <string>

#include "vg_bitmap.h"

enum class TvgStreamResult : uint8_t {
    Ok,
    False,            // a read the stream refused
    InvalidPointer,   // no buffer given, or the stream refused a seek
    InvalidFunction,  // an unknown seek origin; locking
    CantSave,         // the stream refused a write
    Fail,             // a size the stream did not take; a short write while copying
    Unexpected,       // the stream failed in another way
    Reverted,
    NotImplemented,
};

enum class TvgStreamOwnership : uint8_t { Reference, Owned };

struct TvgStreamStat {
    uint32_t Type = 0;  // 2: a stream
    uint64_t Size = 0;
    int64_t ModificationTime = 0, CreationTime = 0, AccessTime = 0;  // Unix seconds, UTC
    uint32_t LocksSupported = 0;                                     // 1: write locks
};

class TvgStreamAdapter {
public:
    static constexpr uint32_t kCopyChunk = 1 << 20;

    TvgStreamAdapter(TStream* AStream, TvgStreamOwnership AOwnership);
    ~TvgStreamAdapter();
    TvgStreamAdapter(const TvgStreamAdapter&) = delete;
    TvgStreamAdapter& operator=(const TvgStreamAdapter&) = delete;

    TStream* Stream() const { return FStream; }
    TvgStreamOwnership StreamOwnership() const { return FOwnership; }
    void SetStreamOwnership(TvgStreamOwnership Value) { FOwnership = Value; }

    TvgStreamResult Read(void* pv, uint32_t cb, uint32_t* pcbRead);
    TvgStreamResult Write(const void* pv, uint32_t cb, uint32_t* pcbWritten);
    // Origin 0: from the start, 1: from the position, 2: from the end.
    TvgStreamResult Seek(int64_t dlibMove, uint32_t dwOrigin, uint64_t* libNewPosition);
    TvgStreamResult SetSize(uint64_t libNewSize);
    TvgStreamResult CopyTo(TvgStreamAdapter* stm, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten);
    TvgStreamResult Commit(uint32_t grfCommitFlags);
    TvgStreamResult Revert();
    TvgStreamResult LockRegion(uint64_t libOffset, uint64_t cb, uint32_t dwLockType);
    TvgStreamResult UnlockRegion(uint64_t libOffset, uint64_t cb, uint32_t dwLockType);
    TvgStreamResult Stat(TvgStreamStat* statstg, uint32_t grfStatFlag);
    TvgStreamResult Clone(TvgStreamAdapter** stm);

private:
    TStream* FStream;
    TvgStreamOwnership FOwnership;
};

class TvgFilterPixbuf : public TvgFilter {
    VG_DECLARE_CLASS
public:
    static std::unique_ptr<TvgFilter> Create() { return std::make_unique<TvgFilterPixbuf>(); }

    std::string GetFileTypes() override;
    TvgPoint GetImageSize(const std::string& AFileName) override;  // EFOpenError
    bool LoadFromFile(const std::string& AFileName, float Rotate, TvgBitmap& Bitmap) override;
    bool LoadThumbnailFromFile(const std::string& AFileName, float AFitWidth, float AFitHeight, bool UseEmbedded,
                               TvgBitmap& Bitmap) override;
    bool SaveToFile(const std::string& AFileName, TvgBitmap& Bitmap, const std::string& Params) override;
    bool LoadFromStream(TStream& AStream, TvgBitmap& Bitmap) override;
    bool SaveToStream(TStream& AStream, TvgBitmap& Bitmap, const std::string& Format,
                      const std::string& Params) override;

    // The MIME type a save asks for: by format name (unknown names give PNG) or by file
    // extension (unknown extensions give none, "").
    static std::string MimeTypeOfFormat(const std::string& Format);
    static std::string MimeTypeOfFileName(const std::string& FileName);
    // The quality among space-separated name=value pairs, the last one winning; -1 when none.
    // EConvertError when a quality is not an integer.
    static int QualityOf(const std::string& Params);
};
