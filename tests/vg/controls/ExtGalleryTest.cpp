// The extended controls under the default style, painted and compared with a reference picture made
// on this machine. JEK_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScrollSupport.h"
#include "vg_extcontrols.h"
#include "vg_filter_pixbuf.h"
#include "vg_registration.h"
#include "vg_shapes.h"

namespace {

const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

// A white mark on transparent ground, as an icon would be.
void DrawIcon(TvgBitmap& B)
{
    // ASSERT_TRUE leaves only the function it stands in and needs that function to return void, so
    // a bitmap without a canvas fails the test here, before anything is drawn through the null
    // pointer.
    TvgCanvas* c = B.GetCanvas();
    ASSERT_TRUE(c && c->BeginScene());
    c->Clear(0);
    c->Fill().SetSolidColor(0xFFFFFFFF);
    c->FillEllipse(vgRect(6, 6, 26, 26), 1);
    c->Fill().SetSolidColor(0xFF1F6FD1);
    c->FillEllipse(vgRect(12, 12, 20, 20), 1);
    c->EndScene();
    B.BitmapChanged();
}

// A landscape of bands, large enough for the viewer to scroll.
void DrawPicture(TvgBitmap& B)
{
    TvgCanvas* c = B.GetCanvas();
    ASSERT_TRUE(c && c->BeginScene());
    const uint32_t bands[] = {0xFF9CC6EE, 0xFF6FA8DC, 0xFF2E9E5B, 0xFF1F6B3E};
    // Four bands of equal height: 30 each for a bitmap 120 high, 7.5 for one 30 high, so h is a
    // float and the bands still fill the bitmap to its bottom edge.
    const float h = float(B.Height()) / 4;
    for (int i = 0; i < 4; ++i) {
        c->Fill().SetSolidColor(bands[i]);
        c->FillRect(vgRect(0, float(i) * h, float(B.Width()), float(i + 1) * h), 0, 0, AllCorners, 1);
    }
    // The ellipse has a fixed place whatever the size of the bitmap. In the 160 by 120 picture it
    // is whole; in the 40 by 30 one its right and bottom parts fall outside.
    c->Fill().SetSolidColor(0xFFE0A100);
    c->FillEllipse(vgRect(30, 10, 60, 40), 1);
    c->EndScene();
    B.BitmapChanged();
}

class ExtGallery : public ScrollFixture {
protected:
    // Makes a control, places it in the root and applies its style at once. The bounds are set
    // before the style is applied, and the pointer comes back for the settings special to the
    // class.
    template <class T>
    T* Put(float X, float Y, float W, float H)
    {
        auto* c = new T(nullptr);
        c->SetBounds(X, Y, W, H);
        root.AddObject(c);
        c->ApplyResource();
        return c;
    }
};

TEST_F(ExtGallery, ExtendedControls)
{
    vgRegisterControls();
    root.Fill()->SetSolidColor(0xFFF4F6F8);

    auto* grid = new TvgPlotGrid(nullptr);
    grid->SetBounds(10, 10, 110, 110);
    root.AddObject(grid);

    auto* target = Put<TvgDropTarget>(130, 10, 120, 120);
    target->SetText("Drop files here");

    TvgBitmap icon(32, 32);
    DrawIcon(icon);
    const struct {
        const char* text;
        uint32_t colour;
    } phones[] = {{"Mail", 0xFF808080}, {"Lights", 0xFF2E9E5B}, {"Alarm", 0xFFD23C3C}};
    // The buttons start at x 10, 66 and 122, which leaves a gap of 6 between them. The last gets
    // no icon, so the picture also shows a button with its caption alone.
    for (int i = 0; i < 3; ++i) {
        auto* b = Put<TvgIPhoneButton>(10 + float(i) * 56, 134, 50, 60);
        b->SetText(phones[i].text);
        b->Background().SetSolidColor(phones[i].colour);
        if (i != 2)
            b->SetBitmap(icon);
    }

    auto* viewer = Put<TvgImageViewer>(260, 10, 130, 120);
    TvgBitmap picture(160, 120);
    DrawPicture(picture);
    viewer->SetBitmap(picture);
    viewer->SetAnimated(false);

    // The thumb of 40 by 30 is smaller than this viewer in both directions, so the white
    // background has room to show around it.
    auto* small = Put<TvgImageViewer>(190, 134, 200, 62);
    small->SetShowBackground(true);
    small->BackgroundFill().SetSolidColor(0xFFFFFFFF);
    TvgBitmap thumb(40, 30);
    DrawPicture(thumb);
    small->SetBitmap(thumb);

    auto* dock = new TvgDockBar(nullptr);
    dock->SetBounds(10, 200, 380, 98);
    root.AddObject(dock);
    const uint32_t tiles[] = {0xFF1F6FD1, 0xFF2E9E5B, 0xFFE0A100, 0xFFD23C3C, 0xFF5B6B7C};
    for (int i = 0; i < 5; ++i) {
        auto* r = new TvgRectangle(nullptr);
        // These bounds overlap almost wholly, with left edges at 0 to 4; the dock is realigned
        // once all five tiles are in.
        r->SetBounds(float(i), 0, 10, 10);
        r->Fill().SetSolidColor(tiles[i]);
        r->Stroke().SetStyle(vgBrushNone);
        r->SetxRadius(6);
        r->SetyRadius(6);
        r->SetHitTest(false);
        dock->AddObject(r);
    }
    // The tiles are laid out before the mouse moves, so the move meets them in their places. The
    // point is in the dock's own coordinates: 190 is half its width of 380, and 80 lies within its
    // height of 98.
    dock->Realign();
    dock->MouseMove(0, 190, 80, 0, 0);  // over the middle tile
    root.Realign();

    scene.PaintAll();
    // Written before the comparison, so a run that fails leaves its picture behind to be looked
    // at.
    const auto artefact = TempDir() / "ext-controls-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "ext-controls-gallery.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // Just the first character counts. An update run returns without comparing, since it would
    // compare the picture with itself.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
