// The extended controls without a window: the dock bar's layout, the image viewer's zoom, fit and
// data, the phone button's tile colour, the drop target's drops and the unit's palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "ScrollSupport.h"
#include "vg_bitmap.h"
#include "vg_extcontrols.h"
#include "vg_registration.h"
#include "vg_registry.h"
#include "vg_shapes.h"
#include "vg_streams.h"
#include "vg_text_image.h"

namespace {

// Drives the extended controls by calling their mouse, layout, data and drag methods directly,
// then reads back positions, scales, events and painted pixels. SetUp registers the controls, and
// the tests place them under the fixture's root, mostly through Make. Several tests walk a table
// of cases on one control, so a case starts from the state the one before left behind. ImageViewer
// adds a helper that sizes a viewer by its inner view, and the last tests cover the palette, a
// round trip through a text stream and the plot grid.
class ExtControls : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterControls();
    }
};

// ---------------------------------------------------------------- dock bar

TEST_F(ExtControls, DockBarMagnifiesTheItemsNearTheMouse)
{
    // The minimum of 32 grows by up to another 32 along a sine. The item under the mouse is at the
    // peak with 64; its neighbour is 30 degrees past it, so sin 120 = 0.866 gives 32 + 27.7 =
    // 59.7.
    const float neighbour = 32 + 32 * std::sin(float(M_PI) / 2 + float(M_PI) / 2 / 3);  // 59.7
    struct Case {
        const char* what;
        bool leave;
        float mouseX;  // 0: no mouse
        // With a mouse x[0] is the one position used, and the others are added up from the sizes.
        // At rest three squares take 96 of 200, which leaves 52 on the left; magnified the row is
        // 59.7 + 64 + 59.7 = 183.4 wide and, centred on 100, starts at 8.3.
        float x[3], size[3];
    } cases[] = {
        {"no mouse: small squares centred at the bottom", true, 0, {52, 84, 116}, {32, 32, 32}},
        {"over the middle item",
         false,
         100,
         {100 - (96 + 32 + 2 * (neighbour - 32)) / 2, 0, 0},
         {neighbour, 64, neighbour}},
        {"a mouse at x = 0 counts as none", false, 0, {52, 84, 116}, {32, 32, 32}},
        {"over the middle item again",
         false,
         100,
         {100 - (96 + 32 + 2 * (neighbour - 32)) / 2, 0, 0},
         {neighbour, 64, neighbour}},
        {"mouse gone", true, 0, {52, 84, 116}, {32, 32, 32}},
    };
    auto* bar = new TvgDockBar(nullptr);
    bar->SetBounds(0, 0, 200, 80);
    root.AddObject(bar);
    TvgVisualObject* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = new TvgVisualObject(nullptr);
        items[i]->SetBounds(float(i), 0, 10, 10);  // in the order of their x
        bar->AddObject(items[i]);
    }
    // The bar is not reset between cases, so the later resting ones also show that magnified items
    // return to 52, 84 and 116 without drifting.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.leave)
            bar->MouseLeave();
        else
            bar->MouseMove(0, k.mouseX, 40, 0, 0);
        float x = k.x[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(items[i]->Width(), k.size[i], 0.01) << i;
            EXPECT_NEAR(items[i]->Height(), k.size[i], 0.01) << i;
            if (k.mouseX == 0) {
                EXPECT_NEAR(items[i]->Position()->X(), k.x[i], 0.01) << i;
                EXPECT_NEAR(items[i]->Position()->Y(), 48, 0.01) << i;
            } else {
                EXPECT_NEAR(items[i]->Position()->X(), x, 0.01) << i;  // side by side
                // Magnified items end one pixel above the bottom edge: the middle one, 64 high,
                // has its top at 15. At rest 48 + 32 reaches the edge at 80 exactly.
                EXPECT_NEAR(items[i]->Position()->Y(), 80 - k.size[i] - 1, 0.01) << i;
                x += k.size[i];
            }
        }
    }
    EXPECT_EQ(bar->MousePos().X, 0);
    // A new minimum waits for the next layout.
    bar->SetMinSize(20);
    EXPECT_EQ(items[0]->Width(), 32);
    bar->Realign();
    EXPECT_EQ(items[0]->Width(), 20);
    // Three items of 20 take 60 of the 200, so the row begins at (200 - 60) / 2 = 70.
    EXPECT_EQ(items[0]->Position()->X(), 70);
}

