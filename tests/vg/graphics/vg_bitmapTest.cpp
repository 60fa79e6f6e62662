/*
 * Checks TvgBitmap's pixels, change events, resource links and streaming. Fill and Cells move
 * whole pictures in and out as lists of 32-bit cells, row by row, so expected results can be
 * written as literals. Tests that turn or shrink a picture run on CanvasFixture because they need
 * a canvas. Those that encode or decode use a fixture that installs a small coder through the
 * global DefaultFilterClass and removes it afterwards, and the coder notes its last save in
 * filterLog.
 */
#include "vg_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CanvasSupport.h"
#include "TestFiler.h"
#include "TestFolder.h"

namespace {

// A stand-in image coder: "TIMG", width, height, then the cells as they are.
struct TestFilterLog {
    std::string format, params;
    int saves = 0;
};
// Global because the factory makes the filter objects, so a test has no filter of its own to ask.
TestFilterLog filterLog;

class TestFilter : public TvgFilter {
public:
    // Reads the whole file into memory and shares the stream decoder. A file that cannot be opened
    // gives no bytes, so the magic check fails and the result is false.
    bool LoadFromFile(const std::string& name, float, TvgBitmap& b) override
    {
        std::ifstream in(name, std::ios::binary);
        TBytes data((std::istreambuf_iterator<char>(in)), {});
        TMemoryStream s(data);
        return LoadFromStream(s, b);
    }
    bool LoadThumbnailFromFile(const std::string&, float, float, bool, TvgBitmap&) override { return false; }
    bool SaveToFile(const std::string&, TvgBitmap&, const std::string&) override { return false; }
    bool LoadFromStream(TStream& s, TvgBitmap& b) override
    {
        char magic[4];
        int32_t size[2];
        // The order of the tests matters: the four magic bytes are read first, then the eight size
        // bytes, which leaves the stream at the first cell.
        if (s.Read(magic, 4) != 4 || std::memcmp(magic, "TIMG", 4) != 0 || s.Read(size, 8) != 8)
            return false;
        b.SetSize(size[0], size[1]);
        // Four bytes a cell, so 2 by 2 needs 16. Starting with size_t keeps the product from being
        // worked out in int.
        const size_t bytes = size_t(size[0]) * size[1] * 4;
        // A bitmap without pixels has a null StartLine; there is nothing more to read then, and
        // that counts as success.
        return b.StartLine() == nullptr || s.Read(b.StartLine(), bytes) == bytes;
    }
    bool SaveToStream(TStream& s, TvgBitmap& b, const std::string& format, const std::string& params) override
    {
        filterLog.format = format;
        filterLog.params = params;
        ++filterLog.saves;
        // The same two 32-bit values that LoadFromStream reads, so the header takes 12 bytes in
        // all.
        const int32_t size[2] = {b.Width(), b.Height()};
        s.WriteBuffer("TIMG", 4);
        s.WriteBuffer(size, 8);
        s.WriteBuffer(b.StartLine(), size_t(b.Width()) * b.Height() * 4);
        return true;
    }
};

std::unique_ptr<TvgFilter> MakeTestFilter()
{
    return std::make_unique<TestFilter>();
}

class vgBitmapFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefaultFilterClass = MakeTestFilter;
        // Clears what an earlier test saved, so each test sees only its own format and parameters.
        filterLog = {};
    }
    // Leaves no coder installed for the tests that follow.
    void TearDown() override { DefaultFilterClass = nullptr; }
};

struct Counter {
    int count = 0;
    // The handler points back to this counter, so events add to this object and not to a copy of
    // it.
    TNotifyEvent Event()
    {
        return [this](TPersistent*) { ++count; };
    }
};

// A persistent object that is no bitmap, for testing that Assign refuses it.
struct Foreign : TPersistent {};

