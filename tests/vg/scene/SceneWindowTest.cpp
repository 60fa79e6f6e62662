// The scene window without a display: embedded scenes, their update-rect queue and drawing passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clock.h"
#include "EventLoop.h"
#include "FakeTimerQueue.h"
#include "StyleSupport.h"
#include "TestScene.h"
#include "vg_action.h"
#include "vg_backend.h"
#include "vg_control.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"

namespace {

// Records what a pass showed: how many rects and the first one, as OnFlush sees them.
struct Flushes {
    // count grows by one with each flush, and rects and first each gain one entry, so index 0 in
    // both belongs to the first flush since the last reset.
    int count = 0;
    std::vector<int> rects;
    std::vector<TvgRect> first;
    // The returned handler captures this, so the record must stay at its address for as long as a
    // scene may flush. Resetting with flushes = {} assigns in place and keeps the handler bound.
    TNotifyEvent Handler()
    {
        return [this](TPersistent* s) {
            auto* scene = static_cast<TvgCustomScene*>(s);
            ++count;
            rects.push_back(scene->GetUpdateRectsCount());
            // With no rects there is no item 0 to read; an empty rect is stored instead so that
            // the two vectors stay the same length.
            first.push_back(scene->GetUpdateRectsCount() ? scene->GetUpdateRectItem(0) : TvgRect{});
        };
    }
};

// A visual object that writes its painting steps into a log.
class LoggingObject : public TvgVisualObject {
public:
    // The log is kept by reference: the vector must be alive whenever this object is painted.
    LoggingObject(std::vector<std::string>& log, std::string name) : TvgVisualObject(nullptr), log_(log), name_(name) {}
    void BeforePaint() override { log_.push_back(name_ + ".BeforePaint"); }
    void Paint() override
    {
        // Logged before the throw, so a failing paint still leaves its entry.
        log_.push_back(name_ + ".Paint");
        if (fail)
            throw std::runtime_error("paint failed");
    }
    void AfterPaint() override { log_.push_back(name_ + ".AfterPaint"); }
    bool fail = false;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Gives each test an embedded scene of 100 x 80 with nothing queued and a blank flush record.
// Requests only queue rects; the drawing happens when a test calls Pump or asks for a pass
// directly.
class SceneWindowTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterSceneWindowClasses();
        TEventLoop::Instance();
        scene = std::make_unique<TvgScene>(nullptr);
        scene->CreateEmbedded(100, 80, flushes.Handler());
        // Creating the scene may already queue a pass. It is run first and the record cleared
        // afterwards; the other way round its flush would be counted in the test.
        Pump();
        flushes = {};
    }
    void TearDown() override
    {
        // The scene goes while the event loop still exists, then the loop, then the base fixture:
        // the reverse of SetUp. A test may already have reset the scene, in which case this does
        // nothing.
        scene.reset();
        TEventLoop::Shutdown();
        SceneFixture::TearDown();
    }
    void Pump() { TEventLoop::Instance().ProcessPending(); }
    // The flush handler stays bound to this fixture's record.
    Flushes flushes;
    // Declared after flushes, so it is destroyed first and the handler never outlives its record.
    std::unique_ptr<TvgScene> scene;
};

