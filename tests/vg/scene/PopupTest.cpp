// Popups without a screen: placement against the display's edges, opening and closing in a window
// of their own or as an overlay, the open list and its nesting rule, Esc, the modal loop, the drag
// timer on the fake clock, close animations, and menu items with their submenus.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "EventLoop.h"
#include "FakeTimerQueue.h"
#include "TestScene.h"
#include "vg_popup.h"
#include "vg_registry.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_streams.h"
#include "vg_timer.h"

namespace {

// An animation that only records the starts by the trigger "IsOpen".
class TriggerRecorder : public TvgObject, public IvgAnimation {
public:
    // The log is a local of the test held by reference, while the recorder belongs to the popup's
    // tree and lives until TearDown. A test therefore closes the popup before its body ends, or a
    // later trigger would write into a log that is gone.
    explicit TriggerRecorder(std::vector<std::string>& log) : TvgObject(nullptr), log_(log) {}
    void Start() override {}
    void Stop() override {}
    void StartTrigger(TvgObject*, const std::string& ATrigger) override
    {
        // Starts by other triggers are dropped, so the number of log entries is the number of
        // openings and closings that animated.
        if (ATrigger != "IsOpen")
            return;
        // The start is recorded before the hook runs, so the entry is there even when the hook
        // deletes the popup's form.
        log_.push_back(ATrigger);
        if (OnStart)
            OnStart();
    }
    std::function<void()> OnStart;  // what the messages handled while it runs do
    bool GetRunning() const override { return false; }
    // StartTrigger gets the bare property name, so opening and closing both log "IsOpen"; tests
    // tell them apart by the order and number of entries.
    std::string GetTrigger() const override { return "IsOpen=false"; }
    void SetOnFinish(TNotifyEvent) override {}

private:
    std::vector<std::string>& log_;
};

// A form owns an embedded scene of 800 by 600 whose root holds the target and the popup side by
// side. The display has the same size and starts at 0, 0, so scene and screen coordinates agree in
// the placement sums, which also rely on the popup being 120 by 80.
class PopupTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterSceneWindowClasses();
        vgRegisterPopupClasses();
        TEventLoop::Instance();
        screen.Displays = {{0, 0, 800, 600}};
        vgSetPopupScreen(&screen);
        owner = new TvgForm(nullptr);
        scene = new TvgScene(owner);
        scene->CreateEmbedded(800, 600, [](TPersistent*) {});
        root = new TvgRectangle(nullptr);
        scene->AddObject(root);
        target = new TvgRectangle(nullptr);
        root->AddObject(target);
        popup = new TvgPopup(nullptr);
        popup->SetBounds(0, 0, 120, 80);
        root->AddObject(popup);
        popup->SetPlacementTarget(target);
    }
    void TearDown() override
    {
        // Popups close while the owner's tree still exists, because closing puts each one back
        // into its parent. Those that stay open are skipped by this call, so a test closes them
        // itself where that matters.
        CloseAllPopups();
        delete owner;  // its scene with the tree
        // Objects whose freeing was put off to the event loop go now; this has to come before
        // Shutdown, which ends the loop they wait in.
        TEventLoop::Instance().ProcessPending();
        vgSetPopupScreen(nullptr);
        TEventLoop::Shutdown();
        SceneFixture::TearDown();
    }
    void SetCursor(int x, int y)
    {
        // The screen is handed over again after the change, as the tests also do after changing
        // Displays, so that the next placement sees the new cursor.
        screen.CursorX = x;
        screen.CursorY = y;
        vgSetPopupScreen(&screen);
    }

    TvgPopupScreen screen;
    TvgForm* owner = nullptr;
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    TvgRectangle* target = nullptr;
    TvgPopup* popup = nullptr;
};

}  // namespace