TEST_F(ExtControls, DockBarSortsItsItemsByTheirX)
{
    auto* bar = new TvgDockBar(nullptr);
    bar->SetBounds(0, 0, 200, 80);
    root.AddObject(bar);
    TvgVisualObject* items[3];
    const float startX[3] = {50, 5, 50};  // the two at 50 keep their child order
    for (int i = 0; i < 3; ++i) {
        items[i] = new TvgVisualObject(nullptr);
        items[i]->SetBounds(startX[i], 0, 10, 10);
        bar->AddObject(items[i]);
    }
    auto* hidden = new TvgVisualObject(nullptr);
    hidden->SetBounds(0, 0, 10, 10);
    // At x = 0 it would sort first and shift the others if hidden children were laid out.
    hidden->SetVisible(false);
    bar->AddObject(hidden);
    bar->Realign();
    // The item that started at 5 comes first, then the two from 50, in steps of 32.
    EXPECT_EQ(items[1]->Position()->X(), 52);
    EXPECT_EQ(items[0]->Position()->X(), 84);
    EXPECT_EQ(items[2]->Position()->X(), 116);
    EXPECT_EQ(hidden->Width(), 10);  // not an item
}

// ---------------------------------------------------------------- image viewer

class ImageViewer : public ExtControls {
protected:
    // A viewer whose view (the content layout) is W x H.
    TvgImageViewer* Viewer(float W, float H)
    {
        auto* v = Make<TvgImageViewer>(0, 0, W, H);
        EXPECT_NE(v->ContentLayout(), nullptr);
        if (!v->ContentLayout())
            return v;
        // The content layout is smaller than the viewer by whatever surrounds it. That difference
        // is measured at the first size and added on, so the second SetBounds leaves the layout W
        // x H, provided the difference does not change with the size.
        const float dw = v->Width() - v->ContentLayout()->Width(), dh = v->Height() - v->ContentLayout()->Height();
        v->SetBounds(0, 0, W + dw, H + dh);
        return v;
    }
};

TEST_F(ImageViewer, ScaleStaysWithinItsRangeAndFollowsTheWheel)
{
    auto* v = Viewer(200, 150);
    v->SetBitmap(TvgBitmap(50, 40));
    struct Case {
        const char* what;
        float set;
        int wheel;
        // The setter clamps to 0.01 .. 10. A wheel notch is 120 and moves the scale by 0.04, so
        // -240 from 1 gives 0.92.
        float scale;
    } cases[] = {
        {"above the top", 20, 0, 10},  {"below the bottom", 0, 0, 0.01f},    {"in range", 2, 0, 2},
        {"a notch up", 1, 120, 1.04f}, {"two notches down", 1, -240, 0.92f},
    };
    for (const Case& k : cases) {
        v->SetBitmapScale(k.set);
        bool handled = false;
        if (k.wheel)
            v->MouseWheel(0, k.wheel, handled);
        EXPECT_NEAR(v->BitmapScale(), k.scale, 1e-5) << k.what;
        EXPECT_EQ(handled, k.wheel != 0) << k.what;
    }
    // Without mouse scaling the wheel is the scroll box's: the scale stays.
    v->SetBitmapScale(4);
    v->SetMouseScaling(false);
    bool handled = false;
    v->MouseWheel(0, 120, handled);
    EXPECT_EQ(v->BitmapScale(), 4);
    EXPECT_TRUE(handled);  // a bar is shown at 200 x 160, so the box scrolled
}

