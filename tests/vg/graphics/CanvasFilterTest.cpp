// The gdk-pixbuf image filter, its stream adapter and the back-end's start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <random>

#include "CanvasSupport.h"
#include "Clock.h"
#include "vg_filter_pixbuf.h"

namespace {

// Runs the image filter over bitmaps built in memory and checks what comes back, then does the
// same for the stream adapter and the start and stop of the back-end. Most filter tests encode
// with SaveToStream or MarkedFile, rewind or reopen the data, and decode into a second bitmap to
// compare cells or sizes. Failure has two forms: content that can't be decoded gives false or a
// zero size, while a missing file or a malformed quality throws. The back-end test changes
// process-wide defaults and has to put them back before it ends.
class CanvasFilter : public CanvasFixture {
protected:
    // A w x h picture with a red top-left and a blue top-right cell over opaque grey.
    std::string MarkedFile(int w, int h, const std::string& name)
    {
        TvgBitmap b(w, h);
        b.Clear(0xFF808080);
        b.StartLine()[0] = 0xFFFF0000;
        // The last cell of the top row. With a w of 1 it would be the same cell as the red one and
        // overwrite it, so callers need at least two columns.
        b.StartLine()[w - 1] = 0xFF0000FF;
        const std::string file = (TempDir() / name).string();
        TvgFilterPixbuf().SaveToFile(file, b, "");
        return file;
    }
};

// The size is compared first, because std::equal takes its length from magic and would otherwise
// read past the end of shorter data.
bool StartsWith(const TBytes& bytes, std::initializer_list<uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}
// An initializer_list only refers to its array. These arrays live as long as the program, so
// copies of the lists in a test's case table stay valid.
const std::initializer_list<uint8_t> kPng = {0x89, 'P', 'N', 'G'}, kJpeg = {0xFF, 0xD8, 0xFF};

TEST_F(CanvasFilter, PngRoundTripIsBitExact)
{
    // Every kind of premultiplied cell: transparent, opaque and each alpha with channels up to it.
    TvgBitmap b(64, 64);
    // A fixed seed gives the same cells on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 64 * 64; ++i) {
        // The first 256 cells take the alphas 0 to 255 in turn, so none is left to chance; the
        // remaining cells draw theirs at random.
        const uint32_t a = i < 256 ? uint32_t(i) : random() % 256;
        // Premultiplied colour can't exceed its alpha: with a = 128 a channel falls in 0 to 128,
        // and with a = 0 it must be 0. A cell that broke this rule could not be expected to
        // survive the round trip bit for bit.
        auto channel = [&] { return a ? uint32_t(random() % (a + 1)) : 0u; };
        b.StartLine()[i] = a << 24 | channel() << 16 | channel() << 8 | channel();
    }
    TMemoryStream stream;
    ASSERT_TRUE(TvgFilterPixbuf().SaveToStream(stream, b, "png", ""));
    EXPECT_TRUE(StartsWith(stream.Bytes(), kPng));
    // Saving leaves the position behind the picture, and loading starts at the position, so the
    // stream has to be rewound.
    stream.SetPosition(0);
    TvgBitmap back;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromStream(stream, back));
    ASSERT_EQ(back.Width(), 64);
    EXPECT_EQ(std::memcmp(back.StartLine(), b.StartLine(), 64 * 64 * 4), 0);
}

TEST_F(CanvasFilter, BitmapStreamPropertyUsesTheFilter)
{
    TvgBitmap b(3, 2);
    b.Clear(0x80FF0000);
    TMemoryStream stream;
    b.SaveToStream(stream);
    stream.SetPosition(0);
    auto back = TvgBitmap::CreateFromStream(stream);
    // The expected value is read from b itself, so the check is about the round trip and not about
    // how Clear stores its argument. (2, 1) is the last cell of the 3 x 2 picture.
    EXPECT_EQ(back->GetPixels(2, 1), b.GetPixels(2, 1));

    // A picture after other data in the stream is read from the position on.
    TMemoryStream prefixed;
    // These two bytes fill positions 0 and 1, so the picture starts at 2, where the position is
    // set before loading.
    prefixed.WriteBuffer("xy", 2);
    prefixed.WriteBuffer(stream.Memory(), stream.Bytes().size());
    prefixed.SetPosition(2);
    TvgBitmap later;
    later.LoadFromStream(prefixed);
    EXPECT_EQ(later.Width(), 3);
}