TEST_F(PopupTest, PlacementKindsAgainstTheDisplayEdges)
{
    struct Case {
        const char* name;
        TvgPlacement placement;
        // Right and Bottom carry a width and a height here, to be passed to SetBounds. The
        // placement rectangle below is a true one: {10, 5, 30, 15} is 20 by 10 and counts from the
        // target's corner.
        TvgRect target;  // left, top, width, height
        TvgRect rect;    // the placement rectangle
        float ho, vo;
        int x, y;
    };
    const TvgRect none{0, 0, 0, 0};
    // With a popup of 120 by 80, "bottom" gives 50 + 3 = 53 and 40 + 20 + 4 = 64, "top" gives 200
    // - 80 - 5 = 115 and "left" 300 - 120 - 2 = 178, so the offsets push away from the target.
    // "Center" gives 300 + 50 - 60 = 290 and 200 + 10 - 40 = 170. At the right edge 750 becomes
    // 800 - 120 = 680, at the bottom edge 580 becomes 600 - 80 = 520.
    const Case cases[] = {
        {"bottom, under the target plus the offsets", vgPlacementBottom, {50, 40, 100, 20}, none, 3, 4, 53, 64},
        {"top, lifted by the vertical offset", vgPlacementTop, {50, 200, 100, 20}, none, 0, 5, 50, 115},
        {"left", vgPlacementLeft, {300, 200, 100, 20}, none, 2, 0, 178, 200},
        {"right", vgPlacementRight, {300, 200, 100, 20}, none, 0, 0, 400, 200},
        {"center", vgPlacementCenter, {300, 200, 100, 20}, none, 0, 0, 290, 170},
        {"bottom center", vgPlacementBottomCenter, {300, 200, 100, 20}, none, 0, 0, 290, 220},
        {"top center", vgPlacementTopCenter, {300, 200, 100, 20}, none, 0, 0, 290, 120},
        {"left center", vgPlacementLeftCenter, {300, 200, 100, 20}, none, 0, 0, 180, 170},
        {"right center", vgPlacementRightCenter, {300, 200, 100, 20}, none, 0, 0, 400, 170},
        {"bottom of a rectangle", vgPlacementBottom, {300, 200, 100, 20}, {10, 5, 30, 15}, 0, 0, 310, 215},
        {"left center of a rectangle is left",
         vgPlacementLeftCenter,
         {300, 200, 100, 20},
         {10, 5, 30, 15},
         0,
         0,
         190,
         205},
        {"right edge: moved left onto the display", vgPlacementBottom, {750, 100, 40, 20}, none, 0, 0, 680, 120},
        {"bottom edge: moved up onto the display", vgPlacementBottom, {100, 560, 100, 20}, none, 0, 0, 100, 520},
        {"left edge: moved right onto the display", vgPlacementLeft, {50, 100, 100, 20}, none, 0, 0, 0, 100},
        {"top edge: moved down onto the display", vgPlacementTop, {100, 30, 100, 20}, none, 0, 0, 100, 0},
        {"absolute: as given, off the display too",
         vgPlacementAbsolute,
         {0, 0, 10, 10},
         {900, 700, 900, 700},
         0,
         0,
         900,
         700},
        {"mouse: at the cursor, kept on the display", vgPlacementMouse, {0, 0, 10, 10}, none, 0, 0, 680, 520},
        {"mouse center: centred on the cursor", vgPlacementMouseCenter, {0, 0, 10, 10}, none, 0, 0, 340, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain mouse case puts the cursor near the lower right corner, where 790, 590 has to
        // be pulled back to 680, 520. Elsewhere it is at 400, 300, from which the mouse center
        // case gets 400 - 60 = 340 across and keeps 300 as its top.
        SetCursor(c.placement == vgPlacementMouse ? 790 : 400, c.placement == vgPlacementMouse ? 590 : 300);
        target->SetBounds(c.target.Left, c.target.Top, c.target.Right, c.target.Bottom);
        // An all-zero rectangle means the whole target is used, so it is set for each case and
        // none inherits the rectangle of the one before.
        popup->PlacementRectangle()->SetRect(c.rect);
        popup->SetPlacement(c.placement);
        popup->SetHorizontalOffset(c.ho);
        popup->SetVerticalOffset(c.vo);
        popup->SetIsOpen(true);
        ASSERT_NE(popup->PopupForm(), nullptr);
        EXPECT_EQ(popup->PopupForm()->Left(), c.x);
        EXPECT_EQ(popup->PopupForm()->Top(), c.y);
        EXPECT_EQ(popup->PopupForm()->ClientWidth(), 120);
        // The place is worked out on opening, so each case has to start from a closed popup.
        popup->SetIsOpen(false);
    }
}

TEST_F(PopupTest, WithoutATargetTheRectangleIsOnTheScreen)
{
    // This popup has neither a parent nor a placement target, so the rectangle is not shifted by
    // anything and its numbers are screen coordinates.
    TvgPopup free(nullptr);
    free.SetBounds(0, 0, 120, 80);
    free.PlacementRectangle()->SetRect(vgRect(100, 100, 200, 120));
    // Against a rectangle, top center and left center act as plain top and left: top center keeps
    // the left edge 100 and gets 100 - 80 = 20, left center gets 100 - 120 = -20, moved to 0 by
    // the display's edge. Center does centre: 150 - 60 = 90 and 110 - 40 = 70.
    const std::pair<TvgPlacement, std::pair<int, int>> cases[] = {{vgPlacementBottom, {100, 120}},
                                                                  {vgPlacementTopCenter, {100, 20}},
                                                                  {vgPlacementRight, {200, 100}},
                                                                  {vgPlacementLeftCenter, {0, 100}},
                                                                  {vgPlacementCenter, {90, 70}}};
    for (const auto& [placement, at] : cases) {
        free.SetPlacement(placement);
        free.SetIsOpen(true);
        ASSERT_NE(free.PopupForm(), nullptr);
        EXPECT_EQ(std::make_pair(free.PopupForm()->Left(), free.PopupForm()->Top()), at) << int(placement);
        free.SetIsOpen(false);
    }
}

TEST_F(PopupTest, OpensInAWindowOfItsOwnAndComesBackWhereItWas)
{
    popup->Scale()->SetPoint(vgPoint(1, 1));
    int closed = 0;
    popup->OnClosePopup = [&](TPersistent*) { ++closed; };
    EXPECT_FALSE(popup->Visible());
    popup->SetIsOpen(true);
    ASSERT_NE(popup->PopupScene(), nullptr);
    // While open in its own window the popup is taken out of the tree and becomes the root of a
    // second scene. Hence its Parent is null and its Scene differs until it closes, and code that
    // walks up from an open popup does not reach the original parent.
    EXPECT_EQ(popup->PopupScene()->Root(), popup);
    EXPECT_EQ(popup->Parent(), nullptr);
    EXPECT_EQ(popup->Scene(), static_cast<IvgScene*>(popup->PopupScene()));
    EXPECT_EQ(popup->PopupForm()->Tag, 0xFFFF);
    EXPECT_TRUE(popup->PopupForm()->NoActivate);
    EXPECT_EQ(popup->PopupForm()->OwnerForm(), owner);
    EXPECT_TRUE(popup->PopupScene()->Transparency());
    EXPECT_EQ(popup->PopupScene()->ActiveControl(), popup);
    EXPECT_EQ(OpenPopups(), std::vector<TvgPopup*>{popup});
    EXPECT_TRUE(popup->Visible());

    popup->Popup();  // opening an open popup closes it
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(popup->Parent(), root);
    EXPECT_EQ(popup->Scene(), static_cast<IvgScene*>(scene));
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(popup->PopupForm(), nullptr);
    EXPECT_TRUE(OpenPopups().empty());

    popup->ClosePopup();  // closing a closed popup does nothing
    EXPECT_EQ(closed, 1);
}

TEST_F(PopupTest, CloseAllClosesNewestFirstAndLeavesThoseThatStayOpen)
{
    std::vector<std::string> order;
    // The popups belong to the root and are freed with it. Their handlers refer to the local order
    // list, so all three must be closed before the test returns.
    auto make = [&](const char* name, bool stays) {
        auto* p = new TvgPopup(nullptr);
        p->SetBounds(0, 0, 50, 50);
        p->SetStaysOpen(stays);
        root->AddObject(p);
        p->OnClosePopup = [&order, name](TPersistent*) { order.push_back(name); };
        p->SetIsOpen(true);
        return p;
    };
    TvgPopup* a = make("a", false);
    TvgPopup* staying = make("staying", true);
    TvgPopup* b = make("b", false);
    // The open list holds its popups oldest first and leaves out one that stays open, although
    // that one is open as well.
    EXPECT_EQ(OpenPopups(), (std::vector<TvgPopup*>{a, b}));
    CloseAllPopups();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(staying->IsOpen());
    // CloseAllPopups passes this one over, so TearDown would not close it; it is closed here while
    // the list its handler writes to still exists.
    staying->SetIsOpen(false);
}

// Deactivated gets the form that becomes active instead, and the outcome hangs on where that form
// stands in the open list: an older popup closes only what was opened after it, a newer one closes
// nothing, and anything else closes the whole list.
TEST_F(PopupTest, DeactivationClosesTheNestedOneOrAll)
{
    auto* older = new TvgPopup(nullptr);
    older->SetBounds(0, 0, 50, 50);
    root->AddObject(older);
    older->SetIsOpen(true);
    popup->SetIsOpen(true);  // the newer, nested one
    // The older popup's window activated: only the nested one closes.
    popup->PopupForm()->Deactivated(older->PopupForm());
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_TRUE(older->IsOpen());
    // The older one losing to the newer one keeps it.
    popup->SetIsOpen(true);
    older->PopupForm()->Deactivated(popup->PopupForm());
    EXPECT_TRUE(older->IsOpen());
    EXPECT_TRUE(popup->IsOpen());
    // A normal window, or another program: both close.
    older->PopupForm()->Deactivated(owner);
    // The message went to the older popup alone, yet the newer one closes too, since a nested
    // popup does not outlive the one below it.
    EXPECT_FALSE(older->IsOpen());
    EXPECT_FALSE(popup->IsOpen());
    // One that stays open ignores it.
    popup->SetStaysOpen(true);
    popup->SetIsOpen(true);
    popup->PopupForm()->Deactivated(nullptr);
    EXPECT_TRUE(popup->IsOpen());
}

TEST_F(PopupTest, EscClosesAPopupThatDoesNotStayOpen)
{
    struct Case {
        bool open, stays;
        uint16_t key;
        bool openAfter;
        uint16_t keyAfter;
    };
    // A key set to 0 counts as used up. Esc is taken only when it really closes something: a popup
    // that stays open and one that is already closed both leave the key as it was for other
    // handlers.
    const Case cases[] = {
        {true, false, vk::Escape, false, 0},
        {true, true, vk::Escape, true, vk::Escape},
        {false, false, vk::Escape, false, vk::Escape},
        {true, false, vk::Return, true, vk::Return},
    };
    for (const Case& c : cases) {
        popup->SetStaysOpen(c.stays);
        popup->SetIsOpen(c.open);
        // DialogKey takes the key by reference and may clear it, so each case works on a copy.
        uint16_t key = c.key;
        popup->DialogKey(key, 0);
        EXPECT_EQ(popup->IsOpen(), c.openAfter) << c.open << c.stays << c.key;
        EXPECT_EQ(key, c.keyAfter);
        popup->SetIsOpen(false);
    }
}

TEST_F(PopupTest, ModalRunsUntilAResultAndClosesBeforeReturning)
{
    // A button of the popup sets its form's result.
    TEventLoop::Instance().Post([this] { popup->PopupForm()->SetModalResult(mrOk); });
    // PopupModal blocks, so whatever ends it has to be posted beforehand. The posted call runs
    // inside the modal loop, when the form already exists.
    EXPECT_EQ(popup->PopupModal(), mrOk);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->PopupForm(), nullptr);

    // A close during the loop cancels it.
    TEventLoop::Instance().Post([this] { popup->SetIsOpen(false); });
    EXPECT_EQ(popup->PopupModal(), mrCancel);
    EXPECT_FALSE(popup->IsOpen());

    // A modal call on the open popup ends the running loop instead of nesting.
    int inner = -1;
    // The inner call returns mrNone at once and closes the popup, which makes the outer loop
    // return mrCancel. Had it started a loop of its own, the outer call would have had to wait for
    // that one.
    TEventLoop::Instance().Post([&] { inner = popup->PopupModal(); });
    EXPECT_EQ(popup->PopupModal(), mrCancel);
    EXPECT_EQ(inner, mrNone);
    EXPECT_FALSE(popup->IsOpen());

    // The program terminating ends it as cancelled.
    TEventLoop::Instance().Post([] { TEventLoop::Instance().Quit(0); });
    EXPECT_EQ(popup->PopupModal(), mrCancel);
    EXPECT_FALSE(popup->IsOpen());
    // The loop is shared by the process and remembers the quit, so it is cleared before TearDown
    // uses the loop again.
    TEventLoop::Instance().ResetQuit();
}

