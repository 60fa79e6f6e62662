// The scene window as the editor of its tree at design time, headless: selection, moving with
// snapping, the grips, inserting, deleting, placing into another object, the overlays and the
// streamed design switches; the scene frame and the designer hook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "TestFolder.h"
#include "TestScene.h"
#include "vg_designer.h"
#include "vg_form.h"
#include "vg_frame.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_streams.h"
#include "vg_text_image.h"

namespace {

// Compared bit for bit with raw canvas pixels, so the alpha byte is part of the value and a
// blended pixel does not count as this colour.
constexpr uint32_t kFrameColour = 0xFF1072C5u;

// Saves what a canvas holds as a PNG artefact.
void SaveCanvasPng(TvgCanvas& c, const std::string& name)
{
    TvgBitmap b(c.Width(), c.Height());
    // Rows are copied one at a time: the canvas rows lie packed, Width pixels of four bytes each,
    // while the bitmap is asked for the start of its own row. The casts to size_t come before the
    // multiplication, so the offset is not computed in int.
    for (int y = 0; y < c.Height(); ++y)
        std::memcpy(b.GetScanline(y), c.BufferBits() + size_t(y) * size_t(c.Width()), size_t(c.Width()) * 4);
    const std::filesystem::path dir = TestFolder("scene");
    b.SaveToFile((dir / name).string());
}

// A designer that writes down what the scene tells it.
class RecordingDesigner : public TvgDesigner {
public:
    RecordingDesigner() : TvgDesigner(nullptr) {}
    // The number after the name is the size of the extra selection, which does not count the main
    // object: one object selected alone gives "select Moved 0". A null object is written as "-".
    void SelectObject(TComponent*, TvgObject* AObject, const std::vector<TvgObject*>& Multi) override
    {
        calls.push_back("select " + (AObject ? AObject->Name() : std::string("-")) + " " +
                        std::to_string(Multi.size()));
    }
    void Modified(TComponent*) override { calls.push_back("modified"); }
    // Cuts the first three characters off the class name and adds a number, so "TvgText" gives
    // "Text1". The counter is shared by all classes, so a rectangle named next becomes
    // "Rectangle2". A name of three characters or fewer is kept whole.
    std::string UniqueName(TComponent*, const std::string& ClassName) override
    {
        return (ClassName.size() > 3 ? ClassName.substr(3) : ClassName) + std::to_string(++names);
    }
    bool IsSelected(TComponent*, const TPersistent*) override { return false; }
    void AddObject(TvgObject* AObject) override { calls.push_back("add " + AObject->Name()); }
    // The notifications in the order they came, so a test can check their sequence as well as
    // their number.
    std::vector<std::string> calls;
    int names = 0;
};

// Builds a small design-time tree that the tests below press and drag in. In scene coordinates
// Guide covers (100, 50) to (140, 80) and Moved covers (10, 120) to (70, 150); the mouse points in
// the tests are derived from these numbers, so changing the bounds here means working them out
// again.
class SceneDesignTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterSceneWindowClasses();
        vgRegisterShapeClasses();
        TEventLoop::Instance();
        owner = std::make_unique<TComponent>(nullptr);
        // The owner is put into design mode before the scene is made under it. The assert below
        // stops the set-up if the scene did not take that over, since the tests of selecting and
        // dragging would mean nothing then.
        owner->SetDesigning(true);
        scene = new TvgScene(owner.get());
        ASSERT_TRUE(scene->DesignTime());
        scene->CreateEmbedded(300, 200, [](TPersistent*) {});
        root = new TvgRectangle(owner.get());
        root->SetName("Root");
        scene->AddObject(root);
        guide = Add("Guide", 100, 50, 40, 30);
        moved = Add("Moved", 10, 120, 60, 30);
    }
    void TearDown() override
    {
        // The tests point the global designer at an object on their own stack, which is gone by
        // now. It is cleared first so that nothing freed below can call into it.
        GlobalDesigner = nullptr;
        // Frees the scene and its objects while the event loop still exists.
        owner.reset();
        TEventLoop::Shutdown();
        SceneFixture::TearDown();
    }
    // The bounds are in the coordinates of the parent, which is the root unless another is given.
    // The rectangle belongs to the fixture's owner, so callers do not delete it.
    TvgRectangle* Add(const std::string& name, float x, float y, float w, float h, TvgVisualObject* parent = nullptr)
    {
        auto* r = new TvgRectangle(owner.get());
        r->SetName(name);
        r->SetBounds(x, y, w, h);
        (parent ? parent : static_cast<TvgVisualObject*>(root))->AddObject(r);
        return r;
    }
    // Press at a, move to b with the left button held (and the extra shift keys), release.
    void Drag(TvgPoint a, TvgPoint b, TShiftState extra = 0)
    {
        scene->MouseDown(mbLeft, ssLeft | extra, int(a.X), int(a.Y));
        // The button is still down after this move, so a test can look at the state in the middle
        // of a drag. Release has to be called to end it.
        scene->MouseMove(ssLeft | extra, int(b.X), int(b.Y));
    }
    void Release(TvgPoint b) { scene->MouseUp(mbLeft, 0, int(b.X), int(b.Y)); }

    // The plain pointers below refer to objects this one owns and are not valid once TearDown has
    // reset it.
    std::unique_ptr<TComponent> owner;
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    TvgRectangle* guide = nullptr;
    TvgRectangle* moved = nullptr;
};