TEST_F(CanvasFilter, QuarterTurnsAndOtherAngles)
{
    // Unequal sides make a swap of width and height visible. A turn by 90 is clockwise: the
    // top-left cell of 40 x 30 lands in the last column of a 30 x 40 result, at (29, 0). 450 is a
    // full turn plus 90 and must give the same.
    const std::string file = MarkedFile(40, 30, "turn.png");
    struct Case {
        float angle;
        int w, h;
        int redX, redY;  // where the source's top-left cell goes
    } cases[] = {
        {0, 40, 30, 0, 0},
        {90, 30, 40, 29, 0},
        {450, 30, 40, 29, 0},
        {180, 40, 30, 39, 29},
        {270, 30, 40, 0, 39},
        {-90, 30, 40, 0, 39},                                     // turned the other way
        {std::numeric_limits<float>::quiet_NaN(), 40, 30, 0, 0},  // no angle: not turned
    };
    for (const Case& k : cases) {
        TvgBitmap b;
        ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(file, k.angle, b)) << k.angle;
        EXPECT_EQ(b.Width(), k.w) << k.angle;
        EXPECT_EQ(b.Height(), k.h) << k.angle;
        // The colour must match exactly, so a quarter turn has to move cells without blending
        // neighbours.
        EXPECT_EQ(b.GetPixels(k.redX, k.redY), 0xFFFF0000u) << k.angle;
    }
    TvgBitmap turned;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(file, 45, turned));
    // The result is the box around the turned picture: (40 + 30) * cos 45 is about 49.5, which
    // becomes 49 on both sides.
    EXPECT_EQ(turned.Width(), 49);
    EXPECT_EQ(turned.Height(), 49);
    EXPECT_EQ(turned.GetPixels(24, 24), 0xFF808080u);  // the picture in the middle
    EXPECT_EQ(turned.GetPixels(0, 0), 0u);             // transparent corners
}

TEST_F(CanvasFilter, ThumbnailsFitWithoutEnlarging)
{
    // The smaller of the two ratios sets the scale, capped at 1. For 400 x 200 they are 0.25 and
    // 0.5, giving 100 x 50; 50 x 20 would have to grow and keeps its size; for 30 x 90 the height
    // decides with 1/9, and the width of 3.33 becomes 3.
    struct Case {
        int w, h;
        float fitW, fitH;
        int expectW, expectH;
    } cases[] = {{400, 200, 100, 100, 100, 50}, {50, 20, 100, 100, 50, 20}, {30, 90, 10, 10, 3, 10}};
    for (const Case& k : cases) {
        const std::string file = MarkedFile(k.w, k.h, "thumb" + std::to_string(k.w) + ".png");
        // For these files the size must not depend on whether an embedded thumbnail is asked for.
        for (bool embedded : {false, true}) {
            TvgBitmap b;
            ASSERT_TRUE(TvgFilterPixbuf().LoadThumbnailFromFile(file, k.fitW, k.fitH, embedded, b));
            EXPECT_EQ(b.Width(), k.expectW) << k.w << " embedded " << embedded;
            EXPECT_EQ(b.Height(), k.expectH) << k.w << " embedded " << embedded;
        }
    }
}

TEST_F(CanvasFilter, DecodingReplacesPixelsOfTheSameSize)
{
    TvgBitmap transparent(4, 4);
    TMemoryStream stream;
    ASSERT_TRUE(TvgFilterPixbuf().SaveToStream(stream, transparent, "png", ""));
    // Same size as the encoded picture, so a decoder could keep this buffer. If it painted over
    // the red instead of replacing it, transparent cells would leave the red visible.
    TvgBitmap b(4, 4);
    b.Clear(0xFFFF0000);
    stream.SetPosition(0);
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromStream(stream, b));
    EXPECT_EQ(b.GetPixels(1, 1), 0u);  // the old picture does not show through
}