TEST_F(PopupTest, AContextPopupShowsModallyAtThePoint)
{
    target->SetPopup(popup);
    // Set to true on purpose: opening as a context menu switches it off, as the check after the
    // call shows.
    popup->SetStaysOpen(true);
    int x = -1, y = -1;
    // The position is read from inside the modal loop because the form is gone once ContextMenu
    // returns. The result set at the end is what lets it return.
    TEventLoop::Instance().Post([&] {
        x = popup->PopupForm()->Left();
        y = popup->PopupForm()->Top();
        popup->PopupForm()->SetModalResult(mrOk);
    });
    target->ContextMenu(vgPoint(300, 200));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_FALSE(popup->StaysOpen());
    EXPECT_FALSE(popup->IsOpen());
}

TEST_F(PopupTest, OverlayLiesOverTheTargetSceneAndAClickOutsideClosesIt)
{
    // Something else has the focus first, so the test can see the overlay take it on opening and
    // give it back on closing.
    auto* field = new TvgControl(nullptr);
    field->SetCanFocused(true);
    root->AddObject(field);
    field->SetFocus();
    target->SetBounds(50, 40, 100, 20);
    popup->SetPlacementScene(vgPlacementSceneTarget);
    popup->SetIsOpen(true);
    // An overlay has no window; the popup is moved onto a layer that covers the root of the
    // target's scene. The layer catches clicks beside the popup, which sits at 50 and 40 + 20 =
    // 60, just under the target.
    auto* layer = dynamic_cast<TvgVisualObject*>(popup->Parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Parent(), root);
    EXPECT_EQ(layer->Align(), vaContents);
    EXPECT_TRUE(layer->HitTest());
    EXPECT_EQ(popup->Position()->X(), 50);
    EXPECT_EQ(popup->Position()->Y(), 60);
    EXPECT_EQ(scene->Focused(), popup);
    EXPECT_EQ(OpenPopups(), std::vector<TvgPopup*>{popup});

    layer->Click();  // a click anywhere outside lands on the layer
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->Parent(), root);
    EXPECT_EQ(scene->Focused(), field);
    // The layer is already detached but not yet freed, so it may still be read here. After
    // ProcessPending the pointer is dead.
    EXPECT_EQ(layer->Parent(), nullptr);
    TEventLoop::Instance().ProcessPending();  // the layer is freed after its click returned

    // A popup that stays open lets such clicks through.
    popup->SetStaysOpen(true);
    popup->SetIsOpen(true);
    EXPECT_FALSE(dynamic_cast<TvgVisualObject*>(popup->Parent())->HitTest());
    popup->SetIsOpen(false);
}