// The main object and the extra ones are kept apart: Selected gives the first, Selection the
// others.
TEST_F(SceneDesignTest, APressSelectsAndTellsTheDesigner)
{
    RecordingDesigner d;
    GlobalDesigner = &d;
    // (20, 130) lies inside Moved.
    scene->MouseDown(mbLeft, ssLeft, 20, 130);
    scene->MouseUp(mbLeft, 0, 20, 130);
    EXPECT_EQ(scene->Selected(), moved);
    // Ctrl adds to the selection; a plain press selects one again.
    scene->MouseDown(mbLeft, ssLeft | ssCtrl, 110, 60);
    scene->MouseUp(mbLeft, 0, 110, 60);
    EXPECT_EQ(scene->Selected(), moved);
    // The Ctrl press on Guide leaves Moved as the main object, so the extra selection holds Guide
    // and not both.
    EXPECT_EQ(scene->Selection(), (std::vector<TvgVisualObject*>{guide}));
    // (250, 10) lies outside Guide and Moved, which leaves the root to be hit. A plain press also
    // empties the extra selection.
    scene->MouseDown(mbLeft, ssLeft, 250, 10);
    EXPECT_EQ(scene->Selected(), root);
    EXPECT_TRUE(scene->Selection().empty());
    // A press and release without any movement still reports "modified" for the first click. The
    // Ctrl click adds just its selection, now with one extra object, and the last press is checked
    // before any release.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"select Moved 0", "modified", "select Moved 1", "select Root 0"}));
}

// With no root there is nothing to select, so the press first gives the scene a TvgBackground as
// its root and then selects that.
TEST_F(SceneDesignTest, AScenePressedWithoutRootsMakesItsBackground)
{
    TvgScene empty(owner.get());
    empty.CreateEmbedded(50, 40, [](TPersistent*) {});
    empty.MouseDown(mbLeft, ssLeft, 10, 10);
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.Root()->ClassName(), "TvgBackground");
    EXPECT_EQ(empty.Selected(), empty.Root());
}

TEST_F(SceneDesignTest, SnapValueFollowsTheGrid)
{
    struct Case {
        bool on;
        float grid, v, expected;
    };
    // Values are cut towards zero to a multiple of the grid: 17 gives 10, and -17 gives -10 where
    // rounding down would give -20. With a grid of 0.5, 2.7 holds five whole steps and gives 2.5.
    const Case cases[] = {
        {true, 10, 17, 10},  {true, 10, -17, -10},          {true, 10, 20, 20}, {true, 0.5f, 2.7f, 2.5f},
        {false, 10, 17, 17}, {true, 0.001f, 3.337f, 3.33f},  // the grid is never finer than 0.01
    };
    for (const Case& c : cases) {
        scene->SetDesignSnapToGrid(c.on);
        scene->SetDesignSnapGridSize(c.grid);
        // Steps such as 0.01 have no exact float form, so the result is compared with a small
        // tolerance.
        EXPECT_NEAR(scene->SnapValue(c.v), c.expected, 1e-4) << c.v << " on " << c.grid;
    }
}