// A named bitmap resource as the scene graph provides one.
class BitmapSource : public IvgBitmapSource, public TPersistent {
public:
    explicit BitmapSource(std::string name) : name_(std::move(name)) {}
    void AddFreeNotify(TPersistent* o) override { notify_.push_back(o), ++listeners; }
    void RemoveFreeNotify(TPersistent* o) override
    {
        // Removes one entry per call, so an object that was added twice would stay listed once.
        auto it = std::find(notify_.begin(), notify_.end(), o);
        if (it != notify_.end())
            notify_.erase(it), --listeners;
    }
    std::string GetResourceName() const override { return name_; }
    TPersistent* LinkObject() override { return this; }
    TvgBitmap* GetResourceBitmap() override { return &bitmap; }
    // Plays the end of the resource while the object itself lives on. Listeners are kept as
    // TPersistent, so the dynamic_cast crosses over to IvgFreeNotify and passes by those that do
    // not implement it.
    void Destroy()
    {
        for (auto it = notify_.rbegin(); it != notify_.rend(); ++it)
            if (auto* n = dynamic_cast<IvgFreeNotify*>(*it))
                n->FreeNotification(this);
        notify_.clear();
    }

    TvgBitmap bitmap;
    int listeners = 0;

private:
    std::string name_;
    std::vector<TPersistent*> notify_;
};

std::vector<uint32_t> Cells(const TvgBitmap& b)
{
    return b.StartLine() ? std::vector<uint32_t>(b.StartLine(), b.StartLine() + b.Width() * b.Height())
                         : std::vector<uint32_t>();
}

// ASSERT_EQ needs a function returning void. On a wrong cell count it leaves only this function,
// before anything is copied, and the calling test goes on.
void Fill(TvgBitmap& b, std::vector<uint32_t> cells)
{
    ASSERT_EQ(cells.size(), size_t(b.Width() * b.Height()));
    std::copy(cells.begin(), cells.end(), b.StartLine());
}

}  // namespace

TEST(vgBitmap, EmptyBitmapHasNoPixelsAndStoresNothing)
{
    TvgBitmap b;
    Counter changes;
    b.OnChange = changes.Event();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.StartLine(), nullptr);
    // There are no cells to clear, so no change is reported either.
    b.Clear(0xFFFFFFFF);
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(Define(b).Writes("PNG"));
    EXPECT_EQ(b.GetPixels(0, 0), 0u);
    EXPECT_EQ(b.GetScanline(0), nullptr);
    // Negative sizes give an empty bitmap, not an error.
    TvgBitmap negative(-2, -3);
    EXPECT_TRUE(negative.IsEmpty());
    // 70000 * 70000 is 4.9 billion cells, more than 32 bits can count.
    EXPECT_THROW(TvgBitmap(70000, 70000), EvgBitmapError);
}

TEST(vgBitmap, SizeAndClear)
{
    TvgBitmap b(3, 1);
    Counter changes, created, destroyed;
    b.OnChange = changes.Event();
    b.OnBitmapCreate = created.Event();
    b.OnBitmapDestroy = destroyed.Event();
    b.Clear(0xFF123456);
    EXPECT_EQ(Cells(b), (std::vector<uint32_t>(3, 0xFF123456)));
    // Setting the size it already has keeps the pixels and reports nothing: the one change counted
    // so far came from Clear.
    b.SetSize(3, 1);
    EXPECT_EQ(b.GetPixels(2, 0), 0xFF123456u);
    EXPECT_EQ(changes.count, 1);
    // Cells are premultiplied, so white with alpha 0 is stored as plain 0.
    b.Clear(0x00FFFFFF);
    EXPECT_EQ(b.GetPixels(1, 0), 0u);
    b.Clear(0x80FF8000);
    EXPECT_EQ(b.GetPixels(0, 0), vgPremultiplyAlpha(0x80FF8000));
    EXPECT_EQ(b.GetPixels(0, 1), 0u);
    EXPECT_EQ(b.GetScanline(1), nullptr);
    b.Clear(0xFFFFFFFF);
    changes.count = 0;
    // A real change of size drops the old cells and starts from zeroed ones. The handlers were set
    // after construction, so they see one destroy and one create.
    b.SetSize(2, 2);
    EXPECT_EQ(Cells(b), (std::vector<uint32_t>(4, 0)));
    EXPECT_GE(changes.count, 1);
    EXPECT_EQ(created.count, 1);
    EXPECT_EQ(destroyed.count, 1);
    // Rows follow each other without padding, so the second row starts one width, here 2 cells,
    // after the first.
    EXPECT_EQ(b.GetScanline(1), b.StartLine() + 2);
}