TEST_F(PopupTest, AnOverlayWithoutATargetIsPlacedByItsRectangle)
{
    auto* holder = new TvgObject(nullptr);  // not visual: no target to be placed at
    root->AddObject(holder);
    popup->SetPlacementTarget(nullptr);
    holder->AddObject(popup);
    popup->SetPlacementScene(vgPlacementSceneTarget);
    // Left, top, right and bottom: the popup goes to the left edge 10 and below the bottom edge,
    // 40 plus the offset 2 = 42.
    popup->PlacementRectangle()->SetRect(vgRect(10, 20, 110, 40));
    popup->SetVerticalOffset(2);
    popup->SetIsOpen(true);
    EXPECT_EQ(popup->Position()->X(), 10);
    EXPECT_EQ(popup->Position()->Y(), 42);
    popup->SetIsOpen(false);
    EXPECT_EQ(popup->Parent(), holder);
}

TEST_F(PopupTest, DragWithParentFollowsTheTargetOnTheTimer)
{
    FakeClock clock{0};
    FakeTimerQueue queue{clock};
    // Both defaults are replaced before the popup opens, because the drag timer is made on opening
    // and must land in the fake queue. The queue refers to the clock, which is therefore declared
    // first.
    SetDefaultClock(&clock);
    SetDefaultTimerQueue(&queue);
    target->SetBounds(50, 40, 100, 20);
    popup->SetDragWithParent(true);
    popup->SetIsOpen(true);
    EXPECT_EQ(popup->DragTimer(), nullptr);  // only one that stays open follows
    popup->SetIsOpen(false);

    popup->SetStaysOpen(true);
    popup->SetIsOpen(true);
    ASSERT_NE(popup->DragTimer(), nullptr);
    EXPECT_EQ(popup->DragTimer()->Interval(), 10u);
    target->SetPosition(vgPoint(90, 70));
    // Moving the target alone does nothing; the form follows at the next tick of 10, when it goes
    // to 90 and 70 + 20 = 90.
    EXPECT_EQ(popup->PopupForm()->Left(), 50);
    queue.Advance(10);
    EXPECT_EQ(popup->PopupForm()->Left(), 90);
    EXPECT_EQ(popup->PopupForm()->Top(), 90);
    popup->SetIsOpen(false);
    EXPECT_EQ(popup->DragTimer(), nullptr);

    // The screens are asked once an opening, not on every tick (each ask is a round trip to the
    // display server): a screen narrowed while open is seen from the next opening on.
    popup->SetIsOpen(true);
    queue.Advance(10);
    screen.Displays = {{0, 0, 150, 600}};
    vgSetPopupScreen(&screen);
    target->SetPosition(vgPoint(91, 70));
    queue.Advance(10);
    // On a display 150 wide a popup at 91 would reach 211 and be moved left. It stays at 91
    // because the displays read at this opening are still in use; the next opening gives 150 - 120
    // = 30.
    EXPECT_EQ(popup->PopupForm()->Left(), 91);
    popup->SetIsOpen(false);
    popup->SetIsOpen(true);
    queue.Advance(10);
    EXPECT_EQ(popup->PopupForm()->Left(), 30);  // kept on the narrowed screen
    popup->SetIsOpen(false);
    screen.Displays = {{0, 0, 800, 600}};
    vgSetPopupScreen(&screen);
    target->SetPosition(vgPoint(90, 70));

    // Without a placement target the parent it was opened from stays its target while it lies
    // in a window of its own.
    popup->SetPlacementTarget(nullptr);
    // AddObject moves the popup from the root to the target, which makes the target its parent.
    target->AddObject(popup);
    popup->SetIsOpen(true);
    EXPECT_EQ(popup->PopupForm()->Left(), 90);
    EXPECT_EQ(popup->PopupForm()->Top(), 90);
    target->SetPosition(vgPoint(120, 70));
    queue.Advance(10);
    EXPECT_EQ(popup->PopupForm()->Left(), 120);
    popup->SetIsOpen(false);
    EXPECT_EQ(popup->Parent(), target);
    // Queue and clock are locals of this test, so the defaults must let go of them before they are
    // destroyed. The popup was closed above, which leaves no drag timer in the queue.
    SetDefaultTimerQueue(&TEventLoop::Instance());
    SetDefaultClock(nullptr);
}

