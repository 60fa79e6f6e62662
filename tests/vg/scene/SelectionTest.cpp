// Selection grips: what a press starts, moves and resizes inside the parent, proportional and
// minimum sizes, hover, the single grip and the look of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "StyleSupport.h"
#include "vg_filter_pixbuf.h"
#include "vg_registry.h"
#include "vg_selection.h"

namespace {

struct Board {
    StyledScene scene{nullptr};
    std::unique_ptr<TvgVisualObject> parent{new TvgVisualObject(nullptr)};
    TvgSelection* sel = new TvgSelection(nullptr);
    Board(float x = 50, float y = 50, float w = 100, float h = 50)
    {
        parent->SetBounds(0, 0, 300, 200);
        scene.SetRoot(parent.get());
        sel->SetBounds(x, y, w, h);
        parent->AddObject(sel);
    }
    // A press at a local point and a drag to another local point (both in the selection's
    // coordinates at the time of the press).
    void Drag(TvgPoint from, TvgPoint to)
    {
        sel->MouseDown(mbLeft, ssLeft, from.X, from.Y);
        sel->MouseMove(ssLeft, to.X, to.Y, to.X - from.X, to.Y - from.Y);
        sel->MouseUp(mbLeft, 0, to.X, to.Y);
    }
};

TEST(Selection, APressStartsAResizeOnAGripAndAMoveElsewhere)
{
    struct {
        TvgPoint at;
        const char* expected;
    } cases[] = {{{-2, -2}, "left-top"},      {{4, 4}, "move"},          {{100, 0}, "right-top"},
                 {{103, 53}, "right-bottom"}, {{-3, 50}, "left-bottom"}, {{50, 25}, "move"}};
    for (auto k : cases) {
        Board b;
        b.sel->MouseDown(mbLeft, ssLeft, k.at.X, k.at.Y);
        std::string what = b.sel->ResizingLeftTop()       ? "left-top"
                           : b.sel->ResizingRightTop()    ? "right-top"
                           : b.sel->ResizingRightBottom() ? "right-bottom"
                           : b.sel->ResizingLeftBottom()  ? "left-bottom"
                           : b.sel->Moving()              ? "move"
                                                          : "nothing";
        EXPECT_EQ(what, k.expected) << k.at.X << "," << k.at.Y;
    }
    // The grips count as part of the object for hit tests (absolute points).
    Board b;
    EXPECT_TRUE(b.sel->PointInObject(48, 48));
    EXPECT_FALSE(b.sel->PointInObject(45, 45));
    TvgRect r = b.sel->GetAbsoluteRect();
    EXPECT_EQ(r.Left, 43);
    EXPECT_EQ(r.Bottom, 107);
}

TEST(Selection, MovesAndResizesStayInsideTheRules)
{
    struct {
        const char* what;
        bool proportional;
        TvgPoint from, to;
        float x, y, w, h;
    } cases[] = {
        {"move", false, {10, 10}, {30, 20}, 70, 60, 100, 50},
        {"move past the right edge stops at the edge", false, {10, 10}, {400, 10}, 200, 50, 100, 50},
        {"move past the top-left stops at 0", false, {10, 10}, {-200, -200}, 0, 0, 100, 50},
        {"right-bottom free", false, {100, 50}, {120, 70}, 50, 50, 120, 70},
        {"right-bottom proportional to width 80", true, {100, 50}, {80, 30}, 50, 50, 80, 40},
        {"free resize never below 15 x 15", false, {100, 50}, {2, 3}, 50, 50, 15, 15},
        {"proportional never below the minimum", true, {100, 50}, {2, 3}, 50, 50, 30, 15},
        {"left-top free", false, {0, 0}, {-10, -20}, 40, 30, 110, 70},
        {"right-top free", false, {100, 0}, {110, -10}, 50, 40, 110, 60},
        {"left-bottom free", false, {0, 50}, {10, 60}, 60, 50, 90, 60},
        {"corner drag clamped into the parent", false, {100, 50}, {400, 400}, 50, 50, 250, 150},
    };
    for (auto k : cases) {
        Board b;
        b.sel->SetProportional(k.proportional);
        int tracks = 0, changes = 0;
        b.sel->OnTrack = [&](TPersistent*) { ++tracks; };
        b.sel->OnChange = [&](TPersistent*) { ++changes; };
        b.Drag(k.from, k.to);
        EXPECT_FLOAT_EQ(b.sel->Position()->X(), k.x) << k.what;
        EXPECT_FLOAT_EQ(b.sel->Position()->Y(), k.y) << k.what;
        EXPECT_FLOAT_EQ(b.sel->Width(), k.w) << k.what;
        EXPECT_FLOAT_EQ(b.sel->Height(), k.h) << k.what;
        EXPECT_EQ(tracks, 1) << k.what;
        EXPECT_EQ(changes, 1) << k.what;
        EXPECT_FALSE(b.sel->Moving() || b.sel->ResizingRightBottom());
    }
    // A selection of no width has no ratio: resized proportionally it turns square, never endless.
    Board flat(50, 50, 0, 50);
    flat.sel->SetProportional(true);
    flat.Drag({0, 50}, {40, 30});
    EXPECT_FLOAT_EQ(flat.sel->Width(), 40);
    EXPECT_FLOAT_EQ(flat.sel->Height(), 40);
}

// A corner pressed off its exact point keeps that offset to the mouse: moves that do not move
// the mouse change nothing, and the corner follows the mouse one for one.
TEST(Selection, ACornerGrabbedBesideItsPointFollowsTheMouseWithoutDrift)
{
    struct {
        const char* what;
        TvgPoint press;  // local, inside the grip but off the corner
        TvgPoint step;   // the mouse's move between two move events, in the parent
        bool proportional;
        float x, y, w, h;  // after three such events
    } cases[] = {
        {"left-top held still", {-2, -2}, {0, 0}, false, 50, 50, 100, 50},
        {"left-top dragged", {-2, 2}, {-3, -1}, false, 41, 47, 109, 53},
        {"right-top held still", {101, -2}, {0, 0}, false, 50, 50, 101, 50},
        {"left-bottom held still", {2, 52}, {0, 0}, false, 50, 50, 100, 52},
        {"left-top held still, proportional", {-2, -2}, {0, 0}, true, 50, 50, 100, 50},
    };
    for (auto k : cases) {
        Board b;
        b.sel->SetProportional(k.proportional);
        b.sel->MouseDown(mbLeft, ssLeft, k.press.X, k.press.Y);
        TvgPoint mouse = b.sel->LocalToAbsolute(k.press);  // the parent's coordinates are the scene's here
        for (int i = 0; i < 3; ++i) {
            mouse.X += k.step.X;
            mouse.Y += k.step.Y;
            const TvgPoint local = b.sel->AbsoluteToLocal(mouse);
            b.sel->MouseMove(ssLeft, local.X, local.Y, k.step.X, k.step.Y);
        }
        EXPECT_FLOAT_EQ(b.sel->Position()->X(), k.x) << k.what;
        EXPECT_FLOAT_EQ(b.sel->Position()->Y(), k.y) << k.what;
        EXPECT_FLOAT_EQ(b.sel->Width(), k.w) << k.what;
        EXPECT_FLOAT_EQ(b.sel->Height(), k.h) << k.what;
    }
}

TEST(Selection, SettersClampAndHoverFollowsTheGrips)
{
    TvgSelection s(nullptr);
    struct {
        float grip;
        float stored;
    } grips[] = {{50, 20}, {0.5f, 1}, {7, 7}};
    for (auto k : grips) {
        s.SetGripSize(k.grip);
        EXPECT_EQ(s.GripSize(), k.stored);
    }
    struct {
        int min, stored;
    } mins[] = {{0, 1}, {-4, 1}, {30, 30}};
    for (auto k : mins) {
        s.SetMinSize(k.min);
        EXPECT_EQ(s.MinSize(), k.stored);
    }
    Board b;
    b.sel->MouseMove(0, 101, 49, 0, 0);
    EXPECT_TRUE(b.sel->RightBottomHot());
    EXPECT_FALSE(b.sel->LeftTopHot());
    b.sel->MouseMove(ssShift, 0, 0, 0, 0);  // a modifier held: no hover change
    EXPECT_TRUE(b.sel->RightBottomHot());
    b.sel->MouseLeave();
    EXPECT_FALSE(b.sel->RightBottomHot());
    EXPECT_TRUE(b.sel->AutoCapture());
}

TEST(Selection, PointGripHitsDragAndSize)
{
    StyledScene scene(nullptr);
    std::unique_ptr<TvgVisualObject> parent(new TvgVisualObject(nullptr));
    parent->SetBounds(0, 0, 100, 80);
    scene.SetRoot(parent.get());
    auto* p = new TvgSelectionPoint(nullptr);
    parent->AddObject(p);
    p->SetPosition({50, 40});
    EXPECT_EQ(p->Width(), 6);
    p->SetWidth(40);
    EXPECT_EQ(p->Width(), 6);  // always twice the grip
    struct {
        TvgPoint local;
        bool hit;
    } hits[] = {{{2.9f, -2.9f}, true}, {{3, 0}, false}, {{0, 0}, true}, {{-2.9f, 2.9f}, true}, {{0, -3}, false}};
    for (auto k : hits) {
        TvgPoint a = p->LocalToAbsolute(k.local);
        EXPECT_EQ(p->PointInObject(a.X, a.Y), k.hit) << k.local.X << "," << k.local.Y;
    }
    int tracks = 0, changes = 0;
    p->OnTrack = [&](TPersistent*) { ++tracks; };
    p->OnChange = [&](TPersistent*) { ++changes; };
    p->MouseMove(ssLeft, 5, 5, 5, 5);  // not pressed: nothing
    EXPECT_EQ(tracks, 0);
    p->MouseDown(mbLeft, ssLeft, 0, 0);
    p->MouseMove(ssLeft, 10, -5, 10, -5);
    EXPECT_EQ(p->Position()->X(), 60);
    EXPECT_EQ(p->Position()->Y(), 35);
    p->MouseMove(ssLeft, 500, 500, 0, 0);  // kept inside the parent
    EXPECT_EQ(p->Position()->X(), 100);
    EXPECT_EQ(p->Position()->Y(), 80);
    p->MouseUp(mbLeft, 0, 0, 0);
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(p->Pressed());
    p->SetGripSize(50);
    EXPECT_EQ(p->GripSize(), 20);
    EXPECT_EQ(p->Width(), 40);
}

TEST(Selection, RegisteredUnderDesign)
{
    vgRegisterControlClasses();
    vgRegisterControlClasses();  // twice: listed once all the same
    std::vector<std::string> found;
    for (const auto& [category, cls] : ObjectClassCategories())
        if (category == "Design")
            found.push_back(cls->Name());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"TvgDesignFrame", "TvgSelection", "TvgSelectionPoint"}));
}

