// The bitmap state button: which of its bitmaps it paints, and where.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsSupport.h"
#include "vg_registration.h"
#include "vg_statebutton.h"

namespace {

// Paints a bitmap button that fills a 64 by 64 scene and reads the pixels back. The fixture makes
// the button the scene's root, the tests fill its bitmaps with flat colours, and the colour found
// tells which bitmap was painted and how it was placed. Mouse calls made straight on the button
// drive its state.
class StateButtons : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControls();
        scene = std::make_unique<ControlScene>(nullptr, 64, 64);
        button = new TvgBitmapStateButton(nullptr);
        scene->SetRoot(button);
    }
    void TearDown() override
    {
        delete button;
        scene.reset();
        SceneFixture::TearDown();
    }
    static void Fill(TvgBitmap& b, int w, int h, uint32_t color)
    {
        b.SetSize(w, h);
        b.Clear(color);
    }
    // The painted extent of colour C.
    TvgRect Extent(uint32_t c)
    {
        scene->PaintAll();
        // The bounds start inverted so that the first match sets all four. Right and bottom are
        // exclusive, and a colour not found gives (64, 64, 0, 0).
        int l = 64, t = 64, r = 0, bo = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (ChannelDistance(scene->Pixel(x, y), c) < 8) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), bo = std::max(bo, y + 1);
                }
        return vgRect(float(l), float(t), float(r), float(bo));
    }
    std::unique_ptr<ControlScene> scene;
    TvgBitmapStateButton* button = nullptr;
};

}  // namespace

TEST_F(StateButtons, SmallBitmapCentredLargeOneScaledDown)
{
    EXPECT_EQ(button->Width(), 64);
    EXPECT_EQ(button->Height(), 64);
    Fill(button->Bitmap(), 32, 32, 0xFFFF0000);
    EXPECT_EQ(Extent(0xFFFF0000), vgRect(16, 16, 48, 48));
    // Twice as wide as the button, so it is halved to 64 by 32 and centred in height: (64 - 32) /
    // 2 = 16.
    Fill(button->Bitmap(), 128, 64, 0xFF0000FF);
    EXPECT_EQ(Extent(0xFF0000FF), vgRect(0, 16, 64, 48));
}

TEST_F(StateButtons, PaintsTheBitmapOfItsState)
{
    // Centred, 8 by 8 pixels cover 28 to 36, so the pixel read at (32, 32) lies inside.
    Fill(button->Bitmap(), 8, 8, 0xFFFF0000);
    Fill(button->BitmapHot(), 8, 8, 0xFF00FF00);
    Fill(button->BitmapDown(), 8, 8, 0xFF0000FF);
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(32, 32), 0xFFFF0000u);
    button->MouseEnter();
    EXPECT_FALSE(scene->rects.empty());  // the mouse's arrival repaints
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(32, 32), 0xFF00FF00u);
    button->MouseDown(mbLeft, 0, 32, 32);
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(32, 32), 0xFF0000FFu);
    button->MouseUp(mbLeft, 0, 32, 32);
    button->MouseLeave();
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(32, 32), 0xFFFF0000u);
}