// Drags Moved so that its left edge stops a chosen distance from Guide's left edge at 100. The
// limit of two is exclusive: a gap of 1.5 on either side snaps, a gap of exactly 2 does not.
TEST_F(SceneDesignTest, MovingSnapsToASiblingsEdgeWithinTwoUnits)
{
    struct Case {
        float gap;   // between the moved object's left edge and the guide's, before snapping
        float grid;  // 0: no snapping to the grid
        float x;
        bool guided;
    };
    const Case cases[] = {
        {1.5f, 0, 100, true},
        {-1.5f, 0, 100, true},
        {2, 0, 102, false},
        {-2, 0, 98, false},
        // With the grid on the guide still shows: the grid puts the edge on it.
        {5, 10, 100, true},
        {5, 0, 105, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " on grid " << c.grid);
        scene->SetDesignSnapToGrid(c.grid > 0);
        // While the grid is off its size is set to 1, so the 0 that marks such a case is not
        // passed on as a grid size.
        scene->SetDesignSnapGridSize(c.grid > 0 ? c.grid : 1);
        // Moves are whole pixels; the gap's fraction comes from where the object starts.
        moved->SetBounds(10 + (c.gap - std::trunc(c.gap)), 120, 60, 30);
        // Worked through for a gap of -1.5: the object starts at 9.5 and moves by 89 to 98.5,
        // which is 1.5 short of 100 and snaps there. For 1.5 it starts at 10.5 and moves by 91 to
        // 101.5.
        const int dx = 90 + int(std::trunc(c.gap));
        scene->MouseDown(mbLeft, ssLeft, 20, 130);
        ASSERT_EQ(scene->Selected(), moved);
        scene->MouseMove(ssLeft, 20 + dx, 130);
        EXPECT_FLOAT_EQ(moved->Position()->X(), c.x);
        EXPECT_FLOAT_EQ(moved->Position()->Y(), 120);
        // One line stands for the matched left edge. The objects are far apart vertically, so no
        // second line is expected and Y stays at 120.
        EXPECT_EQ(scene->DesignGridLines().size(), c.guided ? 1u : 0u);
        // Ends the drag before the next case sets new bounds; the guide lines must go with it.
        Release(vgPoint(float(20 + dx), 130));
        EXPECT_TRUE(scene->DesignGridLines().empty());
    }
}

// The grip is pressed in the middle of the right edge, at (70, 65), and Guide's right edge at 140
// is the one to catch it.
TEST_F(SceneDesignTest, ResizingByTheRightGripSnapsToAGuideWithinFourUnits)
{
    moved->SetBounds(10, 50, 60, 30);  // tops aligned with the guide: it is a guide
    struct Case {
        int toX;
        float width;
    };
    // Without snapping the width is toX - 10. At 137 and 143 the edge is 3 away from 140 and is
    // pulled there, giving 130. At 136 the distance is exactly 4, which no longer snaps, so the
    // width is 126. At 110 no edge is near and the width is 100.
    const Case cases[] = {{137, 130}, {143, 130}, {136, 126}, {110, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toX);
        // The case before left its own width behind, so the start is set again; the press below
        // relies on the right edge being at 70.
        moved->SetBounds(10, 50, 60, 30);
        scene->SetSelected(moved);
        scene->MouseDown(mbLeft, ssLeft, 70, 65);
        ASSERT_EQ(scene->DesignGrip(), TvgDesignGrip::Right);
        scene->MouseMove(ssLeft, c.toX, 65);
        EXPECT_FLOAT_EQ(moved->Width(), c.width);
        EXPECT_FLOAT_EQ(moved->Position()->X(), 10);
        EXPECT_FLOAT_EQ(moved->Height(), 30);
        Release(vgPoint(float(c.toX), 65));
        EXPECT_FALSE(scene->DesignResizing());
    }
}