TEST_F(ImageViewer, BestFitNeverEnlargesAndCentresASmallPicture)
{
    struct Case {
        int w, h;
        // The smaller of the two ratios wins, capped at 1. For 1200 x 300 the width gives 1/3 and
        // the height 1, so 1/3; 100 x 100 would allow 3 and stays at 1.
        float scale;
    } cases[] = {{100, 100, 1}, {800, 600, 0.5f}, {400, 300, 1}, {1200, 300, 1.0f / 3}};
    auto* v = Viewer(400, 300);
    for (const Case& k : cases) {
        v->SetBitmapScale(1);
        v->SetBitmap(TvgBitmap(k.w, k.h));
        v->BestFit();
        EXPECT_NEAR(v->BitmapScale(), k.scale, 1e-4) << k.w << " x " << k.h;
    }
    v->SetBitmap(TvgBitmap(100, 50));
    v->SetShowBackground(true);
    v->BackgroundFill().SetSolidColor(0xFF102030);
    v->BestFit();
    // The spare room is halved: (400 - 100) / 2 = 150 across and (300 - 50) / 2 = 125 down. The
    // background takes the picture's left edge and height.
    EXPECT_EQ(v->Image()->Position()->X(), 150);
    EXPECT_EQ(v->Image()->Position()->Y(), 125);
    EXPECT_EQ(v->Image()->Width(), 100);
    EXPECT_TRUE(v->Back()->Visible());
    EXPECT_EQ(v->Back()->Position()->X(), 150);
    EXPECT_EQ(v->Back()->Height(), 50);
    // No bar is needed for a picture that fits.
    EXPECT_FALSE(v->HScrollBar() && v->HScrollBar()->Visible());
}

TEST_F(ImageViewer, DataIsTheBitmap)
{
    auto* v = Viewer(200, 150);
    TvgBitmap pic(30, 20);
    pic.GetScanline(0)[0] = 0xFF112233;
    v->SetBitmap(pic);
    auto* other = new TvgImage(nullptr);
    root.AddObject(other);
    other->SetData(v->GetData());
    EXPECT_EQ(other->Bitmap().Width(), 30);
    EXPECT_EQ(other->Bitmap().GetScanline(0)[0], 0xFF112233u);
    other->Bitmap().SetSize(7, 5);
    // A variant holding an image control brings over that control's bitmap, here just resized to 7
    // x 5.
    v->SetData(ObjectToVariant(other));
    EXPECT_EQ(v->Bitmap().Width(), 7);

    const auto path = std::filesystem::path(TempDir()) / "viewer-not-an-image.png";
    {
        // The stream is a temporary, closed at the end of this statement, so the words are in the
        // file before the viewer opens it.
        std::ofstream(path) << "words, not pixels";
    }
    // A string is taken as a file name, and a file that can't be decoded leaves the current bitmap
    // in place.
    v->SetData(TVariant(path.string()));
    EXPECT_EQ(v->Bitmap().Width(), 7);  // unchanged
    const auto png = std::filesystem::path(TempDir()) / "viewer-picture.png";
    TvgBitmap saved(12, 9);
    saved.SaveToFile(png.string(), "");
    v->SetData(TVariant(png.string()));
    EXPECT_EQ(v->Bitmap().Width(), 12);
    EXPECT_EQ(v->Image()->Width(), 12);  // the view follows a new bitmap
    // Null data replaces the picture with a 1 x 1 bitmap rather than one of zero size.
    v->SetData(TVariant::Null());
    EXPECT_EQ(v->Bitmap().Width(), 1);
    EXPECT_EQ(v->Bitmap().Height(), 1);
}

// ---------------------------------------------------------------- phone button, drop target

