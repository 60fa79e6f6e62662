// The scrolling family under the default style, painted and compared with a reference picture
// made on this machine. JEK_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScrollSupport.h"
#include "vg_filter_pixbuf.h"
#include "vg_indicators.h"
#include "vg_scrollbox.h"
#include "vg_shapes.h"
#include "vg_splitter.h"
#include "vg_text_image.h"
#include "vg_track.h"

namespace {

// Checks the default style in two ways: first that the named styles hold the parts the controls
// look up and that classes find their style by name, then that a page of these controls paints
// like a stored picture. The page is built in fixed places on a 520 by 320 bitmap, with values set
// by hand and time moved only through the fake clock, so each run paints the same state. The
// painted page is saved to the temporary directory before the comparison. Depending on an
// environment variable, it either replaces the reference or is matched against it.
const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

class ScrollGallery : public ScrollFixture {
protected:
    // Adds a left-aligned line of text at a fixed size of 11. X and Y are relative to Parent,
    // which may be a row inside a list as well as the page.
    TvgText* Caption(TvgObject* Parent, const std::string& Text, float X, float Y, float W, uint32_t Color = 0xFF5B6B7C)
    {
        auto* t = new TvgText(nullptr);
        t->SetBounds(X, Y, W, 16);
        t->SetText(Text);
        t->SetHorzTextAlign(vgTextAlignNear);
        t->Fill().SetSolidColor(Color);
        t->Font().SetSize(11);
        Parent->AddObject(t);
        return t;
    }
    // The style is applied only once the control has its parent, and before the pointer is
    // returned, so callers can reach parts such as scroll bars straight away. It does not lay out
    // children added later; callers realign for that.
    template <class T>
    T* Add(TvgObject* Parent, float X, float Y, float W, float H)
    {
        auto* c = new T(nullptr);
        c->SetBounds(X, Y, W, H);
        Parent->AddObject(c);
        c->ApplyResource();
        return c;
    }
};

TEST_F(ScrollGallery, EveryStyleOfTheFamilyIsThereWithItsParts)
{
    TvgObject* def = LoadDefaultStyleRoot();
    // The loader's error text is printed here, since without a root none of the lookups below can
    // run.
    ASSERT_NE(def, nullptr) << DefaultStyleError();
    EXPECT_EQ(DefaultStyleError(), "");
    // Each part is searched for inside its own style, so a "thumb" elsewhere in the default style
    // does not hide a missing one.
    struct {
        const char* style;
        std::vector<const char*> parts;
    } styles[] = {
        {"trackstyle", {"thumb"}},
        {"trackbarstyle", {"thumb"}},
        {"hudtrackstyle", {"thumb"}},
        {"hudtrackbarstyle", {"thumb"}},
        {"scrollbarstyle", {"htrack", "vtrack"}},
        {"smallscrollbarstyle", {"htrack", "vtrack"}},
        {"hudscrollbarstyle", {"htrack", "vtrack"}},
        {"scrollbarhtrackstyle", {"thumb"}},
        {"scrollbarvtrackstyle", {"thumb"}},
        {"scrollboxstyle", {"background", "content", "vscrollbar", "hscrollbar", "vsmallscrollbar", "hsmallscrollbar"}},
        {"framedscrollboxstyle",
         {"background", "content", "vscrollbar", "hscrollbar", "vsmallscrollbar", "hsmallscrollbar"}},
        {"progressbarstyle", {"track", "hindicator", "vindicator"}},
        {"splitterstyle", {"grip"}},
        {"anglebuttonstyle", {"tick", "text", "tracktext"}},
        {"hudanglebuttonstyle", {"tick", "text", "tracktext"}},
    };
    for (const auto& k : styles) {
        TvgObject* s = def->FindResource(k.style);
        ASSERT_NE(s, nullptr) << k.style;
        for (const char* part : k.parts)
            EXPECT_NE(s->FindResource(part), nullptr) << k.style << "." << part;
    }
    // Each class finds its own look by its name.
    const std::pair<const char*, const char*> byClass[] = {
        {"TvgTrack", "trackstyle"},
        {"TvgHudTrackBar", "hudtrackbarstyle"},
        {"TvgSmallScrollBar", "smallscrollbarstyle"},
        {"TvgHudScrollBar", "hudscrollbarstyle"},
        {"TvgFramedScrollBox", "framedscrollboxstyle"},
        {"TvgHudAngleButton", "hudanglebuttonstyle"},
    };
    for (const auto& [cls, style] : byClass) {
        // Created by name through the class registry; the cast gives null if the class is not a
        // control.
        auto* c = dynamic_cast<TvgControl*>(FindClass(cls).Create(nullptr));
        ASSERT_NE(c, nullptr) << cls;
        root.AddObject(c);
        c->ApplyResource();
        ASSERT_NE(c->ResourceLink(), nullptr) << cls;
        // The applied look is recognised by its number of children, compared with that of the
        // expected style.
        EXPECT_EQ(def->FindResource(style)->ChildrenCount(), c->ResourceLink()->ChildrenCount()) << cls;
    }
}

TEST_F(ScrollGallery, ControlsUnderTheDefaultStyleLookAsBefore)
{
    // The size and every place below belong to the reference picture; changing one calls for a new
    // reference.
    const int W = 520, H = 320;
    scene.Resize(W, H);
    root.SetBounds(0, 0, W, H);
    root.SetResource("backgroundstyle");
    root.ApplyResource();

    // A list of rows in a framed vertical box, scrolled a little: thin bar on the right.
    Caption(&root, "Scroll box", 12, 8, 150);
    auto* list = Add<TvgFramedVertScrollBox>(&root, 12, 28, 160, 120);
    // Twelve rows of 22 make 264 units in a box 120 high, so there is something to scroll.
    for (int i = 0; i < 12; ++i) {
        auto* row = new TvgRectangle(nullptr);
        row->SetBounds(0, float(i) * 22, 100, 22);  // the layout keeps this order
        row->SetAlign(vaTop);
        row->Fill().SetSolidColor(i % 2 ? 0xFFEEF1F4 : 0xFFFFFFFF);
        row->Stroke().SetStyle(vgBrushNone);
        list->AddObject(row);
        Caption(row, "Module " + std::to_string(i + 1), 6, 3, 120, 0xFF1C2733);
    }
    // Adding rows does not lay the box out. The bar needs its range from this step before it can
    // take a value.
    list->Realign();
    // 30 units hide the first row and the top 8 of the second, so the picture also shows a row cut
    // off at the edge.
    list->VScrollBar()->SetValue(30);

    // Both bars, the small pair, on a plain box with a wide and tall picture.
    Caption(&root, "Small bars", 184, 8, 150);
    auto* wide = Add<TvgScrollBox>(&root, 184, 28, 150, 120);
    wide->SetUseSmallScrollBars(true);
    auto* picture = new TvgEllipse(nullptr);
    // Larger than the 150 by 120 box both ways, which brings up both bars.
    picture->SetBounds(0, 0, 260, 200);
    picture->Fill().SetSolidColor(0xFFDCE6F2);
    picture->Stroke().SetSolidColor(0xFF8A97A6);
    wide->AddObject(picture);
    wide->Realign();
    wide->HScrollBar()->SetValue(40);

    // Scroll bars on their own and a plain track.
    Caption(&root, "Scroll bars", 346, 8, 150);
    auto* hbar = Add<TvgScrollBar>(&root, 346, 30, 160, 12);
    hbar->SetMax(100);
    hbar->SetViewportSize(25);
    // Set after Max and the viewport size, because a bar's value ends at Max less the viewport:
    // 100 - 25 = 75 here.
    hbar->SetValue(40);
    auto* small = Add<TvgSmallScrollBar>(&root, 346, 50, 160, 6);
    small->SetMax(100);
    small->SetViewportSize(50);
    small->SetValue(10);
    auto* vbar = Add<TvgScrollBar>(&root, 494, 64, 12, 84);
    vbar->SetOrientation(vgVertical);
    vbar->SetMax(100);
    vbar->SetViewportSize(30);
    // The very end of the range, 100 - 30 = 70, so the thumb is painted against the bottom.
    vbar->SetValue(70);
    auto* track = Add<TvgTrack>(&root, 346, 66, 136, 12);
    track->SetMax(10);
    track->SetViewportSize(3);
    track->SetValue(2);

    // Track bars, horizontal and vertical.
    Caption(&root, "Track bars", 346, 88, 140);
    auto* tb = Add<TvgTrackBar>(&root, 346, 108, 136, 15);
    tb->SetValue(35);
    // Gives the page one focused control; its focus ring is part of the picture.
    tb->SetFocus();
    auto* tbv = Add<TvgTrackBar>(&root, 466, 156, 15, 80);
    tbv->SetOrientation(vgVertical);
    tbv->SetValue(70);

    // Progress: a bar at 60 % and three columns of a chart.
    Caption(&root, "Progress", 12, 160, 150);
    auto* progress = Add<TvgProgressBar>(&root, 12, 182, 160, 8);
    // No Max is set, so the picture also rests on the bar's default range.
    progress->SetValue(60);
    Caption(&root, "60 %", 130, 160, 42);
    const float columns[] = {80, 35, 55};
    for (int i = 0; i < 3; ++i) {
        // The columns start at 12, 30 and 48, so the last ends at 58, clear of the dark panel at
        // 70.
        auto* col = Add<TvgProgressBar>(&root, 12 + float(i) * 18, 200, 10, 60);
        col->SetOrientation(vgVertical);
        col->SetValue(columns[i]);
    }

    // The Hud variants on a dark panel.
    auto* hud = new TvgRectangle(nullptr);
    hud->SetBounds(70, 200, 100, 108);
    // The leading byte is the opacity: 0xE6 of 0xFF, about nine tenths, so the page shows through
    // a little.
    hud->Fill().SetSolidColor(0xE61C2733);
    hud->Stroke().SetStyle(vgBrushNone);
    hud->SetxRadius(8);
    hud->SetyRadius(8);
    root.AddObject(hud);
    // Places are relative to the panel: this bar starts at 154, 210 on the page and ends at 298,
    // inside the panel's bottom edge of 308.
    auto* hudBar = Add<TvgHudScrollBar>(hud, 84, 10, 12, 88);
    hudBar->SetOrientation(vgVertical);
    hudBar->SetMax(100);
    hudBar->SetViewportSize(40);
    hudBar->SetValue(20);
    auto* hudTrack = Add<TvgHudTrackBar>(hud, 8, 12, 70, 15);
    hudTrack->SetValue(60);
    auto* hudLine = Add<TvgHudTrack>(hud, 8, 38, 70, 12);
    hudLine->SetViewportSize(30);
    hudLine->SetValue(50);
    auto* hudAngle = Add<TvgHudAngleButton>(hud, 8, 62, 36, 36);
    hudAngle->SetValue(120);

    // Angle buttons and activity indicators.
    Caption(&root, "Angle", 184, 160, 100);
    auto* angle = Add<TvgAngleButton>(&root, 184, 182, 30, 30);
    angle->SetValue(45);
    auto* shown = Add<TvgAngleButton>(&root, 224, 182, 40, 40);
    shown->SetShowValue(true);
    // A negative angle, painted with its number shown.
    shown->SetValue(-30);
    Caption(&root, "Busy", 290, 160, 60);
    auto* busy = Add<TvgAniIndicator>(&root, 290, 182, 32, 32);
    // Both indicators have to be running before the clock is advanced below, or they would be
    // painted at their starting position.
    busy->SetEnabled(true);
    auto* dots = Add<TvgAniIndicator>(&root, 330, 182, 32, 32);
    dots->SetStyle(vgAniIndicatorCircle);
    dots->SetEnabled(true);
    queue.Advance(1000);  // 36 degrees into the turn, the focus ring shown; the fake clock holds them

    // Two panels split by a splitter.
    Caption(&root, "Splitter", 184, 232, 100);
    auto* frame = new TvgRectangle(nullptr);
    frame->SetBounds(184, 252, 270, 56);
    frame->Fill().SetSolidColor(0xFFFFFFFF);
    frame->Stroke().SetSolidColor(0xFFC9D1DA);
    frame->Margins()->SetRect(vgRect(1, 1, 1, 1));  // the panes stay inside the outline
    root.AddObject(frame);
    auto* left = new TvgRectangle(nullptr);
    // The pane and the splitter are both aligned left, with starting places 0 and 90 that put the
    // pane first.
    left->SetBounds(0, 0, 90, 56);
    left->SetAlign(vaLeft);
    left->Fill().SetSolidColor(0xFFEEF1F4);
    left->Stroke().SetStyle(vgBrushNone);
    frame->AddObject(left);
    auto* splitter = new TvgSplitter(nullptr);
    splitter->SetBounds(90, 0, 5, 56);
    splitter->SetAlign(vaLeft);
    frame->AddObject(splitter);
    auto* rest = new TvgVisualObject(nullptr);
    // Takes what remains: 270 less 2 for the margins, 90 for the pane and 5 for the splitter
    // leaves 173.
    rest->SetAlign(vaClient);
    frame->AddObject(rest);
    frame->Realign();

    // Comes after all the settings and the clock's advance, as the bitmap saved and compared below
    // is what this call paints.
    scene.PaintAll();
    // The pictures' sizes and places as a user sees them: thin thumbs, rows inside the frame.
    EXPECT_EQ(list->VScrollBar()->Width(), 12);
    // Also shows that VScrollBar returns the small bar once the small pair is in use.
    EXPECT_EQ(wide->VScrollBar()->Width(), 6);

    // Written before the comparison, so a failed run leaves a picture to hold against the
    // reference.
    const auto artefact = TempDir() / "scroll-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "scroll-gallery.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // Only a value starting with 1 counts. The test then ends without comparing, as the picture
    // would only be matched with itself.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    // A missing or unreadable reference stops the test here and names the path, instead of
    // comparing with an empty bitmap.
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