TEST_F(SceneDesignTest, GripsAreTestedInTheirOrderAndTurnAndResize)
{
    scene->SetSelected(moved);  // (10, 120, 60, 30)
    struct Case {
        int x, y;
        TvgDesignGrip grip;
    };
    // Several points lie a little off the frame on purpose: (73, 153) is 3 beyond the right bottom
    // corner in both directions and (40, 117) is 3 above the top edge. The rotation grip sits 10
    // above the middle of the top edge. (30, 130) is inside and away from all grips, so it starts
    // a move.
    const Case cases[] = {
        {10, 120, TvgDesignGrip::LeftTop},  // exactly the corner
        {40, 110, TvgDesignGrip::Rotate},      {70, 120, TvgDesignGrip::RightTop}, {10, 150, TvgDesignGrip::LeftBottom},
        {73, 153, TvgDesignGrip::RightBottom}, {40, 117, TvgDesignGrip::Top},      {40, 150, TvgDesignGrip::Bottom},
        {7, 135, TvgDesignGrip::Left},         {70, 135, TvgDesignGrip::Right},    {30, 130, TvgDesignGrip::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        scene->MouseDown(mbLeft, ssLeft, c.x, c.y);
        EXPECT_EQ(scene->DesignGrip(), c.grip);
        EXPECT_EQ(scene->DesignMoving(), c.grip == TvgDesignGrip::None);
        scene->MouseUp(mbLeft, 0, c.x, c.y);
        // Makes the next case start with the grips of this object, whatever the last press
        // selected.
        scene->SetSelected(moved);
    }

    // The left-top grip moves that corner; the other corner stays.
    scene->MouseDown(mbLeft, ssLeft, 10, 120);
    // The corner goes from (10, 120) to (20, 110) while the right edge stays at 70 and the bottom
    // at 150, which leaves a size of 50 by 40.
    scene->MouseMove(ssLeft, 20, 110);
    // BoundsRect starts at zero and so shows the size alone; the place is checked through
    // AbsoluteRect below.
    EXPECT_EQ(moved->BoundsRect(), vgRect(0, 0, 50, 40));
    EXPECT_EQ(vgRound(moved->AbsoluteRect().Left), 20);
    EXPECT_EQ(vgRound(moved->AbsoluteRect().Bottom), 150);
    scene->MouseUp(mbLeft, 0, 20, 110);

    // The rotation grip turns by the angle the mouse swept around the centre.
    moved->SetBounds(10, 120, 60, 30);
    // The centre of the object is (40, 135), so this point is straight above it and (80, 135) is
    // straight to its right: a quarter turn.
    scene->MouseDown(mbLeft, ssLeft, 40, 110);
    ASSERT_TRUE(scene->DesignRotating());
    scene->MouseMove(ssLeft, 80, 135);  // from straight above the centre to straight right of it
    // The sign is left out of the check, so the test does not fix the direction in which the angle
    // counts.
    EXPECT_NEAR(std::fabs(moved->RotateAngle()), 90, 0.5);
    scene->MouseUp(mbLeft, 0, 80, 135);
}

TEST_F(SceneDesignTest, AnObjectThatMayNotBeResizedShowsNoGripsButMoves)
{
    // Takes the grips away but leaves selecting and moving as they are, so a press that would
    // otherwise hit the corner grip falls through to the object.
    moved->DisableDesignResize = true;
    scene->SetSelected(moved);
    scene->MouseDown(mbLeft, ssLeft, 12, 122);  // at its corner: no grip
    EXPECT_EQ(scene->DesignGrip(), TvgDesignGrip::None);
    EXPECT_TRUE(scene->DesignMoving());
    EXPECT_EQ(scene->Selected(), moved);
    scene->MouseMove(ssLeft, 17, 127);
    // The mouse went by (5, 5), which takes the object from (10, 120) to (15, 125).
    EXPECT_EQ(moved->Position()->GetPoint(), vgPoint(15, 125));
    scene->MouseUp(mbLeft, 0, 17, 127);
}

TEST_F(SceneDesignTest, AltDropPlacesIntoTheObjectUnderTheMouseKeepingThePlaceOnScreen)
{
    TvgRectangle* panel = Add("Panel", 150, 100, 120, 80);
    Drag(vgPoint(20, 130), vgPoint(180, 130));
    // The panel under the mouse is just a candidate so far: without Alt the parent does not
    // change.
    EXPECT_EQ(scene->DesignPlaceObject(), panel);
    EXPECT_EQ(moved->Parent(), root);
    scene->UpdateBuffer();  // draws the place-into hint
    // The change of parent happens on the move that carries Alt, not on the release.
    scene->MouseMove(ssLeft | ssAlt, 185, 132);
    EXPECT_EQ(moved->Parent(), panel);
    // The object has followed the mouse by (165, 2) in all, from (10, 120) to (175, 122). Less the
    // panel's origin at (150, 100) that leaves (25, 22), so it does not jump on screen.
    EXPECT_EQ(moved->Position()->GetPoint(), vgPoint(25, 22));  // (175, 122) on the scene
    Release(vgPoint(185, 132));
    EXPECT_EQ(scene->DesignPlaceObject(), nullptr);
}

// Walks through the places a new object can go: the selected object, else the first root, else the
// scene itself as a new root.
TEST_F(SceneDesignTest, InsertingNamesSelectsAndPlacesTheNewObject)
{
    RecordingDesigner d;
    GlobalDesigner = &d;
    TvgRectangle* panel = Add("Panel", 150, 100, 120, 80);
    scene->SetSelected(panel);
    scene->InsertObject("TvgText");
    ASSERT_EQ(panel->ChildrenCount(), 1);
    auto* text = dynamic_cast<TvgText*>(panel->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Name(), "Text1");
    EXPECT_EQ(text->Text(), "Text");
    EXPECT_EQ(scene->Selected(), text);
    // The object is named before it is added and announced, so the designer already sees "Text1"
    // in its first call.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"add Text1", "select Text1 0", "modified"}));

    // Not registered: forgotten; registered but no scene object: kept for the design tools.
    scene->InsertObject("TvgNoSuchThing");
    EXPECT_EQ(scene->PendingInsertClass(), "");
    scene->InsertObject("TvgScene");
    EXPECT_EQ(scene->PendingInsertClass(), "TvgScene");
    EXPECT_EQ(panel->ChildrenCount(), 1);

    // With nothing selected the first root takes it.
    scene->SetSelected(nullptr);
    scene->InsertObject("TvgRectangle");
    // The new object is appended as the last child and becomes the selected one.
    EXPECT_EQ(root->GetChild(root->ChildrenCount() - 1), scene->Selected());

    // A scene without roots takes the new object as its root.
    TvgScene empty(owner.get());
    empty.CreateEmbedded(50, 40, [](TPersistent*) {});
    empty.InsertObject("TvgRectangle");
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.Selected(), empty.Root());
    // The designer counts across classes: Text1, then Rectangle2 for the insert into the root,
    // then this one. The two class names that inserted nothing used up no number.
    EXPECT_EQ(empty.Root()->Name(), "Rectangle3");  // named by the designer
}