TEST(vgBitmap, ClearRectClipsToThePixels)
{
    const struct {
        TvgRect r;
        // The expected cells of a 3 by 2 bitmap, row by row: 7 where the colour should land and 0
        // elsewhere. The first case covers columns 1 and 2 of the top row, as right and bottom are
        // exclusive.
        std::vector<uint32_t> want;
    } cases[] = {
        {{1, 0, 3, 1}, {0, 7, 7, 0, 0, 0}},         {{-5, -5, 1.6f, 9}, {7, 7, 0, 7, 7, 0}},  // right rounds to 2
        {{2.9f, 1, 1, 2}, {0, 0, 0, 0, 0, 0}},   // right below left: nothing
        {{10, 10, 20, 20}, {0, 0, 0, 0, 0, 0}},  // wholly outside
        {{0, 0, 1e30f, 1e30f}, {7, 7, 7, 7, 7, 7}},
    };
    // The 7s are widened to the full colour below. The last case has edges far outside the range
    // of int, so they have to be limited to the bitmap before they become cell numbers.
    for (const auto& c : cases) {
        TvgBitmap b(3, 2);
        Counter changes;
        b.OnChange = changes.Event();
        b.ClearRect(c.r, 0xFF000007);
        std::vector<uint32_t> want;
        for (uint32_t v : c.want)
            want.push_back(v ? 0xFF000007 : 0);
        EXPECT_EQ(Cells(b), want) << vgRectWidth(c.r);
        // ClearRect changes the cells but does not raise OnChange, unlike Clear.
        EXPECT_EQ(changes.count, 0);
    }
}