TEST_F(CanvasFilter, BadDataLeavesTheBitmapAlone)
{
    TvgBitmap sample(8, 8);
    sample.Clear(0xFF00FF00);
    TMemoryStream png;
    TvgFilterPixbuf().SaveToStream(png, sample, "png", "");
    // Half of the file still begins with the PNG signature, so it is recognised and fails only
    // when the data ends early. The other two inputs, empty and five arbitrary bytes, match no
    // format at all.
    const TBytes cut(png.Bytes().begin(), png.Bytes().begin() + long(png.Bytes().size() / 2));
    for (const TBytes& data : {TBytes{}, TBytes{1, 2, 3, 4, 5}, cut}) {
        TvgBitmap b(2, 2);
        b.Clear(0xFF0000FF);
        TMemoryStream s(data);
        EXPECT_FALSE(TvgFilterPixbuf().LoadFromStream(s, b)) << data.size();
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.GetPixels(1, 1), 0xFF0000FFu);
    }
    TvgBitmap b;
    // A file that can't be opened is an exception, unlike unreadable content, which is reported by
    // the return value.
    EXPECT_THROW(TvgFilterPixbuf().LoadFromFile((TempDir() / "missing.png").string(), 0, b), EFOpenError);
    EXPECT_THROW(TvgFilterPixbuf().GetImageSize((TempDir() / "missing.png").string()), EFOpenError);
}

TEST_F(CanvasFilter, RefusesDataOutsideItsFileTypes)
{
    // A BMP header of 54 bytes with one field spoilt at a time: sizes the loader would allocate
    // before it looks further.
    auto bmp = [](uint32_t dataOffset, uint32_t headerSize, uint32_t width) {
        // The 54 header bytes are followed by 8 more, enough for the single 24-bit pixel and its
        // row padding.
        TBytes h(62, 0);
        h[0] = 'B', h[1] = 'M';
        // BMP fields are little-endian, so the low byte goes first: 54 at offset 10 gives 0x36
        // followed by three zeros.
        auto put = [&h](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = uint8_t(v >> (8 * i));
        };
        put(10, dataOffset);
        put(14, headerSize);
        put(18, width);
        put(22, 1);
        h[26] = 1, h[28] = 24;
        return h;
    };
    // The first case must decode; it shows that the later BMP cases are refused for their one
    // altered field and not for the way the header is built. In the GIF, 0x38 0x89 reads as 0x8938
    // = 35128 and 0x46 0x38 as 0x3846 = 14406; at 4 bytes a cell that is about 2 GB from a 14-byte
    // input. The P6 data is a well-formed picture, refused only because its type is not among the
    // offered ones.
    struct Case {
        const char* what;
        TBytes data;
        bool decodes;
    } cases[] = {
        {"plain 1 x 1", bmp(54, 40, 1), true},
        {"header of 4 GB", bmp(54, 0xFF006310, 1), false},
        {"pixels 2 GB on", bmp(0x80000036, 40, 1), false},
        {"width of 10 million", bmp(54, 40, 10'000'000), false},
        // A GIF's canvas comes from its header alone: 35128 x 14406 cells asked for 2 GB.
        {"GIF canvas of 2 GB", TBytes{'G', 'I', 'F', '8', '9', 'a', 0x38, 0x89, 0x46, 0x38, 0, 0, 0, 0x3B}, false},
        {"a picture type not offered", TBytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3},
         false},
    };
    for (const Case& k : cases) {
        TMemoryStream s(k.data);
        TvgBitmap b;
        EXPECT_EQ(TvgFilterPixbuf().LoadFromStream(s, b), k.decodes) << k.what;
    }
}