TEST_F(SceneDesignTest, TheSceneTakesPressesOnObjectsAndWhileDragging)
{
    EXPECT_TRUE(scene->DesignHitTest(20, 130));  // an object (at design time every object is hit)
    EXPECT_FALSE(scene->DesignHitTest(-5, -5));  // nothing there
    scene->MouseDown(mbLeft, ssLeft, 20, 130);
    // During a drag the scene claims points outside itself too, so the mouse can leave it without
    // the drag losing its release. The claim ends with the release.
    EXPECT_TRUE(scene->DesignHitTest(-5, -5));  // while moving
    scene->MouseUp(mbLeft, 0, 20, 130);
    EXPECT_FALSE(scene->DesignHitTest(-5, -5));
    TvgScene empty(owner.get());
    EXPECT_TRUE(empty.DesignHitTest(-5, -5));  // no roots
}

// Deleting happens when the key is released. The object is freed, so moved must not be used after
// the first KeyUp.
TEST_F(SceneDesignTest, DeleteFreesTheSelectedObject)
{
    scene->SetSelected(moved);
    const int before = root->ChildrenCount();
    uint16_t key = vk::Delete;
    char32_t ch = 0;
    scene->KeyUp(key, ch, 0);
    EXPECT_EQ(root->ChildrenCount(), before - 1);
    EXPECT_EQ(scene->Selected(), nullptr);
    scene->KeyUp(key, ch, 0);  // nothing selected: nothing more
    EXPECT_EQ(root->ChildrenCount(), before - 1);
}

