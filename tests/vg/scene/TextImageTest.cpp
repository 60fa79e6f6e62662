// Texts, images and paint boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "TestScene.h"
#include "vg_text_image.h"

namespace {

class TextImage : public SceneFixture {
protected:
    TestScene scene;
    // Declared after the scene, so it is destroyed first, while the scene it points to still
    // exists.
    TvgVisualObject root{nullptr};
    void SetUp() override
    {
        // The drawing back-end has to run before Resize creates the bitmap.
        SceneFixture::SetUp();
        scene.Resize(300, 200);
        root.SetBounds(0, 0, 300, 200);
        scene.SetRoot(&root);
    }
};

TEST_F(TextImage, AutoSizeTakesTheMeasuredText)
{
    auto* t = new TvgText(nullptr);
    t->SetBounds(10, 10, 20, 30);
    root.AddObject(t);
    t->SetWordWrap(false);
    t->SetText("Interface found");
    // Goes in as the room available, large enough not to limit the text, and comes back as the
    // measured area.
    TvgRect r = vgRect(0, 0, 1000, 1000);
    // Measured in the text's own font, or the expected width would belong to another one.
    scene.canvas->Font().Assign(t->Font());
    scene.canvas->MeasureText(r, r, "Interface found", false, vgTextAlignNear, vgTextAlignNear);
    t->SetAutoSize(true);
    // The width is the measured right edge plus 5.5; the height below, once it is fitted, gets no
    // such addition.
    EXPECT_FLOAT_EQ(t->Width(), r.Right + 5.5f);
    EXPECT_EQ(t->Height(), 30);  // centred vertically: the height stays
    t->SetVertTextAlign(vgTextAlignNear);
    t->Realign();
    EXPECT_FLOAT_EQ(t->Height(), r.Bottom);
    // Empty text: nothing changes.
    auto* e = new TvgText(nullptr);
    // Both sizes differ from the default of 50, so a width of 20 shows that the bounds set here
    // survived.
    e->SetBounds(0, 0, 20, 30);
    root.AddObject(e);
    e->SetWordWrap(false);
    e->SetAutoSize(true);
    EXPECT_EQ(e->Width(), 20);
}

TEST_F(TextImage, StretchTurnsAutoSizeOffAndBothMayBeOnAfterwards)
{
    TvgText t(nullptr);
    t.SetAutoSize(true);
    // The two switches are not symmetrical: setting Stretch clears AutoSize, but setting AutoSize
    // leaves Stretch on, so the order of the calls matters.
    t.SetStretch(true);
    EXPECT_FALSE(t.AutoSize());
    t.SetAutoSize(true);
    EXPECT_TRUE(t.AutoSize());
    EXPECT_TRUE(t.Stretch());
    t.SetData(TVariant("abc"));
    EXPECT_EQ(t.GetData().ToString(), "abc");
    EXPECT_EQ(t.Fill().GetSolidColor(), 0xFF000000u);
    EXPECT_EQ(t.Stroke().Style(), vgBrushNone);
}

TEST_F(TextImage, TextIsDrawnInItsFillAndStretchFillsTheObject)
{
    auto* t = new TvgText(nullptr);
    t->SetBounds(0, 0, 200, 100);
    t->SetText("W");
    t->Font().SetSize(20);
    t->SetStretch(true);
    root.AddObject(t);
    scene.PaintAll();
    // A stretched "W" reaches far beyond its 20-pixel glyph.
    int dark = 0;
    // Samples every fourth pixel both ways, 50 x 25 = 1250 points. The low byte is enough to tell
    // black text from the white background.
    for (int x = 0; x < 200; x += 4)
        for (int y = 0; y < 100; y += 4)
            dark += ((scene.Pixel(x, y) & 0xFF) < 128);
    // Each sample stands for 16 pixels, so 200 of them cover about 3200; a glyph within 20 x 20
    // pixels could darken only about 25.
    EXPECT_GT(dark, 200);
}

TEST_F(TextImage, ImageTilesAndSlices)
{
    auto* tile = new TvgImage(nullptr);
    tile->SetBounds(0, 0, 250, 100);
    tile->Bitmap().SetSize(100, 100);
    tile->Bitmap().Clear(0xFF00FF00);
    tile->SetWrapMode(vgImageTile);
    root.AddObject(tile);
    scene.PaintAll();
    // The object is exactly one tile high, yet row 1, which starts on its bottom edge, is counted
    // too: 3 columns x 2 rows = 6.
    EXPECT_EQ(tile->LastDrawCount(), 6);  // columns 0..2, rows 0..1
    // Column 249 is the last one inside the object and lies in the third tile, which would run on
    // to 300 if it were not cut.
    EXPECT_LE(ChannelDistance(scene.Pixel(249, 50), 0xFF00FF00), 2);
    EXPECT_LE(ChannelDistance(scene.Pixel(260, 50), 0xFFFFFFFF), 2);  // clipped to the object
    // Detached before it is deleted, so that the root keeps no pointer to it and the next image is
    // painted alone.
    root.RemoveObject(tile);
    delete tile;

    auto* sliced = new TvgImage(nullptr);
    sliced->SetBounds(0, 0, 100, 60);
    TvgBitmap& b = sliced->Bitmap();
    b.SetSize(20, 20);
    b.Clear(0xFFFF0000);
    // Leaves a red border 4 pixels wide around a blue centre, the same split that the margins
    // below describe.
    b.ClearRect(vgRect(4, 4, 16, 16), 0xFF0000FF);
    // The four values are distances from the edges, not the corners of a rect.
    sliced->BitmapMargins().SetRect(vgRect(4, 4, 4, 4));
    root.AddObject(sliced);
    scene.PaintAll();
    // Three columns by three rows of slices.
    EXPECT_EQ(sliced->LastDrawCount(), 9);
    // In the 100 x 60 object blue must fill x 4..95 and y 4..55. Plain stretching would widen the
    // border to 20 pixels at the sides and 12 at top and bottom, so the probe at (6, 30) would be
    // red.
    struct {
        int x, y;
        uint32_t color;
    } probes[] = {{1, 30, 0xFFFF0000},
                  {98, 30, 0xFFFF0000},
                  {50, 1, 0xFFFF0000},
                  {50, 58, 0xFFFF0000},
                  {6, 30, 0xFF0000FF},
                  {93, 55, 0xFF0000FF},
                  {50, 30, 0xFF0000FF},
                  // the centre slice reaches exactly to the 4-pixel border on every side
                  {3, 30, 0xFFFF0000},
                  {4, 30, 0xFF0000FF},
                  {95, 30, 0xFF0000FF},
                  {96, 30, 0xFFFF0000},
                  {50, 3, 0xFFFF0000},
                  {50, 4, 0xFF0000FF},
                  {50, 55, 0xFF0000FF},
                  {50, 56, 0xFFFF0000}};
    for (auto p : probes)
        EXPECT_LE(ChannelDistance(scene.Pixel(p.x, p.y), p.color), 8) << p.x << "," << p.y;
}

TEST_F(TextImage, WrapModesOfAnImage)
{
    // A 100 x 50 image of a green bitmap: where green shows.
    struct {
        // Original keeps the 30 x 30 bitmap at the top left, so x 40 is bare. Fit scales 200 x 40
        // by the smaller of 100/200 and 50/40, giving 100 x 20 centred at y 15..35: y 25 is green
        // and y 45 is not.
        TvgImageWrap mode;
        int bw, bh;
        int x, y;
        bool green;
    } cases[] = {{vgImageOriginal, 30, 30, 15, 15, true}, {vgImageOriginal, 30, 30, 40, 15, false},
                 {vgImageStretch, 200, 40, 90, 45, true}, {vgImageFit, 200, 40, 50, 25, true},
                 {vgImageFit, 200, 40, 10, 25, true},     {vgImageFit, 200, 40, 50, 45, false}};
    for (auto k : cases) {
        auto* img = new TvgImage(nullptr);
        img->SetBounds(0, 0, 100, 50);
        img->Bitmap().SetSize(k.bw, k.bh);
        img->Bitmap().Clear(0xFF00FF00);
        img->SetWrapMode(k.mode);
        root.AddObject(img);
        scene.PaintAll();
        // Comparing the closeness with the flag lets one check serve both the points that must be
        // green and those that must not.
        EXPECT_EQ(ChannelDistance(scene.Pixel(k.x, k.y), 0xFF00FF00) <= 8, k.green)
            << k.mode << " " << k.x << "," << k.y;
        root.RemoveObject(img);
        delete img;
    }
}

TEST_F(TextImage, EmptyImageDrawsNothingButTheDesignFrame)
{
    auto* img = new TvgImage(nullptr);
    img->SetBounds(10, 10, 50, 50);
    root.AddObject(img);
    scene.PaintAll();
    // The bitmap was never given a size, so there is nothing to draw and the background shows
    // through.
    EXPECT_EQ(img->LastDrawCount(), 0);
    EXPECT_LE(ChannelDistance(scene.Pixel(10, 30), 0xFFFFFFFF), 2);
    // The same pixel is read again, so the switch alone accounts for the difference.
    scene.designTime = true;
    scene.PaintAll();
    EXPECT_GT(ChannelDistance(scene.Pixel(10, 30), 0xFFFFFFFF), 10);  // the dashed frame on the left edge
    scene.designTime = false;
}

TEST_F(TextImage, SetDataLeavesTheBitmapWhenTheTextNamesNoImage)
{
    TvgImage img(nullptr);
    img.Bitmap().SetSize(3, 2);
    img.Bitmap().Clear(0xFF123456);
    const auto junk = TempDir() / "not-a-picture.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // SetData opens the file.
    std::ofstream(junk) << "nothing to see";
    // A missing file, a file that is no picture and an empty name must each neither throw nor
    // touch the 3 x 2 bitmap.
    for (const std::string& name : {std::string("/no/such/file.png"), junk.string(), std::string()}) {
        EXPECT_NO_THROW(img.SetData(TVariant(name))) << name;
        EXPECT_EQ(img.Bitmap().Width(), 3) << name;
        EXPECT_EQ(img.Bitmap().GetPixels(1, 1), 0xFF123456u) << name;
    }
    // A picture file is taken.
    const auto good = TempDir() / "picture.png";
    // Its width differs from the 3 pixels held so far, so the width alone shows that the file was
    // loaded.
    TvgBitmap pic(5, 4);
    pic.Clear(0xFF00FF00);
    pic.SaveToFile(good.string());
    img.SetData(TVariant(good.string()));
    EXPECT_EQ(img.Bitmap().Width(), 5);
    // Another image's data carries its bitmap.
    TvgImage copy(nullptr);
    copy.SetData(img.GetData());
    EXPECT_EQ(copy.Bitmap().Width(), 5);
    EXPECT_EQ(copy.Bitmap().GetPixels(2, 2), 0xFF00FF00u);
}

TEST_F(TextImage, PaintBoxDrawsThroughItsHandler)
{
    auto* box = new TvgPaintBox(nullptr);
    box->SetBounds(20, 20, 40, 40);
    TvgCanvas* seen = nullptr;
    // The handler refers to a local of this test, so the box must not be painted once the test
    // body has ended.
    box->OnPaint = [&](TPersistent*, TvgCanvas* c) {
        seen = c;
        c->Fill().SetStyle(vgBrushSolid);
        c->Fill().SetSolidColor(0xFF0000FF);
        // In the box's own coordinates: (0, 0, 40, 40) lands on 20..60 in the scene, with the
        // probe at (40, 40) in its middle.
        c->FillRect(vgRect(0, 0, 40, 40), 0, 0, AllCorners, 1);
    };
    root.AddObject(box);
    scene.PaintAll();
    // The handler gets the scene's own canvas, not a temporary one.
    EXPECT_EQ(seen, scene.canvas);
    EXPECT_LE(ChannelDistance(scene.Pixel(40, 40), 0xFF0000FF), 2);
}

}  // namespace