TEST_F(PopupTest, CloseAnimationsNeverRunOnAFormThatIsGoing)
{
    std::vector<std::string> log;
    popup->AddObject(new TriggerRecorder(log));
    popup->SetIsOpen(true);
    popup->SetIsOpen(false);
    EXPECT_EQ(log, (std::vector<std::string>{"IsOpen", "IsOpen"}));  // opening, then closing

    // Its form freed while open: the popup closes without animating, back in its parent.
    log.clear();
    popup->SetIsOpen(true);
    delete popup->PopupForm();
    // The single entry is the opening. A closing animation here would run on a form that is being
    // destroyed.
    EXPECT_EQ(log, std::vector<std::string>{"IsOpen"});
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->Parent(), root);

    // Its form closing itself (freed after the current message): the same.
    log.clear();
    popup->SetIsOpen(true);
    popup->PopupForm()->Close();
    EXPECT_EQ(log, std::vector<std::string>{"IsOpen"});
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->Parent(), root);
    // The form that closed itself is still waiting to be freed; it goes here.
    TEventLoop::Instance().ProcessPending();
}

TEST_F(PopupTest, AFormFreedWhileTheCloseAnimatesLeavesThePopupWhole)
{
    std::vector<std::string> log;
    auto* recorder = new TriggerRecorder(log);
    popup->AddObject(recorder);
    popup->SetIsOpen(true);
    // The hook is set only after opening, so it fires in the middle of the close and deletes the
    // form that the close is still working with.
    recorder->OnStart = [&] { delete popup->PopupForm(); };
    popup->SetIsOpen(false);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->Parent(), root);
    EXPECT_EQ(popup->Scene(), static_cast<IvgScene*>(scene));
    EXPECT_EQ(popup->PopupForm(), nullptr);
    // Left in place, the hook would also fire on the next opening and delete the new form.
    recorder->OnStart = nullptr;
    popup->SetIsOpen(true);  // and it opens again
    EXPECT_TRUE(popup->IsOpen());
    popup->SetIsOpen(false);
}

