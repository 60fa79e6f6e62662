/*
 * Checks an image list on memory bitmaps, with no window involved. Solid makes an opaque red
 * source, Add fits it into the list's size, and Opaque measures where the red ended up. The
 * streaming tests collect the list's "Images" entry through Define, take its bytes from the writer
 * and hand them to another list's reader, whole or cut short.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../graphics/CanvasSupport.h"
#include "../graphics/TestFiler.h"
#include "vg_imagelist.h"

namespace {

class ImageListTest : public CanvasFixture {
protected:
    // The bitmap lives in one static slot, so the next call frees the one returned before; use the
    // reference at once.
    static TvgBitmap& Solid(int w, int h)
    {
        static std::unique_ptr<TvgBitmap> b;
        b = std::make_unique<TvgBitmap>(w, h);
        b->Clear(0xFFFF0000);
        return *b;
    }
    // The rows and columns of opaque pixels of B, as a rect.
    static TvgRect Opaque(const TvgBitmap& b)
    {
        // Right and bottom are exclusive, and with no opaque pixel the rect comes out inverted as
        // (w, h, 0, 0). The 0x80 threshold drops thinly covered edges: 20 x 100 scales to 6.4 wide
        // and spans 12.8 to 19.2, so columns 12 and 19 are a fifth covered and the result is 13 to
        // 19.
        int l = b.Width(), t = b.Height(), r = 0, bo = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (Alpha(b.GetPixels(x, y)) > 0x80) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), bo = std::max(bo, y + 1);
                }
        return vgRect(float(l), float(t), float(r), float(bo));
    }
};

}  // namespace

TEST_F(ImageListTest, FitsEveryBitmapIntoItsSize)
{
    struct Case {
        int w, h;
        TvgRect placed;
    } const cases[] = {
        {64, 32, vgRect(0, 8, 32, 24)},  // scaled to 32 x 16, 8 from the top
        {16, 16, vgRect(8, 8, 24, 24)},  // kept, centred
        {32, 32, vgRect(0, 0, 32, 32)},
        {20, 100, vgRect(13, 0, 19, 32)},  // 6.4 x 32 centred
    };
    TvgImageList list(nullptr);
    EXPECT_EQ(list.Width(), 32);
    EXPECT_EQ(list.Height(), 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const int i = list.Add(Solid(c.w, c.h));
        EXPECT_EQ(i, list.Count() - 1);
        TvgBitmap* b = list.GetBitmap(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Width(), 32);
        EXPECT_EQ(b->Height(), 32);
        EXPECT_EQ(Opaque(*b), c.placed);
    }
    EXPECT_EQ(list.GetBitmap(-1), nullptr);
    EXPECT_EQ(list.GetBitmap(list.Count()), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ImageListTest, StreamsItsBitmapsAfterThoseAlreadyHeld)
{
    TvgImageList empty(nullptr);
    EXPECT_FALSE(Define(empty).Writes("Images"));

    TvgImageList source(nullptr);
    source.Add(Solid(16, 16));
    source.Add(Solid(32, 32));
    RecordingFiler out = Define(source);
    ASSERT_TRUE(out.Writes("Images"));
    const TBytes data = out.entries["Images"].writeBinary();
    ASSERT_GE(data.size(), 12u);
    EXPECT_EQ(data[0], 2);  // count, little-endian

    TvgImageList target(nullptr);
    target.SetWidth(16);
    target.SetHeight(16);
    target.Add(Solid(8, 8));
    Define(target).entries["Images"].readBinary(data);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.GetBitmap(0)->Width(), 16);  // the old one first
    EXPECT_EQ(target.GetBitmap(1)->Width(), 32);  // another size stays as it came
    // The source centred its 16 x 16 bitmap at 8 to 24, so (16, 16) lies inside the red.
    EXPECT_EQ(target.GetBitmap(1)->GetPixels(16, 16), 0xFFFF0000u);
}

TEST_F(ImageListTest, TruncatedStreamDataFailsKeepingWhatWasRead)
{
    TvgImageList source(nullptr);
    source.Add(Solid(16, 16));
    source.Add(Solid(16, 16));
    TBytes data = Define(source).entries["Images"].writeBinary();
    // Two bytes end before any bitmap is complete; losing the last ten spoils just the second, so
    // the first stays in the list.
    const TBytes cuts[] = {TBytes(data.begin(), data.begin() + 2), TBytes(data.begin(), data.end() - 10)};
    const int kept[] = {0, 1};
    for (int i = 0; i < 2; ++i) {
        TvgImageList target(nullptr);
        EXPECT_THROW(Define(target).entries["Images"].readBinary(cuts[i]), EReadError);
        EXPECT_EQ(target.Count(), kept[i]);
    }
}