TEST(vgBitmap, FlipsAndRotation)
{
    TvgBitmap row(3, 1);
    Fill(row, {1, 2, 3});
    // FlipHorizontal swaps rows, so a single row stays as it is and a column is reversed;
    // FlipVertical swaps the cells within each row.
    row.FlipHorizontal();
    EXPECT_EQ(Cells(row), (std::vector<uint32_t>{1, 2, 3}));
    row.FlipVertical();
    EXPECT_EQ(Cells(row), (std::vector<uint32_t>{3, 2, 1}));
    TvgBitmap column(1, 3);
    Fill(column, {1, 2, 3});
    column.FlipHorizontal();
    EXPECT_EQ(Cells(column), (std::vector<uint32_t>{3, 2, 1}));

    TvgBitmap b(2, 1);
    Fill(b, {1, 2});
    Counter changes;
    b.OnChange = changes.Event();
    b.Rotate(0);
    EXPECT_EQ(changes.count, 0);
    b.Rotate(90);  // no canvas to draw with: the picture is kept, not lost
    EXPECT_EQ(Cells(b), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(b.Width(), 2);
}

// Turning and shrinking draw through the canvas of the running back-end.
using vgBitmapDrawn = CanvasFixture;

TEST_F(vgBitmapDrawn, RotationGrowsToHoldTheTurnedPicture)
{
    TvgBitmap b(40, 20);
    Counter changes;
    b.OnChange = changes.Event();
    b.Clear(0xFFFF0000);
    b.ClearRect({0, 0, 10, 20}, 0xFF0000FF);  // left quarter blue
    changes.count = 0;
    // An angle that is not a number is ignored, with neither a change of size nor an event.
    b.Rotate(std::nanf(""));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(b.Width(), 40);
    b.Rotate(90);
    // The turned size comes from the drawn outline, so one cell of difference is allowed.
    EXPECT_NEAR(b.Width(), 20, 1);
    EXPECT_NEAR(b.Height(), 40, 1);
    EXPECT_GE(changes.count, 1);
    // Turned clockwise on screen: the left edge is now at the top.
    EXPECT_EQ(b.GetPixels(b.Width() / 2, 2), 0xFF0000FFu);
    EXPECT_EQ(b.GetPixels(b.Width() / 2, b.Height() - 3), 0xFFFF0000u);

    TvgBitmap square(10, 10);
    square.Clear(0xFFFFFFFF);
    square.Rotate(45);
    // The diagonal of a 10 by 10 square is 10 * 1.414, about 14.
    EXPECT_NEAR(square.Width(), 14, 1);
    EXPECT_EQ(square.GetPixels(0, 0), 0u);  // corners outside the old picture are transparent
    EXPECT_EQ(square.GetPixels(square.Width() / 2, square.Height() / 2), 0xFFFFFFFFu);
}

TEST(vgBitmap, AlphaOperations)
{
    TvgBitmap b(2, 2);
    Fill(b, {0xFF102030, 0x80402010, 0, 0xFFFFFFFF});
    const std::vector<uint8_t> mask = b.CreateMask();
    EXPECT_EQ(mask, (std::vector<uint8_t>{0xFF, 0x80, 0, 0xFF}));

    TvgBitmap masked(2, 2);
    Fill(masked, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030});
    // The mask says how much to take away: 255 clears a cell, 0 keeps it, and 128 leaves 255 - 128
    // = 127, or 0x7F.
    masked.ApplyMask(std::vector<uint8_t>{255, 0, 128, 0});
    EXPECT_EQ(masked.GetPixels(0, 0), 0u);
    EXPECT_EQ(masked.GetPixels(1, 0), 0xFF102030u);
    EXPECT_EQ(masked.GetPixels(0, 1) >> 24, 0x7Fu);
    TvgBitmap shifted(2, 2);
    shifted.Clear(0xFFFFFFFF);
    // The offset moves the mask's first cell to (1, 1); its other three cells fall outside the
    // bitmap and are dropped.
    shifted.ApplyMask(std::vector<uint8_t>{255, 255, 255, 255}, 1, 1);  // only (1, 1) is covered
    EXPECT_EQ(Cells(shifted), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
    shifted.ApplyMask(std::vector<uint8_t>{255});  // a short mask covers only what it holds
    EXPECT_EQ(shifted.GetPixels(0, 0), 0u);
    EXPECT_EQ(shifted.GetPixels(1, 0), 0xFFFFFFFFu);

    TvgBitmap fill(2, 1);
    Fill(fill, {0x80404040, 0});
    // Reset first so that the later check shows FillColor setting it.
    fill.NeedUpdate = false;
    // Replaces the colour but keeps each cell's alpha: red at alpha 0x80 is stored premultiplied
    // as 0x80800000, and the clear cell stays clear.
    fill.FillColor(0xFFFF0000);
    EXPECT_EQ(Cells(fill), (std::vector<uint32_t>{0x80800000, 0}));
    EXPECT_TRUE(fill.NeedUpdate);

    TvgBitmap invert(2, 1);
    Fill(invert, {0xFF102030, 0});
    // The opaque cell loses its colour along with its alpha, while the clear one becomes opaque
    // black.
    invert.InvertAlpha();
    EXPECT_EQ(Cells(invert), (std::vector<uint32_t>{0, 0xFF000000}));

    TvgBitmap colour(2, 1), alpha(2, 1), other(3, 1);
    Fill(colour, {0xFF112233, 0xFF445566});
    // The alpha comes from the mask's red channel, here 0x80. Each colour channel is scaled by 128
    // / 255: 0x11 becomes 9, 0x22 becomes 0x11 and 0x33 becomes 0x1A.
    Fill(alpha, {0x00800000, 0x00FF0000});
    // Premultiplied: no channel exceeds its cell's alpha.
    EXPECT_EQ(Cells(*TvgBitmap::CreateFromBitmapAndMask(colour, alpha)),
              (std::vector<uint32_t>{0x8009111A, 0xFF445566}));
    EXPECT_EQ(Cells(*TvgBitmap::CreateFromBitmapAndMask(colour, other)), (std::vector<uint32_t>{0, 0}));
}

TEST_F(vgBitmapDrawn, ThumbnailScalesByWidth)
{
    TvgBitmap b(8, 4);
    b.Clear(0xFF00FF00);
    // The scale is 4 / 8, so the 8 by 4 picture fills 4 by 2 cells, the upper half of the
    // thumbnail.
    auto thumb = b.CreateThumbnail(4, 4);
    EXPECT_EQ(thumb->Width(), 4);
    EXPECT_EQ(thumb->GetPixels(1, 1), 0xFF00FF00u);
    EXPECT_EQ(thumb->GetPixels(1, 3), 0u);  // the picture is half as high: below it stays clear
}

TEST(vgBitmap, AssignCopiesPixelsOrTheResourceLink)
{
    TvgBitmap a(2, 1);
    Fill(a, {1, 2});
    TvgBitmap b;
    Counter changes;
    b.OnChange = changes.Event();
    b.LosslessSaving = true;
    b.Assign(a);
    EXPECT_EQ(Cells(b), Cells(a));
    EXPECT_TRUE(b.LosslessSaving);  // not copied
    EXPECT_GE(changes.count, 1);
    EXPECT_THROW(b.Assign(Foreign()), EConvertError);
    EXPECT_EQ(Cells(b), Cells(a));
}

TEST(vgBitmap, ResourceLinkResolvesByNameAndIsForgottenWithItsObject)
{
    BitmapSource source("Logo");
    source.bitmap.SetSize(1, 1);
    // The look-up is global and refers to the local source, so it has to be reset before this test
    // ends.
    vgSetResourceLookup(
        [&](const std::string& name) -> IvgLinkTarget* { return vgSameText(name, "logo") ? &source : nullptr; });
    TvgBitmap b;
    EXPECT_EQ(b.ResourceBitmap(), nullptr);
    b.SetResourceName("LOGO");
    EXPECT_EQ(b.ResourceBitmap(), &source.bitmap);
    EXPECT_EQ(b.Resource(), &source);
    // Once resolved, the name is the object's own spelling and no longer the one that was set.
    EXPECT_EQ(b.GetResourceName(), "Logo");
    EXPECT_EQ(source.listeners, 1);

    TvgBitmap copy(5, 5);
    copy.Assign(b);  // the link, not the pixels
    EXPECT_EQ(copy.Resource(), &source);
    EXPECT_EQ(copy.Width(), 5);

    source.Destroy();
    EXPECT_EQ(b.Resource(), nullptr);
    EXPECT_EQ(copy.Resource(), nullptr);
    EXPECT_EQ(b.GetResourceName(), "Logo");  // the name stays for the next look-up
    vgSetResourceLookup(nullptr);
    EXPECT_EQ(b.ResourceBitmap(), nullptr);
}

TEST_F(vgBitmapFilter, PngPropertyIsAlwaysLosslessAndReadsBack)
{
    TvgBitmap opaque(2, 2);
    opaque.Clear(0xFF336699);
    RecordingFiler filer = Define(opaque);
    ASSERT_TRUE(filer.Writes("PNG"));
    // Writing the property runs the coder's SaveToStream, which fills filterLog.
    const TBytes data = filer.entries["PNG"].writeBinary();
    EXPECT_EQ(filterLog.format, "png");
    EXPECT_EQ(filterLog.params, "");

    TvgBitmap read;
    Counter changes;
    read.OnChange = changes.Event();
    Define(read).entries["PNG"].readBinary(data);
    EXPECT_EQ(Cells(read), Cells(opaque));
    EXPECT_GE(changes.count, 1);

    // One byte is too short for the coder's header, so it returns false and the property turns
    // that into EReadError.
    EXPECT_THROW(Define(read).entries["PNG"].readBinary(TBytes{'x'}), EReadError);
    // Without a coder, even good data can be neither read nor written.
    DefaultFilterClass = nullptr;
    EXPECT_THROW(Define(read).entries["PNG"].readBinary(data), EReadError);
    EXPECT_THROW(Define(opaque).entries["PNG"].writeBinary(), EWriteError);
}

TEST_F(vgBitmapFilter, StreamsAndFiles)
{
    TvgBitmap source(1, 2);
    source.Clear(0x40404040);
    TMemoryStream stream;
    stream.WriteBuffer("ab", 2);
    source.SaveToStream(stream);
    stream.SetPosition(2);  // decoding starts where the stream stands
    auto loaded = TvgBitmap::CreateFromStream(stream);
    EXPECT_EQ(Cells(*loaded), Cells(source));

    const auto dir = TestFolder("vg_bitmap");
    {
        TMemoryStream file;
        source.SaveToStream(file);
        // The temporary ofstream closes at the end of the statement, so the file is complete
        // before it is loaded.
        std::ofstream((dir / "one.timg").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.Memory()), std::streamsize(file.Bytes().size()));
    }
    TvgBitmap fromFile;
    Counter changes;
    fromFile.OnChange = changes.Event();
    // A missing file is passed over quietly: nothing is thrown and no change is reported.
    fromFile.LoadFromFile((dir / "missing.timg").string());
    EXPECT_EQ(changes.count, 0);
    fromFile.LoadFromFile((dir / "one.timg").string());
    EXPECT_EQ(Cells(fromFile), Cells(source));
    EXPECT_GE(changes.count, 1);
}