TEST_F(CanvasFilter, ImageSizeWithoutLoading)
{
    const std::string file = MarkedFile(40, 30, "size.png");
    EXPECT_EQ(TvgFilterPixbuf().GetImageSize(file), (TvgPoint{40, 30}));
    // A size is asked of the same loaders as a load: a BMP header that announces a 4 GB header,
    // or data of no offered type, gives no size.
    struct Case {
        const char* name;
        TBytes data;
    } bad[] = {
        {"huge.bmp",
         TBytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 0x10, 0x63, 0, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"text.png", TBytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
    };
    for (const Case& k : bad) {
        const auto path = TempDir() / k.name;
        // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
        // before GetImageSize opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(k.data.data()), long(k.data.size()));
        EXPECT_EQ(TvgFilterPixbuf().GetImageSize(path.string()), (TvgPoint{0, 0})) << k.name;
    }
    // The list covers loading: *.gif and *.ico are in it although saving to either returns false.
    EXPECT_EQ(TvgFilterPixbuf().GetFileTypes(), "*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.ico");
}

TEST_F(CanvasFilter, SavingChoosesTheFormatByName)
{
    // Names are matched without regard to case, and an unknown name falls back to PNG. A known
    // type without a writer does not fall back: gif below returns false.
    struct Case {
        const char* format;
        std::initializer_list<uint8_t> magic;
    } cases[] = {{"JPG", kJpeg},     {"jpeg", kJpeg},     {"png", kPng},
                 {"whatever", kPng}, {"bmp", {'B', 'M'}}, {"TIFF", {'I', 'I'}}};
    TvgBitmap b(4, 4);
    b.Clear(0xFF336699);
    for (const Case& k : cases) {
        TMemoryStream s;
        EXPECT_TRUE(TvgFilterPixbuf().SaveToStream(s, b, k.format, "")) << k.format;
        EXPECT_TRUE(StartsWith(s.Bytes(), k.magic)) << k.format;
    }
    TMemoryStream gif;  // there is no GIF writer: nothing is written
    EXPECT_FALSE(TvgFilterPixbuf().SaveToStream(gif, b, "gif", ""));
    EXPECT_TRUE(gif.Bytes().empty());
}

TEST_F(CanvasFilter, SavingToFilesChoosesByExtension)
{
    TvgBitmap b(4, 4);
    b.Clear(0xFF336699);
    const auto jpeg = TempDir() / "out.jpeg";
    const auto ico = TempDir() / "out.ico";
    // A file left by an earlier run would make the exists check below fail. Removing a file that
    // isn't there is no error.
    std::filesystem::remove(ico);
    EXPECT_TRUE(TvgFilterPixbuf().SaveToFile(jpeg.string(), b, "quality=90"));
    std::ifstream in(jpeg, std::ios::binary);
    TBytes head(3);
    in.read(reinterpret_cast<char*>(head.data()), 3);
    EXPECT_TRUE(StartsWith(head, kJpeg));
    // A refused type must not leave an empty file behind, so the encoder has to be settled before
    // the file is created.
    EXPECT_FALSE(TvgFilterPixbuf().SaveToFile(ico.string(), b, ""));
    EXPECT_FALSE(std::filesystem::exists(ico));
    // The only dot belongs to the directory, so the name has no extension.
    EXPECT_EQ(TvgFilterPixbuf::MimeTypeOfFileName("a.b/picture"), "");
    EXPECT_EQ(TvgFilterPixbuf::MimeTypeOfFileName("x.TIF"), "image/tiff");
}

TEST_F(CanvasFilter, QualityParameters)
{
    // -1 means that no quality was given. Keys ignore case, and unknown pairs are skipped.
    struct Case {
        const char* params;
        int quality;
    } cases[] = {{"", -1}, {"quality=80", 80}, {"quality=80 size=3", 80}, {"QUALITY=5", 5}, {"other=1", -1}};
    for (const Case& k : cases)
        EXPECT_EQ(TvgFilterPixbuf::QualityOf(k.params), k.quality) << k.params;
    // Any number of pairs: the last one counts.
    std::string many;
    for (int i = 1; i <= 30; ++i)
        many += "quality=" + std::to_string(i) + " ";
    EXPECT_EQ(TvgFilterPixbuf::QualityOf(many), 30);
    EXPECT_THROW(TvgFilterPixbuf::QualityOf("quality=high"), EConvertError);

    // The quality reaches the encoder; a bad one saves nothing.
    TvgBitmap b(32, 32);
    // Noise compresses badly, so the quality shows clearly in the size; a flat colour would give
    // two files of nearly equal length.
    std::mt19937 random(3);
    for (int i = 0; i < 32 * 32; ++i)
        b.StartLine()[i] = 0xFF000000u | (random() & 0xFFFFFF);
    TMemoryStream low, high, bad;
    TvgFilterPixbuf().SaveToStream(low, b, "jpeg", "quality=10");
    TvgFilterPixbuf().SaveToStream(high, b, "jpeg", "quality=100");
    EXPECT_LT(low.Bytes().size(), high.Bytes().size());
    // A fraction is refused like a word is, and the text is parsed before the first byte goes out,
    // so the stream stays empty.
    EXPECT_THROW(TvgFilterPixbuf().SaveToStream(bad, b, "jpeg", "quality=1.5"), EConvertError);
    EXPECT_TRUE(bad.Bytes().empty());
}

TEST_F(CanvasFilter, JpegDecodesOpaque)
{
    TvgBitmap b(8, 8);
    b.Clear(0xFF3060C0);
    TMemoryStream s;
    ASSERT_TRUE(TvgFilterPixbuf().SaveToStream(s, b, "jpeg", "quality=100"));
    s.SetPosition(0);
    TvgBitmap back;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromStream(s, back));
    // JPEG is lossy even at quality 100, hence a tolerance in place of an exact match.
    EXPECT_LE(ChannelDistance(back.GetPixels(4, 4), 0xFF3060C0), 3);
}