TEST_F(SceneDesignTest, TheOverlaysShowTheFrameGripsAndGuides)
{
    // A plain fill that is neither white nor the frame's colour, and no outline, so the pixels
    // read below can have these colours only from the overlays.
    root->Fill().SetSolidColor(0xFFF4F6F8);
    root->Stroke().SetStyle(vgBrushNone);
    moved->SetBounds(10, 50, 60, 30);
    scene->MouseDown(mbLeft, ssLeft, 20, 60);
    // The mouse goes by (10, 1), which would put the top edge at 51. It snaps back to 50, the top
    // of Guide, and that gives the guide line to look for.
    scene->MouseMove(ssLeft, 30, 61);  // the top edge stays within a unit of the guide's: it snaps
    ASSERT_EQ(moved->Position()->GetPoint(), vgPoint(20, 50));
    scene->UpdateBuffer();
    TvgCanvas* c = scene->Canvas();
    const auto px = [&](int x, int y) { return c->BufferBits()[size_t(y) * size_t(c->Width()) + size_t(x)]; };
    // Corner grips white in the frame's colour; the rotation grip above the middle.
    EXPECT_EQ(px(21, 51), 0xFFFFFFFFu);
    // The middle of the top edge is at (50, 50), and the rotation grip lies 10 above it.
    EXPECT_EQ(px(50, 40), 0xFFFFFFFFu);
    // The dashed guide along the shared top edge, between the two objects.
    int blue = 0;
    // The gap between the objects runs from 80 to 100. The range keeps clear of the grips on the
    // right edge, and because the line is dashed some of the pixels must match, not all.
    for (int x = 84; x < 98; ++x)
        blue += px(x, 50) == kFrameColour;
    EXPECT_GE(blue, 4);
    // Saved before the release, while the overlays are still in the buffer.
    SaveCanvasPng(*c, "scene-design-overlays.png");
    scene->MouseUp(mbLeft, 0, 30, 61);
    scene->UpdateBuffer();
    EXPECT_NE(px(90, 50), kFrameColour);  // the guide goes with the release
}

TEST_F(SceneDesignTest, TheDesignSwitchesAreAlwaysWrittenAndTheGridOnlyShowsInTheDesigner)
{
    // All three switches are looked for in the text of an untouched scene, so a switch left at its
    // initial value still has to be written.
    const std::string text = StreamObjectToText(ComponentToStreamObject(*scene));
    EXPECT_NE(text.find("DesignSnapGridShow = False"), std::string::npos) << text;
    EXPECT_NE(text.find("DesignSnapToGrid = False"), std::string::npos);
    EXPECT_NE(text.find("DesignSnapToLines = True"), std::string::npos);

    const char* stored =
        "object S: TvgScene\n  DesignSnapGridShow = True\n  DesignSnapToGrid = True\n"
        "  DesignSnapToLines = False\nend\n";
    // This scene has no owner in design mode, so it reads the text as a running program would. The
    // visible grid stays off although the text says True, while the two snapping switches are
    // taken as stored.
    TvgScene running(nullptr);
    TComponentReader().ReadInto(TextToStreamObject(stored), running);
    EXPECT_FALSE(running.DesignSnapGridShow());
    EXPECT_TRUE(running.DesignSnapToGrid());
    EXPECT_FALSE(running.DesignSnapToLines());
    TvgScene designed(owner.get());
    TComponentReader().ReadInto(TextToStreamObject(stored), designed);
    EXPECT_TRUE(designed.DesignSnapGridShow());
}

TEST_F(SceneDesignTest, TheDesignPopupOpensOnARightPressWhenEnabled)
{
    int opened = 0;
    scene->OnDesignPopup = [&](TvgCustomScene&, TvgPoint) { ++opened; };
    scene->MouseDown(mbRight, ssRight, 20, 130);
    scene->MouseUp(mbRight, 0, 20, 130);
    scene->SetDesignPopupEnabled(false);
    scene->MouseDown(mbRight, ssRight, 20, 130);
    // One from the first click and none from the second: the release does not open the popup
    // again, and the press after switching it off is ignored.
    EXPECT_EQ(opened, 1);
}

// ---------------------------------------------------------------- designer and frame

TEST(Designer, ListsScenesOnceAndSelectsInEach)
{
    TEventLoop::Instance();
    vgRegisterSceneWindowClasses();
    TComponent owner(nullptr);
    TvgScene a(&owner), b(&owner);
    RecordingDesigner d;
    d.AddScene(&a);
    d.AddScene(&b);
    // Adding the same scene again must not list it twice, or selecting would reach it twice.
    d.AddScene(&a);
    ASSERT_NE(d.Scenes(), nullptr);
    EXPECT_EQ(d.Scenes()->size(), 2u);
    auto* o = new TvgVisualObject(&owner);
    a.AddObject(o);
    d.SelectInScenes(o);
    EXPECT_EQ(a.Selected(), o);        // its own scene selects it
    EXPECT_EQ(b.Selected(), nullptr);  // another scene's object is not for b
    // The list goes away with its last scene: Scenes returns null then, not an empty list, so
    // callers have to test the pointer.
    d.RemoveScene(&a);
    d.RemoveScene(&b);
    EXPECT_EQ(d.Scenes(), nullptr);
    // RecordingDesigner does not override these two, so the answers are those of the base class.
    EXPECT_FALSE(d.AddMethod("Click"));
    EXPECT_EQ(d.GetMethodName({}), "");
    TEventLoop::Shutdown();
}