class SelectionPaint : public SceneFixture {};

TEST_F(SelectionPaint, FrameAndGripsAreDrawn)
{
    StyledScene scene(nullptr, 160, 110);
    std::unique_ptr<TvgVisualObject> parent(new TvgVisualObject(nullptr));
    parent->SetBounds(0, 0, 160, 110);
    scene.SetRoot(parent.get());
    auto* s = new TvgSelection(nullptr);
    s->SetBounds(20, 20, 120, 70);
    parent->AddObject(s);
    auto* p = new TvgSelectionPoint(nullptr);
    p->SetPosition({80, 55});
    parent->AddObject(p);
    s->MouseMove(0, 120, 70, 0, 0);  // hover the right-bottom grip: red
    p->MouseEnter();
    scene.PaintAll();
    TvgFilterPixbuf().SaveToFile((CanvasFixture::TempDir() / "selection.png").string(), *scene.bitmap, "");
    EXPECT_EQ(Red(scene.Pixel(140, 90)), 255);                                // hot grip centre
    EXPECT_EQ(scene.Pixel(20, 20), 0xFFFFFFFFu);                              // cold grip centre: white
    EXPECT_EQ(Red(scene.Pixel(80, 55)), 255);                                 // the hovered point
    EXPECT_LT(Red(scene.Pixel(60, 20)) + Red(scene.Pixel(63, 20)), 2 * 255);  // a dashed blue edge
    s->SetHideSelection(true);
    scene.PaintAll();
    EXPECT_EQ(scene.Pixel(140, 90), 0xFFFFFFFFu);
}

}  // namespace