// ---- stream adapter

class ThrowingStream : public TStream {
public:
    // All three overrides throw, so a result code from an adapter over this stream shows that the
    // exception was caught and translated.
    size_t Read(void*, size_t) override { throw EReadError("Stream read error"); }
    size_t Write(const void*, size_t) override { throw EWriteError("Stream write error"); }
    int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError("no seek"); }
};

TEST(CanvasStreamAdapter, ReportsRefusalsAsResults)
{
    TMemoryStream memory(TBytes{1, 2, 3, 4});
    // Reference leaves the stream to the test. Owned would have the adapter free an object that
    // lives on the stack.
    TvgStreamAdapter a(&memory, TvgStreamOwnership::Reference);
    uint64_t pos = 99;
    // Origins run from 0 to 2, so 3 is refused, and neither pos nor the stream's position may
    // change.
    EXPECT_EQ(a.Seek(1, 3, &pos), TvgStreamResult::InvalidFunction);
    EXPECT_EQ(pos, 99u);
    EXPECT_EQ(memory.Position(), 0);
    EXPECT_EQ(a.Read(nullptr, 4, nullptr), TvgStreamResult::InvalidPointer);
    EXPECT_EQ(a.Write(nullptr, 4, nullptr), TvgStreamResult::InvalidPointer);
    // Starts out non-null so that the check below proves Clone cleared it.
    TvgStreamAdapter* clone = &a;
    EXPECT_EQ(a.Clone(&clone), TvgStreamResult::NotImplemented);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(a.Revert(), TvgStreamResult::Reverted);
    EXPECT_EQ(a.Commit(0), TvgStreamResult::Ok);
    EXPECT_EQ(a.LockRegion(0, 1, 1), TvgStreamResult::InvalidFunction);
    EXPECT_EQ(a.UnlockRegion(0, 1, 1), TvgStreamResult::InvalidFunction);

    // One back from the end of four bytes is position 3, where the read below finds the value 4.
    EXPECT_EQ(a.Seek(-1, 2, &pos), TvgStreamResult::Ok);
    EXPECT_EQ(pos, 3u);
    uint8_t byte = 0;
    uint32_t got = 0;
    EXPECT_EQ(a.Read(&byte, 1, &got), TvgStreamResult::Ok);
    EXPECT_EQ(byte, 4);
    EXPECT_EQ(a.SetSize(2), TvgStreamResult::Ok);
    EXPECT_EQ(memory.Size(), 2);

    FakeClock clock(0, 1'234'567);
    SetDefaultClock(&clock);
    TvgStreamStat stat;
    EXPECT_EQ(a.Stat(&stat, 0), TvgStreamResult::Ok);
    // Must happen before clock goes out of scope, or the default would point to a dead object.
    SetDefaultClock(nullptr);
    EXPECT_EQ(stat.Type, 2u);
    EXPECT_EQ(stat.Size, 2u);
    EXPECT_EQ(stat.ModificationTime, 1'234'567);
    EXPECT_EQ(stat.LocksSupported, 1u);
    EXPECT_EQ(a.Stat(nullptr, 0), TvgStreamResult::Ok);

    ThrowingStream broken;
    TvgStreamAdapter b(&broken, TvgStreamOwnership::Reference);
    // The code depends on the operation that failed, not on the exception's type: False for
    // reading, CantSave for writing, InvalidPointer for seeking and Unexpected for Stat and
    // SetSize.
    EXPECT_EQ(b.Read(&byte, 1, &got), TvgStreamResult::False);
    EXPECT_EQ(b.Write(&byte, 1, &got), TvgStreamResult::CantSave);
    EXPECT_EQ(b.Seek(0, 0, &pos), TvgStreamResult::InvalidPointer);
    EXPECT_EQ(b.Stat(&stat, 0), TvgStreamResult::Unexpected);
    EXPECT_EQ(b.SetSize(1), TvgStreamResult::Unexpected);
}