TEST_F(PopupTest, ForgetsAFreedTargetAndSurvivesBeingFreedOpen)
{
    popup->SetIsOpen(true);
    delete target;
    target = nullptr;
    EXPECT_EQ(popup->PlacementTarget(), nullptr);
    delete popup;  // open: it closes first
    popup = nullptr;
    // A freed popup must leave the open list, since TearDown calls CloseAllPopups and would
    // otherwise reach a dead pointer.
    EXPECT_TRUE(OpenPopups().empty());
    TEventLoop::Instance().ProcessPending();
}

TEST_F(PopupTest, AMenuItemsContentIsItsPopupsAndStreamsAsItsOwn)
{
    auto* item = new TvgPopupItem(nullptr);
    root->AddObject(item);
    TvgPopup* sub = item->PopupObject();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Parent(), item);
    EXPECT_EQ(sub->PlacementTarget(), item);
    // The inner popup is made by the item itself, so it is not written as a child. Its children
    // are written as the item's own, and on loading AddObject passes them on to the popup of the
    // new item.
    EXPECT_FALSE(sub->Stored());
    EXPECT_TRUE(sub->DesignHide());

    auto* entry = new TvgRectangle(nullptr);
    entry->SetName("Entry");
    item->AddObject(entry);
    EXPECT_EQ(entry->Parent(), sub);
    std::vector<TComponent*> written;
    item->GetChildren([&](TComponent* c) { written.push_back(c); }, nullptr);
    EXPECT_EQ(written, std::vector<TComponent*>{entry});

    // The popup's size travels as the item's "PopupSize".
    sub->SetBounds(0, 0, 140, 64);
    item->SetPlacement(vgPlacementRight);
    TMemoryStream text;
    item->SaveToStream(text);
    TvgPopupItem copy(nullptr);
    text.SetPosition(0);
    copy.LoadFromStream(text);
    EXPECT_EQ(copy.PopupObject()->Width(), 140);
    EXPECT_EQ(copy.PopupObject()->Height(), 64);
    EXPECT_EQ(copy.PopupObject()->Placement(), vgPlacementRight);
    // Exactly one child shows that the inner popup itself was not streamed along with the entry.
    ASSERT_EQ(copy.PopupObject()->ChildrenCount(), 1);
    EXPECT_EQ(copy.PopupObject()->GetChild(0)->Name(), "Entry");
}