// Compares floats exactly, which suits the whole-numbered edges the queue holds after rounding.
bool SameRect(const TvgRect& a, const TvgRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

TEST_F(SceneWindowTest, UpdateRectsAreRoundedOutwardAndFiltered)
{
    struct Case {
        const char* what;
        TvgRect in;
        bool queued;
        // Read only when queued is true; the dropped cases leave it empty.
        TvgRect out;
    } cases[] = {
        {"fractional edges", vgRect(10.7f, 5.2f, 20.1f, 8.0f), true, vgRect(10, 5, 21, 9)},
        {"negative edges truncate toward zero", vgRect(-3.5f, -2.5f, 4.5f, 6.0f), true, vgRect(-3, -2, 5, 7)},
        {"left edge on the window's right edge", vgRect(100, 10, 120, 20), true, vgRect(100, 10, 121, 21)},
        {"zero width", vgRect(10, 10, 10, 20), false, {}},
        {"zero height", vgRect(10, 10, 20, 10), false, {}},
        {"negative width", vgRect(30, 10, 20, 20), false, {}},
        {"negative height", vgRect(10, 30, 20, 20), false, {}},
        {"beyond the right edge", vgRect(102, 10, 120, 20), false, {}},
        {"above the window", vgRect(10, -30, 20, -5), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->AddUpdateRect(c.in);
        // An assertion that stops the test, because the next check indexes element 0.
        ASSERT_EQ(scene->UpdateRects().size(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_TRUE(SameRect(scene->UpdateRects()[0], c.out));
        }
        // Draws and so empties the queue, which lets the next case expect a size of exactly 1 or
        // 0.
        Pump();
        EXPECT_TRUE(scene->UpdateRects().empty());
    }
}

// Twenty rects are still drawn one by one; the twenty-first makes the pass fall back to a single
// rect around them all.
TEST_F(SceneWindowTest, MoreThanTwentyRectsAreDrawnAsTheirUnion)
{
    struct Case {
        int n;
        int drawn;
    } cases[] = {{1, 1}, {20, 20}, {21, 1}, {40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Cleared for each case, so that count and index 0 below speak of this case alone.
        flushes = {};
        for (int i = 0; i < c.n; ++i)
            scene->AddUpdateRect(vgRect(float(i), float(i), float(i) + 2, float(i) + 3));
        Pump();
        ASSERT_EQ(flushes.count, 1);
        EXPECT_EQ(flushes.rects[0], c.drawn);
        if (c.drawn == 1) {
            // Rect i is queued as (i, i, i+3, i+4) after rounding, and the last i is n-1, so the
            // union ends at n+2 and n+3. For n = 21 that is (0, 0, 23, 24). With n = 1 the same
            // formula gives the lone rect.
            EXPECT_TRUE(SameRect(flushes.first[0], vgRect(0, 0, float(c.n) + 2, float(c.n) + 3)));
        }
    }
}

TEST_F(SceneWindowTest, TenRepaintsInOneTurnMakeOnePassOfTenRects)
{
    auto* root = new TvgVisualObject(nullptr);
    scene->AddObject(root);
    std::vector<TvgVisualObject*> objects;
    for (int i = 0; i < 10; ++i) {
        auto* o = new TvgRectangle(nullptr);
        // Steps of 9 with a width of 6 leave gaps even after rounding adds one, and the last
        // rectangle ends at 87, inside the 100 wide scene. No request is dropped for lying
        // outside.
        o->SetBounds(float(i * 9), 2, 6, 6);
        root->AddObject(o);
        objects.push_back(o);
    }
    // Building the tree may queue rects of its own; they are drawn and forgotten before the
    // counting starts.
    Pump();
    flushes = {};
    // PassCount runs on over the scene's life, so the test compares with a starting value.
    const uint64_t passes = scene->PassCount();
    for (TvgVisualObject* o : objects)
        o->Repaint();
    // Ten is below the limit of twenty, so the rects stay separate and the flush sees all ten.
    EXPECT_EQ(scene->UpdateRects().size(), 10u);
    Pump();
    EXPECT_EQ(scene->PassCount(), passes + 1);
    ASSERT_EQ(flushes.count, 1);
    EXPECT_EQ(flushes.rects[0], 10);
}

TEST_F(SceneWindowTest, ARequestDuringAPassWaitsForTheNextPass)
{
    // Lets the handler ask only once. Without it every pass would request another one.
    bool asked = false;
    scene->OnFlush = [&](TPersistent*) {
        // This handler replaces the fixture's, so it passes the call on to keep the record filled.
        flushes.Handler()(scene.get());
        if (!asked) {
            asked = true;
            scene->AddUpdateRect(vgRect(50, 50, 60, 60));
            // A nested pass does not run while one runs.
            scene->DrawUpdateRects();
        }
    };
    scene->AddUpdateRect(vgRect(1, 1, 5, 5));
    Pump();
    // Not drawn in the running pass, not lost with its rects: the next pass draws it.
    ASSERT_EQ(flushes.count, 2);
    // One rect in each pass: the second request neither joined the first pass nor was drawn twice.
    EXPECT_EQ(flushes.rects, (std::vector<int>{1, 1}));
    EXPECT_TRUE(SameRect(flushes.first[0], vgRect(1, 1, 6, 6)));
    EXPECT_TRUE(SameRect(flushes.first[1], vgRect(50, 50, 61, 61)));
    EXPECT_TRUE(scene->UpdateRects().empty());
}

// A quarter turn swaps width and height and shifts the root so that it still covers the scene
// about the same centre: 600 x 800 in 800 x 600 starts at (800-600)/2 = 100 and (600-800)/2 =
// -100. An angle of 45 is fitted as if unturned.
TEST_F(SceneWindowTest, TheFirstRootFillsTheSceneAlsoWhenQuarterTurned)
{
    struct Case {
        float angle, sx, sy;
        TvgRect bounds;  // Left, Top, Width, Height
    } cases[] = {
        {0, 1, 1, {0, 0, 800, 600}},        {90, 1, 1, {100, -100, 600, 800}}, {-90, 1, 1, {100, -100, 600, 800}},
        {270, 1, 1, {100, -100, 600, 800}}, {45, 1, 1, {0, 0, 800, 600}},      {0, 2, 4, {0, 0, 400, 150}},
        {90, 2, 4, {100, -100, 150, 400}},
    };
    scene->SetBounds(0, 0, 800, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        auto* root = new TvgVisualObject(nullptr);
        // Angle and scale are set before AddObject, since adding the root is what fits it to the
        // scene.
        root->SetRotateAngle(c.angle);
        root->Scale()->SetX(c.sx);
        root->Scale()->SetY(c.sy);
        scene->AddObject(root);
        EXPECT_FLOAT_EQ(root->Position()->X(), c.bounds.Left);
        EXPECT_FLOAT_EQ(root->Position()->Y(), c.bounds.Top);
        // Right and Bottom hold a size here. The scale divides before the swap: with 2 and 4,
        // 800/2 = 400 and 600/4 = 150, so the turned root is 150 wide and 400 high. Its position
        // still comes from the unscaled size.
        EXPECT_FLOAT_EQ(root->Width(), c.bounds.Right);
        EXPECT_FLOAT_EQ(root->Height(), c.bounds.Bottom);
        // Only the first root is fitted. Deleting it also takes it out of the scene, so the next
        // case adds a first root again.
        delete root;
        EXPECT_EQ(scene->Count(), 0);
    }
}

TEST_F(SceneWindowTest, BackgroundIsClearedOrFilledAsTheFillSays)
{
    struct Case {
        const char* what;
        bool transparency;
        TvgBrushStyle style;
        uint32_t color;
        uint32_t pixel;
    } cases[] = {
        {"transparent, no fill, nothing beneath", true, vgBrushNone, 0xFF000000u, 0x00000000u},
        {"opaque, no fill: the colour without alpha", false, vgBrushNone, 0xFF000000u, 0x00000000u},
        {"opaque fill", false, vgBrushSolid, 0xFF336699u, 0xFF336699u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Something under every case's clear.
        scene->Canvas()->BeginScene();
        // Opaque red matches none of the expected pixels, so a pass that left the buffer alone
        // would fail every case.
        scene->Canvas()->Clear(0xFFFF0000u);
        scene->Canvas()->EndScene();
        scene->SetTransparency(c.transparency);
        TvgBrush fill(c.style, c.color);
        scene->SetFill(fill);
        // Draws the whole scene at once, without waiting for the event loop.
        scene->UpdateBuffer();
        // The pixel at (10, 10): rows are 100 pixels long, the width of the scene.
        EXPECT_EQ(scene->Canvas()->BufferBits()[10 * 100 + 10], c.pixel);
    }
}

TEST_F(SceneWindowTest, ARootPaintsItselfThenItsChildrenThenItsHandler)
{
    std::vector<std::string> log;
    auto* root = new LoggingObject(log, "root");
    root->OnPaint = [&](TPersistent*, TvgCanvas*, const TvgRect&) { log.push_back("root.OnPaint"); };
    // Set to show that it stays silent: the expected log has no entry from it for a root.
    root->OnBeforePaint = [&](TPersistent*, TvgCanvas*, const TvgRect&) { log.push_back("root.OnBeforePaint"); };
    auto* child = new LoggingObject(log, "child");
    child->SetBounds(10, 10, 20, 20);
    root->AddObject(child);
    scene->AddObject(root);
    Pump();
    // Pump has painted the tree once already; only the next pass is to be compared.
    log.clear();
    scene->UpdateBuffer();
    // The root finishes its own three steps before the child begins, and its OnPaint comes last,
    // so what that handler draws lies over the children.
    const std::vector<std::string> expected = {"root.BeforePaint",  "root.Paint",  "root.AfterPaint",
                                               "child.BeforePaint", "child.Paint", "child.AfterPaint",
                                               "root.OnPaint"};
    EXPECT_EQ(log, expected);
}

TEST_F(SceneWindowTest, APassThatFailsStillEmptiesTheQueue)
{
    std::vector<std::string> log;
    auto* root = new LoggingObject(log, "root");
    scene->AddObject(root);
    Pump();
    root->fail = true;
    scene->AddUpdateRect(vgRect(0, 0, 10, 10));
    // Called directly instead of through Pump, so the exception arrives here. The drawing flag
    // must be cleared on this path too: while it is set, another pass is refused as nested.
    EXPECT_THROW(scene->DrawUpdateRects(), std::runtime_error);
    EXPECT_FALSE(scene->IsDrawing());
    EXPECT_TRUE(scene->UpdateRects().empty());
    root->fail = false;
    scene->UpdateBuffer();
    EXPECT_FALSE(scene->IsDrawing());
}

TEST_F(SceneWindowTest, RequestsAreDroppedWhileUpdatesAreOffOrLoading)
{
    scene->SetDisableUpdate(true);
    scene->AddUpdateRect(vgRect(0, 0, 10, 10));
    EXPECT_TRUE(scene->UpdateRects().empty());
    // Switched back on before the loading state is tried, so that each condition is tested alone.
    scene->SetDisableUpdate(false);
    scene->SetState(csLoading, true);
    scene->AddUpdateRect(vgRect(0, 0, 10, 10));
    EXPECT_TRUE(scene->UpdateRects().empty());
    scene->SetState(csLoading, false);
    // A scene with neither a window nor OnFlush has nowhere to show.
    TvgScene bare(nullptr);
    bare.AddUpdateRect(vgRect(0, 0, 10, 10));
    EXPECT_TRUE(bare.UpdateRects().empty());
}

TEST_F(SceneWindowTest, WholeAreaRequestsOfTheSceneItself)
{
    // A fill change forgets what was queued.
    scene->AddUpdateRect(vgRect(1, 1, 2, 2));
    scene->Fill()->SetSolidColor(0xFF00FF00u);
    ASSERT_EQ(scene->UpdateRects().size(), 1u);
    // The whole 100 x 80 area, with the usual one added to right and bottom. The small rect queued
    // before is gone.
    EXPECT_TRUE(SameRect(scene->UpdateRects()[0], vgRect(0, 0, 101, 81)));
    // Empties the queue, so the single rect counted next comes from the transparency change.
    Pump();
    scene->SetTransparency(true);
    ASSERT_EQ(scene->UpdateRects().size(), 1u);
    // This request reaches far past the window: rects are filtered against the scene's area but
    // not cut to it.
    EXPECT_TRUE(SameRect(scene->UpdateRects()[0], vgRect(0, 0, 10001, 10001)));
    Pump();
}

TEST_F(SceneWindowTest, LoadingEndsWithOneFullRedrawOnATimer)
{
    FakeClock clock{0};
    FakeTimerQueue queue{clock};
    // Both fakes are locals, so the defaults must be set back to null before the test returns.
    SetDefaultClock(&clock);
    SetDefaultTimerQueue(&queue);
    scene->SetState(csLoading, true);
    scene->Loaded();
    // Loaded itself queues nothing; the redraw waits for the timer. When that fires, the rect is
    // accepted, so the loading state has ended by then.
    EXPECT_TRUE(scene->UpdateRects().empty());
    EXPECT_EQ(queue.Advance(1), 1);
    ASSERT_EQ(scene->UpdateRects().size(), 1u);
    EXPECT_TRUE(SameRect(scene->UpdateRects()[0], vgRect(0, 0, 65536, 65536)));
    EXPECT_EQ(queue.Advance(100), 0);  // once only
    SetDefaultTimerQueue(nullptr);
    SetDefaultClock(nullptr);
    Pump();
}

TEST_F(SceneWindowTest, RootsAndTheReferencesTheSceneKeeps)
{
    auto* a = new TvgVisualObject(nullptr);
    auto* b = new TvgVisualObject(nullptr);
    auto* child = new TvgVisualObject(nullptr);
    scene->AddObject(a);
    a->AddObject(child);
    scene->AddObject(b);
    EXPECT_EQ(scene->Root(), a);
    EXPECT_EQ(scene->Count(), 2);
    EXPECT_EQ(scene->Children(1), b);
    // An index past the last root gives null.
    EXPECT_EQ(scene->Children(2), nullptr);
    EXPECT_EQ(child->Scene(), scene.get());
    // A child made a root leaves its parent.
    scene->AddObject(child);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(scene->Count(), 3);
    // Focus and capture are put on different objects, so that deleting one and merely removing the
    // other are both seen to clear the scene's reference.
    scene->SetFocused(child);
    scene->SetCaptured(b);
    delete child;
    EXPECT_EQ(scene->Focused(), nullptr);
    EXPECT_EQ(scene->Count(), 2);
    scene->RemoveObject(b);
    EXPECT_EQ(b->Scene(), nullptr);
    EXPECT_EQ(scene->Captured(), nullptr);
    EXPECT_EQ(scene->Count(), 1);
    // Once removed, b no longer belongs to the scene and the test has to delete it.
    delete b;
}

TEST_F(SceneWindowTest, EveryLiveSceneIsListed)
{
    auto* other = new TvgScene(nullptr);
    // Held by reference, so the second search sees the list as it stands after the delete.
    const auto& all = AllScenes();
    // The list holds interface pointers, hence the cast before comparing.
    EXPECT_NE(std::find(all.begin(), all.end(), static_cast<IvgScene*>(other)), all.end());
    delete other;
    EXPECT_EQ(std::find(all.begin(), all.end(), static_cast<IvgScene*>(other)), all.end());
}

TEST_F(SceneWindowTest, EmbeddedInputReachesTheObjectUnderThePoint)
{
    auto* root = new TvgVisualObject(nullptr);
    scene->AddObject(root);
    auto* target = new TvgRectangle(nullptr);
    target->SetBounds(20, 20, 30, 30);
    root->AddObject(target);
    std::vector<std::string> got;
    target->OnMouseDown = [&](TPersistent*, TMouseButton, TShiftState, float x, float y) {
        got.push_back("down " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    target->OnKeyDown = [&](TPersistent*, uint16_t& k, char32_t&, TShiftState) {
        got.push_back("key " + std::to_string(k));
    };
    // Handlers get coordinates local to their object: (25, 30) in the scene less the target's
    // corner (20, 20) is (5, 10).
    scene->EmbeddedMouseDown(mbLeft, 0, 25, 30);
    scene->EmbeddedMouseUp(mbLeft, 0, 25, 30);
    scene->EmbeddedMouseDown(mbLeft, 0, 5, 5);  // outside: nobody
    // Keys go to the focused object, wherever the mouse was last pressed.
    scene->SetFocused(target);
    // Key and character are passed by reference and so need variables.
    uint16_t key = 65;
    char32_t ch = 0;
    scene->EmbeddedKeyDown(key, ch, 0);
    const std::vector<std::string> expected = {"down 5,10", "key 65"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(scene->ObjectAtPoint(25, 30), target);
    // A drawing resource among the scene's own children (a form's path or brush) is passed over.
    scene->AddObject(new TvgPathObject(nullptr));
    EXPECT_EQ(scene->ObjectAtPoint(25, 30), target);
}

TEST_F(SceneWindowTest, AStyleContainerKnowsTheScenesItStyles)
{
    auto* style = new TvgResources(nullptr);
    scene->SetStyle(style);
    EXPECT_EQ(style->Scenes(), (std::vector<IvgScene*>{scene.get()}));
    // Lives until the end of the test, past the scene.reset() below, so its list can still be read
    // after the scene has gone.
    TvgResources other(nullptr);
    scene->SetStyle(&other);
    EXPECT_TRUE(style->Scenes().empty());
    EXPECT_EQ(other.Scenes().size(), 1u);
    // Linked again, so that the delete meets a container in use.
    scene->SetStyle(style);
    // A container that goes leaves no reference behind.
    delete style;
    EXPECT_EQ(scene->Style(), nullptr);
    scene->SetStyle(&other);
    scene.reset();
    EXPECT_TRUE(other.Scenes().empty());
}

// A style container not read yet resolves as the library's own style, so taking it restyles
// nothing (a program's pages take theirs before the start reads it); once read it restyles.
TEST_F(SceneWindowTest, AnUnreadStyleContainerRestylesNothingUntilItIsRead)
{
    DefaultStyleScope def("object TvgBackground\n  object TvgRectangle\n    ResourceName = 'look'\n  end\nend\n");
    auto* root = new TvgVisualObject(nullptr);
    scene->AddObject(root);
    auto* c = new TvgControl(nullptr);
    root->AddObject(c);
    c->SetResource("look");
    // Kept to compare by address: the same pointer later means that no restyle took place.
    TvgObject* first = c->ResourceLink();
    ASSERT_NE(first, nullptr);
    TvgResources style(nullptr);
    scene->SetStyle(&style);
    EXPECT_EQ(c->ResourceLink(), first);
    // Setting the text reads the container, which restyles the scenes that use it.
    style.Resource().SetTextStr(
        "object TvgBackground\n  object TvgRectangle\n    ResourceName = 'look'\n"
        "    Opacity = 0.5\n  end\nend\n");
    ASSERT_NE(style.Root(), nullptr) << style.ReadError();
    ASSERT_NE(c->ResourceLink(), nullptr);
    EXPECT_NE(c->ResourceLink(), first);
    // Only the container's text sets an opacity, so 0.5 proves that the look came from there and
    // not from the default style.
    EXPECT_FLOAT_EQ(static_cast<TvgVisualObject*>(c->ResourceLink())->Opacity(), 0.5f);
    // The container is a local and goes before TearDown destroys the scene, so it is detached
    // here.
    scene->SetStyle(nullptr);
}

// A restyle that leaves looks for later (a page built at the start): the shown controls take them
// before anything is painted, a hidden one when it is asked for a part; without the scope a
// restyle takes them at once as before.
TEST_F(SceneWindowTest, AFreshScenesControlsTakeTheirLooksWhenDrawnOrAsked)
{
    TvgResources style(nullptr);
    style.Resource().SetTextStr(
        "object TvgBackground\n  object TvgRectangle\n    ResourceName = 'Controlstyle'\n"
        "    object TvgRectangle\n      ResourceName = 'part'\n    end\n  end\nend\n");
    ASSERT_NE(style.Root(), nullptr) << style.ReadError();
    // Declared after style and therefore destroyed before it.
    TvgScene fresh(nullptr);
    auto* root = new TvgVisualObject(nullptr);
    fresh.AddObject(root);
    // Neither control names a resource; both find 'Controlstyle' by themselves.
    auto* shown = new TvgControl(nullptr);
    auto* hidden = new TvgControl(nullptr);
    hidden->SetVisible(false);
    root->AddObject(shown);
    root->AddObject(hidden);
    {
        // Looks are put off only for a restyle made inside this block. The controls stay marked
        // after it ends, as the checks below show.
        TvgControl::TLooksLater later(true);
        fresh.SetStyle(&style);
    }
    EXPECT_EQ(shown->ResourceLink(), nullptr);
    EXPECT_EQ(hidden->ResourceLink(), nullptr);
    EXPECT_TRUE(shown->LooksLeft());
    fresh.CreateEmbedded(100, 80, [&](TPersistent*) {
        // Taken before the pass paints: the first picture has them.
        EXPECT_NE(shown->ResourceLink(), nullptr);
    });
    // The fixture's event loop serves this scene as well.
    Pump();
    // Proves that a pass ran, and with it the check inside the flush handler.
    ASSERT_GT(fresh.PassCount(), 0u);
    EXPECT_NE(shown->ResourceLink(), nullptr);
    EXPECT_EQ(hidden->ResourceLink(), nullptr);
    // Asking for a part makes the hidden control take its look first; painting had passed it over.
    EXPECT_NE(hidden->FindResource("part"), nullptr);
    EXPECT_NE(hidden->ResourceLink(), nullptr);
    EXPECT_EQ(TvgControl::LooksLeftCount(), 0);
    // Outside the scope a new style is taken at once.
    TvgObject* before = shown->ResourceLink();
    TvgResources other(nullptr);
    other.Resource().SetTextStr(
        "object TvgBackground\n  object TvgRectangle\n    ResourceName = 'Controlstyle'\n"
        "    Opacity = 0.5\n  end\nend\n");
    fresh.SetStyle(&other);
    ASSERT_NE(shown->ResourceLink(), nullptr);
    EXPECT_NE(shown->ResourceLink(), before);
    // other was declared after fresh and is destroyed first, so the scene lets go of it here.
    fresh.SetStyle(nullptr);
}

TEST_F(SceneWindowTest, ActiveControlAndActionsOfShownControls)
{
    auto* root = new TvgVisualObject(nullptr);
    scene->AddObject(root);
    auto* shown = new TvgControl(nullptr);
    auto* insideHidden = new TvgControl(nullptr);
    auto* hidden = new TvgVisualObject(nullptr);
    hidden->SetVisible(false);
    root->AddObject(shown);
    root->AddObject(hidden);
    // insideHidden is visible itself; only its parent is hidden, so the scene has to look at the
    // ancestors too.
    hidden->AddObject(insideHidden);
    TvgAction action(nullptr);
    std::vector<TPersistent*> updated;
    action.OnUpdate = [&](TPersistent* s) { updated.push_back(s); };
    shown->SetAction(&action);
    insideHidden->SetAction(&action);
    scene->InitiateAction();
    EXPECT_EQ(updated.size(), 1u);  // the control under a hidden parent is not asked

    shown->SetCanFocused(true);
    scene->SetActiveControl(shown);
    EXPECT_EQ(scene->Focused(), shown);
    // The control is both active and focused; deleting it must clear both references.
    delete shown;
    EXPECT_EQ(scene->ActiveControl(), nullptr);
    EXPECT_EQ(scene->Focused(), nullptr);
}

// The hint box keeps an inner padding: its text never touches the border.
TEST(HintWindow, TextKeepsItsPaddingFromTheBorder)
{
    // A plain TEST has no fixture to start the backend, which the text needs.
    vgStartBackend();
    TvgHintWindow hint;
    for (const char* text : {"Opens the project file", "Wg", "Line one\nLine two, longer"}) {
        SCOPED_TRACE(text);
        int w = 0, h = 0;
        hint.CalcHintSize(text, w, h);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        // The buffer has exactly the calculated size, so measuring and painting have to agree.
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        hint.PaintHint(text, px.data(), w, w, h);
        // Started the wrong way round, so the first text pixel sets all four. If none is found,
        // right stays -1, below left, and the assertion after the loop fails.
        int left = w, right = -1, top = h, bottom = -1;
        // The outermost pixel on each side is left out, or the border would count as text.
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                if (ChannelDistance(px[size_t(y) * size_t(w) + size_t(x)], 0xFFFFFFFF) > 40) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << "no text drawn";
        EXPECT_GE(left, 6) << w << " x " << h;
        // Mirrors the left check: for w = 100 the last text column may be 93, which leaves columns
        // 94 to 98 free inside the border, as 1 to 5 are on the left.
        EXPECT_LE(right, w - 1 - 6) << w << " x " << h;
        EXPECT_GE(top, 4) << w << " x " << h;
        EXPECT_LE(bottom, h - 1 - 4) << w << " x " << h;
    }
}