TEST_F(ExtControls, PhoneButtonTileTakesItsBackgroundBrush)
{
    auto* b = Make<TvgIPhoneButton>(10, 10, 50, 60);
    auto* tile = dynamic_cast<TvgShape*>(b->FindResource("background"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Fill().GetSolidColor(), 0xFF808080u);
    b->Background().SetSolidColor(0xFF2E9E5B);  // changed in place: at once
    EXPECT_EQ(tile->Fill().GetSolidColor(), 0xFF2E9E5Bu);
    // The setter leaves the brush alone; a colour is changed through the reference that
    // Background() returns, as above.
    b->SetBackground(TvgBrush(vgBrushSolid, 0xFFD23C3C));  // another brush: no effect
    EXPECT_EQ(b->Background().GetSolidColor(), 0xFF2E9E5Bu);
    b->SetResource("");  // a new style clone gets the brush too
    // Looked up again, since the earlier pointer belongs to the previous style clone.
    tile = dynamic_cast<TvgShape*>(b->FindResource("background"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Fill().GetSolidColor(), 0xFF2E9E5Bu);
    EXPECT_NE(b->FindResource("image"), nullptr);
    EXPECT_NE(b->FindResource("text"), nullptr);
}

TEST_F(ExtControls, DropTargetTakesEveryDropAndHandsItOn)
{
    // Covers 100..220 by 50..170, so the drops at (160, 110) hit its centre and (10, 10) lies
    // outside.
    auto* t = Make<TvgDropTarget>(100, 50, 120, 120);
    EXPECT_TRUE(t->DragDisableHighlight());
    EXPECT_EQ(TvgDropTarget(nullptr).Width(), 120);
    struct Case {
        std::vector<std::string> files;
        std::string text, data;
    } cases[] = {
        {{"/tmp/photo.png", "/tmp/notes.txt"}, "", "/tmp/photo.png"},
        {{}, "Module 12", "Module 12"},
    };
    std::vector<std::pair<std::string, TvgPoint>> drops;
    t->OnDroped = [&](TPersistent* s, const TvgDragObject& d, TvgPoint p) {
        EXPECT_EQ(s, t);
        drops.emplace_back(d.Data.ToString(), p);
    };
    // As the scene delivers a drop: the target under the point is asked, then dropped on.
    auto drop = [&](const TvgDragObject& d, TvgPoint p) {
        TvgVisualObject* target = root.FindTarget(p, d);
        if (!target)
            return false;
        target->DragEnter(d, p);
        // Starts as false, so a true afterwards comes from the target itself.
        bool accept = false;
        target->DragOver(d, p, accept);
        EXPECT_TRUE(accept);
        EXPECT_TRUE(target->IsDragOver());
        target->DragDrop(d, p);
        return true;
    };
    for (const Case& k : cases) {
        TvgDragObject d;
        d.Files = k.files;
        d.Data = TVariant(k.files.empty() ? k.text : k.files.front());
        EXPECT_TRUE(drop(d, vgPoint(160, 110)));
    }
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].first, cases[0].data);
    EXPECT_EQ(drops[1].first, cases[1].data);
    // The point is handed on as it was given; measured from the target's own left edge it would be
    // 60.
    EXPECT_EQ(drops[1].second.X, 160);
    EXPECT_FALSE(t->IsDragOver());
    EXPECT_FALSE(drop(TvgDragObject{}, vgPoint(10, 10)));  // beside it: nobody takes it
    EXPECT_EQ(drops.size(), 2u);
}

// ---------------------------------------------------------------- the unit