TEST_F(PopupTest, AMenuItemOpensOnEnteringAndClosesWhenTheMouseLeavesBoth)
{
    auto* item = new TvgPopupItem(nullptr);
    item->SetBounds(100, 100, 120, 24);
    root->AddObject(item);
    item->SetPlacement(vgPlacementRight);
    TvgPopup* sub = item->PopupObject();
    sub->SetBounds(0, 0, 100, 60);
    item->MouseEnter();
    ASSERT_TRUE(sub->IsOpen());
    // Right of the item: 100 + 120 = 220, level with its top at 100.
    EXPECT_EQ(sub->PopupForm()->Left(), 220);
    EXPECT_EQ(sub->PopupForm()->Top(), 100);

    // The submenu covers 220 to 320 across and 100 to 160 down, so the mouse that leaves the item
    // here has only moved on into its menu.
    SetCursor(240, 120);  // over the submenu: it stays
    item->MouseLeave();
    EXPECT_TRUE(sub->IsOpen());
    SetCursor(500, 500);  // outside both
    item->MouseLeave();
    EXPECT_FALSE(sub->IsOpen());
}

TEST_F(PopupTest, ANestedSubmenuClosesWithItsMenu)
{
    auto* item = new TvgPopupItem(nullptr);
    item->SetBounds(100, 100, 120, 24);
    root->AddObject(item);
    item->PopupObject()->SetBounds(0, 0, 100, 60);
    auto* nested = new TvgPopupItem(nullptr);
    nested->SetBounds(0, 0, 100, 20);
    // The nested item lands on the submenu and not on the item, so its scene exists as a window
    // only while that submenu is open; the outer one has to be entered first.
    item->AddObject(nested);  // onto the submenu
    ASSERT_EQ(nested->Parent(), item->PopupObject());
    nested->PopupObject()->SetBounds(0, 0, 80, 40);
    item->MouseEnter();
    nested->MouseEnter();
    ASSERT_TRUE(nested->PopupObject()->IsOpen());
    SetCursor(700, 10);
    item->PopupObject()->SetIsOpen(false);
    EXPECT_FALSE(nested->PopupObject()->IsOpen());
    EXPECT_TRUE(OpenPopups().empty());
}