// A form that counts its living instances, which lets the frame test see when a copy is made and
// when it is freed.
class TFrameTestForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TFrameTestForm(TComponent* AOwner) : TvgForm(AOwner)
    {
        // Ties the name "Scene" to the field, so that loading the form can fill it; the test
        // checks this before using it.
        BindMember("Scene", Scene);
        ++made;
    }
    ~TFrameTestForm() override { --made; }
    TvgScene* Scene = nullptr;
    static int made;
};
int TFrameTestForm::made = 0;

const TClassInfo& TFrameTestForm::StaticClassInfo()
{
    // Made on the first call, and asking for the parent's info here makes sure that one exists
    // before. The factory lets a form of this class be created from its class info.
    static const TClassInfo info("TFrameTestForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TFrameTestForm>());
    return info;
}

// Follows one scene through three frames: the first takes the root itself, the second finds it
// taken and gets a copy, and the third loses its scene while showing it.
TEST_F(SceneDesignTest, AFrameBorrowsTheRootAndASecondFrameShowsACopyOfTheForm)
{
    RegisterClass(TFrameTestForm::StaticClassInfo());
    RegisterFormClass<TFrameTestForm>();
    SetFormsFolder(std::string(JEK_FIXTURES) + "/forms");
    auto* form = CreateForm<TFrameTestForm>(nullptr);
    ASSERT_NE(form->Scene, nullptr);
    // Kept to prove later that the very same object comes back and not a copy of it.
    TvgObject* content = form->Scene->Root();

    TvgScene host(nullptr);
    host.CreateEmbedded(200, 100, [](TPersistent*) {});
    auto* hostRoot = new TvgRectangle(nullptr);
    host.AddObject(hostRoot);
    auto* first = new TvgFrame(nullptr);
    // The two frames fill the left and the right half of the host, which is 200 wide.
    first->SetBounds(0, 0, 100, 100);
    auto* second = new TvgFrame(nullptr);
    second->SetBounds(100, 0, 100, 100);
    hostRoot->AddObject(first);
    hostRoot->AddObject(second);

    first->SetSceneObject(form->Scene);
    EXPECT_EQ(content->Parent(), first);
    // The root was moved into the frame and not shared, so the scene is left without roots until
    // it is given back.
    EXPECT_EQ(form->Scene->Count(), 0);
    EXPECT_EQ(form->Scene->OpenInFrame(), first);
    EXPECT_EQ(static_cast<TvgVisualObject*>(content)->Align(), vaClient);

    second->SetSceneObject(form->Scene);
    host.UpdateBuffer();  // the second frame's paint makes the copy
    // The original form and the copy made for the second frame.
    EXPECT_EQ(TFrameTestForm::made, 2);
    ASSERT_NE(second->SceneObject(), nullptr);
    EXPECT_NE(second->SceneObject(), form->Scene);
    EXPECT_EQ(second->SceneObject()->OpenInFrame(), second);
    EXPECT_NE(second->SceneObject()->CloneForm(), nullptr);
    ASSERT_NE(first->Buffer(), nullptr);
    EXPECT_EQ(first->Buffer()->Width(), 100);
    EXPECT_EQ(first->Buffer()->GetPixels(50, 50), 0xFF2E9E5Bu);
    // Row 50, column 150 of a buffer 200 wide: the middle of the second frame, which must show the
    // same colour as the first.
    EXPECT_EQ(host.Canvas()->BufferBits()[50 * 200 + 150], 0xFF2E9E5Bu);

    // Given back: the root returns, the copy goes.
    delete second;
    // The frame frees the form it had copied; the original stays.
    EXPECT_EQ(TFrameTestForm::made, 1);
    delete first;
    EXPECT_EQ(form->Scene->Root(), content);
    EXPECT_EQ(form->Scene->OpenInFrame(), nullptr);

    // A frame whose scene goes first lets go of it.
    auto* third = new TvgFrame(nullptr);
    hostRoot->AddObject(third);
    third->SetSceneObject(form->Scene);
    // The form is deleted while the frame still holds its root. The frame must drop both the scene
    // and the borrowed child, or it would keep pointers to freed objects.
    delete form;
    EXPECT_EQ(third->SceneObject(), nullptr);
    EXPECT_EQ(third->ChildrenCount(), 0);
    SetFormsFolder("");
}

}  // namespace