TEST(CanvasStreamAdapter, CopiesInChunks)
{
    TBytes data(3 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    TMemoryStream source(data), target;
    TvgStreamAdapter from(&source, TvgStreamOwnership::Reference);
    TvgStreamAdapter to(&target, TvgStreamOwnership::Reference);
    uint64_t read = 0, written = 0;
    // Asks for 4 MiB from a 3 MiB source. Reaching the end early is still Ok, and the counts tell
    // how much was really copied.
    EXPECT_EQ(from.CopyTo(&to, 4 << 20, &read, &written), TvgStreamResult::Ok);
    EXPECT_EQ(read, data.size());
    EXPECT_EQ(written, data.size());
    EXPECT_EQ(target.Bytes(), data);

    ThrowingStream broken;
    TvgStreamAdapter sink(&broken, TvgStreamOwnership::Reference);
    // The first copy left source at its end; without this there would be nothing to read and the
    // failing write would not be reached.
    source.SetPosition(0);
    EXPECT_EQ(from.CopyTo(&sink, 10, &read, &written), TvgStreamResult::CantSave);
    // The bytes had already been taken from the source when the write failed, so read counts them
    // while written stays 0.
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(written, 0u);
}

TEST(CanvasStreamAdapter, OwnsItsStreamWhenTold)
{
    // The sanitizer sees a leak if the owned stream is not freed.
    TvgStreamAdapter a(new TMemoryStream(TBytes{1}), TvgStreamOwnership::Owned);
    EXPECT_EQ(a.StreamOwnership(), TvgStreamOwnership::Owned);
}

// ---- start-up

TEST(CanvasBackend, KeepsACanvasClassInstalledEarlier)
{
    const TvgCanvasClass other{"Other", nullptr, nullptr, nullptr};
    // Both defaults are globals shared with the other tests, and other is a local, so they are
    // saved here and restored at the end.
    const TvgCanvasClass* saved = DefaultCanvasClass;
    const TvgFilterClass savedFilter = DefaultFilterClass;
    DefaultCanvasClass = &other;
    // Null beforehand, so the later check proves that the start installed the filter.
    DefaultFilterClass = nullptr;
    vgStartBackend();
    vgStartBackend();  // a second start does nothing
    EXPECT_EQ(DefaultCanvasClass, &other);
    EXPECT_NE(DefaultFilterClass, nullptr);  // the filter is always this back-end's
    // Starts are counted: after two of them the first stop leaves the back-end running and the
    // second ends it. The test therefore needs a back-end that isn't started when it begins.
    vgStopBackend();
    EXPECT_TRUE(vgBackendStarted());
    vgStopBackend();
    EXPECT_FALSE(vgBackendStarted());
    vgStopBackend();  // stopping what is not started does nothing
    // The checks above are EXPECT and not ASSERT, so a failing one still lets the test reach these
    // two lines.
    DefaultCanvasClass = saved;
    DefaultFilterClass = savedFilter;
}

TEST(CanvasBackend, FindsEncodersByExactMimeType)
{
    std::string name = "untouched";
    EXPECT_GE(vgFindEncoderByMimeType("image/png", name), 0);
    EXPECT_EQ(name, "png");
    name = "untouched";
    // The case must match here, unlike in the format names given to SaveToStream. A miss returns
    // -1 and leaves name as it was, so callers must test the result before using name.
    EXPECT_EQ(vgFindEncoderByMimeType("IMAGE/PNG", name), -1);
    EXPECT_EQ(name, "untouched");
    EXPECT_GE(vgFindEncoderByMimeType("image/jpeg", name), 0);
    EXPECT_EQ(name, "jpeg");
}

}  // namespace