TEST_F(PopupTest, AtDesignTimeNothingOpensAndADashedFrameShowsThePopup)
{
    TvgPopup p(nullptr);
    TestScene design(60, 40);
    design.designTime = true;
    p.SetBounds(10, 10, 40, 20);
    // A popup is hidden while closed, so it is made visible by hand to be painted in place.
    p.SetVisible(true);
    design.SetRoot(&p);
    p.SetIsOpen(true);
    EXPECT_FALSE(p.IsOpen());
    EXPECT_EQ(p.PopupForm(), nullptr);
    // Against the same popup painted at run time, its left edge carries the frame.
    design.PaintAll();
    std::vector<uint32_t> designed;
    // The 18 rows between the popup's top edge at 10 and its bottom edge at 30, leaving out the
    // corners.
    for (int y = 11; y < 29; ++y)
        designed.push_back(design.Pixel(10, y));
    design.designTime = false;
    design.PaintAll();
    int framed = 0;
    for (int y = 11; y < 29; ++y)
        framed += design.Pixel(10, y) != designed[size_t(y - 11)];
    // The frame is dashed, so its gaps look the same in both paintings and not all of the 18 rows
    // can be asked for; more than half must differ.
    EXPECT_GT(framed, 9);
    EXPECT_EQ(design.Pixel(30, 20), 0xFFFFFFFFu);  // the inside is the style's alone
}