TEST_F(ExtControls, PaletteAndStreams)
{
    auto in = [](const std::string& category, const std::string& name) {
        for (const auto& [cat, cls] : ObjectClassCategories())
            if (cat == category && cls->Name() == name)
                return true;
        return false;
    };
    struct Case {
        const char* category;
        const char* name;
    } cases[] = {
        {"Ext. Controls", "TvgIPhoneButton"}, {"Ext. Controls", "TvgDropTarget"},
        {"Ext. Controls", "TvgImageViewer"},  {"Math", "TvgPlotGrid"},
        {"Compound", "TvgCompoundTrackBar"},  {"Compound", "TvgCompoundImage"},
        {"Compound", "TvgCalendar"},          {"Boxes", "TvgCalendarBox"},
        {"Text Edits", "TvgCalendarTextBox"},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(in(k.category, k.name)) << k.category << " " << k.name;
    EXPECT_EQ(GetClass("TvgDockBar"), nullptr);  // made from code only
    EXPECT_NE(TvgDropTarget::StaticClassInfo().FindEvent("OnDroped"), nullptr);

    auto* t = Make<TvgDropTarget>(0, 0, 120, 120);
    t->SetFilter("*.png;*.jpg");
    t->SetText("Drop a picture");
    auto* v = Make<TvgImageViewer>(0, 0, 100, 100);
    v->SetBitmapScale(2.5f);
    v->SetShowBackground(true);
    v->SetMouseScaling(false);
    v->SetBitmap(TvgBitmap(3, 2));
    for (TvgObject* o : std::vector<TvgObject*>{t, v}) {
        TMemoryStream m;
        o->SaveToStream(m);
        const std::string text(m.Bytes().begin(), m.Bytes().end());
        EXPECT_EQ(text.find("TvgRectangle"), std::string::npos) << text;  // its own parts are not written
        // Writing leaves the position at the end, so reading back has to start from 0.
        m.SetPosition(0);
        std::unique_ptr<TComponent> read(CreateObjectFromTextStream(nullptr, m));
        ASSERT_NE(read, nullptr) << text;
        if (auto* rt = dynamic_cast<TvgDropTarget*>(read.get())) {
            EXPECT_EQ(rt->Filter(), "*.png;*.jpg");
            EXPECT_EQ(rt->Text(), "Drop a picture");
        } else {
            auto* rv = dynamic_cast<TvgImageViewer*>(read.get());
            ASSERT_NE(rv, nullptr);
            EXPECT_EQ(rv->BitmapScale(), 2.5f);
            EXPECT_TRUE(rv->ShowBackground());
            EXPECT_FALSE(rv->MouseScaling());
            EXPECT_EQ(rv->Bitmap().Width(), 3);
        }
    }
}

TEST_F(ExtControls, PlotGridFrequencyHasAFloor)
{
    TvgPlotGrid g(nullptr);
    struct Case {
        float set, stored;
    } cases[] = {{0, 0.001f}, {-3, 0.001f}, {2.5f, 2.5f}};
    // Zero and -3 both come back as 0.001, so neither leaves the grid with a step of zero or less;
    // 2.5 is above the floor and is kept.
    for (const Case& k : cases) {
        g.SetFrequency(k.set);
        EXPECT_FLOAT_EQ(g.Frequency(), k.stored) << k.set;
    }
}

// 100 x 100 with the defaults: the axis two pixels wide at 50..52, thin lines at 55.5, 60.5 ... and
// 45.5, 40.5 ..., each a full pixel column; full colour only every Marks-th line.
TEST_F(ExtControls, PlotGridDrawsAxesGridLinesAndMarks)
{
    auto* g = Make<TvgPlotGrid>(0, 0, 100, 100);
    g->LineFill().SetSolidColor(0xFF000000);
    struct Case {
        const char* what;
        float marks;
        // fullLines means the line pixels are pure black, thinLines that they differ from the
        // paper at all. When every line is a mark both hold, as black differs from the paper too.
        bool axis, fullLines, thinLines;
    } cases[] = {
        {"the defaults: faint lines", 25, true, false, true},
        {"every line a mark", 1, true, true, true},
        {"zero marks: nothing at all", 0, false, false, false},
    };
    for (const Case& k : cases) {
        g->SetMarks(k.marks);
        scene.PaintAll(0xFFFFFFFF);
        // Sampled rather than assumed to be white, since the checks below tell a drawn pixel from
        // an empty one by comparing with it.
        const uint32_t paper = scene.Pixel(57, 57);  // between lines
        EXPECT_NE(paper, 0xFF000000u) << k.what;
        for (int col : {50, 51})
            EXPECT_EQ(scene.Pixel(col, 22) == 0xFF000000u, k.axis) << k.what << " axis column " << col;
        for (int col : {55, 45, 60, 40}) {
            // Row 22 lies between the horizontal lines at 20.5 and 25.5, so the colour here comes
            // from the vertical ones: 55 and 60 right of the axis, 45 and 40 left of it.
            const uint32_t p = scene.Pixel(col, 22);
            EXPECT_EQ(p == 0xFF000000u, k.fullLines) << k.what << " line column " << col;
            EXPECT_EQ(p != paper, k.thinLines) << k.what << " line column " << col;
        }
        EXPECT_EQ(scene.Pixel(22, 45) != paper, k.thinLines) << k.what << " horizontal line";
        // The span 50..52 fills columns 50 and 51, so column 52 already shows paper.
        EXPECT_EQ(scene.Pixel(52, 22), paper) << k.what << " the axis is two pixels wide";
    }
}

}  // namespace
