// The scene window's input without a display: routing of the mouse, hover and capture, moving
// and sizing the owner form, the wheel, dialog keys, Tab, typed control characters, drops and the
// in-process drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "TestScene.h"
#include "vg_form.h"
#include "vg_scene.h"

namespace {

// An object that writes what reaches it into a shared log.
class Probe : public TvgVisualObject {
public:
    // The log is held by reference and has to outlive the probe. There is no entry for a mouse
    // press, which is why a click shows up as "up" and "click" alone.
    Probe(std::vector<std::string>& log, std::string name, float x, float y, float w, float h)
        : TvgVisualObject(nullptr),
          log_(log),
          name_(std::move(name))
    {
        SetBounds(x, y, w, h);
        OnClick = [this](TPersistent*) { log_.push_back(name_ + " click"); };
        OnMouseUp = [this](TPersistent*, TMouseButton, TShiftState, float, float) { log_.push_back(name_ + " up"); };
        OnMouseEnter = [this](TPersistent*) { log_.push_back(name_ + " enter"); };
        OnMouseLeave = [this](TPersistent*) { log_.push_back(name_ + " leave"); };
        // Writes the key code and the character code as numbers and leaves both unchanged, so the
        // probe records a key without consuming it.
        OnKeyDown = [this](TPersistent*, uint16_t& k, char32_t& c, TShiftState) {
            log_.push_back(name_ + " down " + std::to_string(k) + " " + std::to_string(int(c)));
        };
        OnKeyUp = [this](TPersistent*, uint16_t& k, char32_t& c, TShiftState) {
            log_.push_back(name_ + " keyup " + std::to_string(k) + " " + std::to_string(int(c)));
        };
    }
    // Taking a key means setting it to 0, and that is how the objects asked later learn that it is
    // gone. The base class is called in both cases, with 0 if the key was taken here.
    void DialogKey(uint16_t& Key, TShiftState Shift) override
    {
        if (Key == consumes) {
            log_.push_back(name_ + " dialog " + std::to_string(Key));
            Key = 0;
        }
        TvgVisualObject::DialogKey(Key, Shift);
    }
    // Set for each case by the dialog key test, where 0 means that the probe takes nothing.
    uint16_t consumes = 0;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// The interface is what sets this object apart from any other visual object. It fills the lower
// right corner of the 200 by 150 scene.
class SizeGrip : public TvgVisualObject, public IvgSizeGrip {
public:
    SizeGrip() : TvgVisualObject(nullptr) { SetBounds(180, 130, 20, 20); }
};

// Puts a scene of 200 by 150 on a form of the same size at (100, 50), with a root probe covering
// all of it. The probes share one log, so the order of events between objects can be checked.
class SceneInputTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterSceneWindowClasses();
        TEventLoop::Instance();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(100, 50, 200, 150);
        scene = new TvgScene(form.get());
        scene->CreateEmbedded(200, 150, [](TPersistent*) {});
        root = new Probe(log, "root", 0, 0, 200, 150);
        scene->AddObject(root);
    }
    void TearDown() override
    {
        // The form goes first and takes the scene with it while the event loop still exists.
        form.reset();
        TEventLoop::Shutdown();
        SceneFixture::TearDown();
    }
    Probe* Add(const std::string& name, float x, float y, float w, float h, TvgVisualObject* parent = nullptr)
    {
        auto* p = new Probe(log, name, x, y, w, h);
        (parent ? parent : root)->AddObject(p);
        return p;
    }
    // Sends no move before the press, so a test sees how the scene behaves with no hover set
    // beforehand.
    void Click(int x, int y)
    {
        scene->MouseDown(mbLeft, ssLeft, x, y);
        scene->MouseUp(mbLeft, 0, x, y);
    }

    // Declared before the form, so it is destroyed after it; the probes write into it through a
    // reference.
    std::vector<std::string> log;
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    Probe* root = nullptr;
};

TEST_F(SceneInputTest, PressAndReleaseClickTheObjectUnderTheMouseAndHoverFollowsMoves)
{
    Probe* a = Add("a", 10, 10, 40, 40);
    Click(20, 20);
    // No "enter" appears although the press was on the object: entering is reported for moves, not
    // for presses.
    EXPECT_EQ(log, (std::vector<std::string>{"a up", "a click"}));

    log.clear();
    scene->MouseMove(0, 20, 20);
    EXPECT_EQ(scene->Hovered(), a);
    EXPECT_TRUE(a->IsMouseOver());
    scene->MouseMove(0, 25, 25);  // still a: no second enter
    // (150, 100) is outside a, which ends at 50, so the root is now the object under the mouse.
    scene->MouseMove(0, 150, 100);
    EXPECT_EQ(scene->Hovered(), root);
    EXPECT_FALSE(a->IsMouseOver());
    scene->MouseLeave();
    EXPECT_EQ(scene->Hovered(), nullptr);
    // The old object is left before the new one is entered, and the second move inside a adds
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a leave", "root enter", "root leave"}));

    // A release goes to the object under the last move, not under the release's own point.
    log.clear();
    scene->MouseDown(mbLeft, ssLeft, 20, 20);
    scene->MouseMove(ssLeft, 150, 100);
    // (15, 15) lies inside a, yet the root gets the release, because the last move ended over the
    // root.
    scene->MouseUp(mbLeft, 0, 15, 15);
    EXPECT_EQ(log.back(), "root up");

    // An object that captured the mouse gets the moves, and the hover stays.
    log.clear();
    // With this set, the press below captures the mouse without a call from the object.
    a->SetAutoCapture(true);
    scene->MouseMove(0, 20, 20);
    std::vector<float> moves;
    // Set after the first move, so the list starts with the move made under capture.
    a->OnMouseMove = [&](TPersistent*, TShiftState, float x, float, float dx, float dy) {
        moves.insert(moves.end(), {x, dx, dy});
    };
    scene->MouseDown(mbLeft, ssLeft, 20, 20);
    EXPECT_EQ(scene->Captured(), a);
    scene->MouseMove(ssLeft, 150, 100);
    // The x is in the object's own coordinates: 150 less its left edge at 10 is 140, well outside
    // its width of 40. The first move after the press reports no distance.
    EXPECT_EQ(moves, (std::vector<float>{140, 0, 0}));
    EXPECT_EQ(scene->Hovered(), a);
    scene->MouseUp(mbLeft, 0, 150, 100);
    EXPECT_EQ(scene->Captured(), nullptr);

    // Freed while hovered and captured: forgotten.
    scene->MouseDown(mbLeft, ssLeft, 20, 20);
    // The scene must forget the object here, otherwise the move and the release below would go to
    // freed memory.
    delete a;
    EXPECT_EQ(scene->Hovered(), nullptr);
    EXPECT_EQ(scene->Captured(), nullptr);
    scene->MouseMove(ssLeft, 21, 21);
    scene->MouseUp(mbLeft, 0, 21, 21);
}

TEST_F(SceneInputTest, TheWheelBubblesToTheFirstParentThatHandlesIt)
{
    Probe* list = Add("list", 10, 10, 100, 100);
    Probe* item = Add("item", 0, 0, 100, 20, list);
    std::vector<std::string> got;
    // Makes a wheel handler that notes its name and the amount, then claims the event or passes it
    // on. The name and the flag are copied because the parameters are gone when the handler runs;
    // the list is shared by reference.
    auto handler = [&](const std::string& who, bool handles) {
        return [&got, who, handles](TPersistent*, TShiftState, int d, TvgPoint, bool& handled) {
            got.push_back(who + " " + std::to_string(d));
            handled = handles;
        };
    };
    item->OnMouseWheel = handler("item", false);
    list->OnMouseWheel = handler("list", true);
    root->OnMouseWheel = handler("root", true);
    // The wheel call carries no position, so this move decides who is asked first: (20, 15) is
    // over item, inside list.
    scene->MouseMove(0, 20, 15);
    EXPECT_TRUE(scene->EmbeddedMouseWheel(0, -120));
    // The root would also handle the wheel but is not asked, because list has claimed it.
    EXPECT_EQ(got, (std::vector<std::string>{"item -120", "list -120"}));

    got.clear();
    list->OnMouseWheel = handler("list", false);
    root->OnMouseWheel = handler("root", false);
    // False tells the caller that nobody took the wheel, after the event has climbed all the way
    // to the root.
    EXPECT_FALSE(scene->EmbeddedMouseWheel(0, 120));
    EXPECT_EQ(got, (std::vector<std::string>{"item 120", "list 120", "root 120"}));
}

TEST_F(SceneInputTest, APressOnNothingMovesTheOwnerFormUnlessRefused)
{
    struct Case {
        const char* name;
        int64_t tag;
        bool rootEnabled, rootHit;
        int left, top;  // of the form after pressing at (50, 40) and moving to (70, 45)
    };
    // The mouse goes by (20, 5), so a form that follows ends at (120, 55) and a form that refuses
    // stays at (100, 50). The first three cases switch off hit testing on the root so that the
    // press lands on nothing; the third shows that a disabled root still blocks the move.
    const Case cases[] = {
        {"empty area moves the form", 0, true, false, 120, 55},
        {"popup form never moves", 0xFFFF, true, false, 100, 50},
        {"disabled page root refuses", 0, false, false, 100, 50},
        {"press lands on the page root", 0, true, true, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case moves the form, so each case puts it back before it starts.
        form->SetBounds(100, 50, 200, 150);
        form->Tag = c.tag;
        root->SetEnabled(c.rootEnabled);
        root->SetHitTest(c.rootHit);
        scene->MouseDown(mbLeft, ssLeft, 50, 40);
        // The form follows the mouse, so the mouse stays at the same client point.
        scene->MouseMove(ssLeft, 70, 45);
        EXPECT_EQ(form->Left(), c.left);
        EXPECT_EQ(form->Top(), c.top);
        scene->MouseUp(mbLeft, 0, 70, 45);
        // Holds for the refused cases too: no drag may be left over after the release.
        EXPECT_FALSE(scene->Dragging());
    }
}

TEST_F(SceneInputTest, APressOnASizeGripResizesTheOwnerFormByTheMousesMovement)
{
    auto* grip = new SizeGrip;
    root->AddObject(grip);
    // (190, 140) is the middle of the grip, which covers (180, 130) to (200, 150).
    scene->MouseDown(mbLeft, ssLeft, 190, 140);
    EXPECT_TRUE(scene->Resizing());
    scene->MouseMove(ssLeft, 200, 150);
    scene->MouseMove(ssLeft, 205, 148);
    // The moves add up to (15, 8) from the press: 200 + 15 is 215 and 150 + 8 is 158. The second
    // move goes back up by 2, so the height shrinks again from 160.
    EXPECT_EQ(form->ClientWidth(), 215);
    EXPECT_EQ(form->ClientHeight(), 158);
    EXPECT_EQ(form->Left(), 100);
    scene->MouseUp(mbLeft, 0, 205, 148);
    EXPECT_FALSE(scene->Resizing());
}

// Dialog keys are offered to the objects in the order they were added, and go to the focused one
// as an ordinary key if nobody takes them.
TEST_F(SceneInputTest, DialogKeysStopAtTheFirstConsumer)
{
    Probe* a = Add("a", 0, 0, 10, 10);
    Probe* b = Add("b", 20, 0, 10, 10);
    Probe* edit = Add("edit", 40, 0, 10, 10);
    // The object must be allowed to take the focus before it is given it.
    edit->SetCanFocused(true);
    scene->SetFocused(edit);
    struct Case {
        uint16_t key;
        uint16_t aTakes, bTakes;
        std::vector<std::string> expected;
    };
    // In the first case both probes want Enter and just a gets it. In the 'A' case both would take
    // the key too, but neither is asked, as a letter is no dialog key.
    const Case cases[] = {
        {vk::Return, vk::Return, vk::Return, {"a dialog 13"}},
        {vk::Return, 0, vk::Return, {"b dialog 13"}},
        {vk::Down, 0, 0, {"edit down 40 0"}},
        {vk::Subtract, 0, vk::Subtract, {"b dialog 109"}},
        // Not a dialog key: straight to the focused object.
        {'A', 'A', 'A', {"edit down 65 0"}},
        // Esc outside a modal form reaches the focused object.
        {vk::Escape, 0, 0, {"edit down 27 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        log.clear();
        a->consumes = c.aTakes;
        b->consumes = c.bTakes;
        uint16_t key = c.key;
        char32_t ch = 0;
        // The character is 0 throughout, hence the 0 at the end of the expected key entries.
        scene->KeyDown(key, ch, 0);
        EXPECT_EQ(log, c.expected);
    }
}

// Control characters 1 to 26 come back as the letters they stand for by adding 96: 3 becomes 99,
// which is c, and 26 becomes 122, which is z.
TEST_F(SceneInputTest, TypedControlCharactersComeBackAsLetters)
{
    Probe* edit = Add("edit", 0, 0, 10, 10);
    edit->SetCanFocused(true);
    scene->SetFocused(edit);
    scene->CharTyped(3, ssCtrl);   // Ctrl+C
    scene->CharTyped(26, ssCtrl);  // Ctrl+Z
    scene->CharTyped(13, 0);       // Enter came as its key already
    scene->CharTyped(0xE9, 0);
    // The letters arrive with key code 0, once as down and once as up. Enter leaves no trace, so
    // it is not handled twice, and 0xE9 passes unchanged as 233 with no up entry.
    EXPECT_EQ(log, (std::vector<std::string>{"edit down 0 99", "edit keyup 0 99", "edit down 0 122", "edit keyup 0 122",
                                             "edit down 0 233"}));
}

TEST_F(SceneInputTest, TabAndShiftTabCycleThroughTheFocusableEntries)
{
    // The one reason, if any, why an entry cannot take the focus.
    enum Off { None, Disabled, Hidden, NotFocusable };
    struct Case {
        const char* name;
        std::vector<Off> entries;
        int focused;  // -1: nothing
        bool shift;
        int expected;
    };
    // Entries are numbered from 0 in the order they are added. With nothing focused, Tab starts at
    // the first and Shift+Tab at the last. Entries that cannot take the focus are stepped over in
    // both directions, and a single usable entry comes round to itself.
    const Case cases[] = {
        {"fourth of five, Tab", {None, None, None, None, None}, 3, false, 4},
        {"last of five wraps", {None, None, None, None, None}, 4, false, 0},
        {"Shift+Tab from the first", {None, None, None, None, None}, 0, true, 4},
        {"nothing focused, Tab", {None, None, None, None, None}, -1, false, 0},
        {"nothing focused, Shift+Tab", {None, None, None, None, None}, -1, true, 4},
        {"two: first to second", {None, None}, 0, false, 1},
        {"two: second wraps to first", {None, None}, 1, false, 0},
        {"two: Shift+Tab from second", {None, None}, 1, true, 0},
        {"two: Shift+Tab from first", {None, None}, 0, true, 1},
        {"disabled skipped", {None, Disabled, None}, 0, false, 2},
        {"hidden skipped", {None, Hidden, None}, 0, false, 2},
        {"unfocusable skipped", {None, NotFocusable, None}, 0, false, 2},
        {"disabled skipped backwards", {None, Disabled, None}, 2, true, 0},
        {"alone keeps the focus", {None, Disabled}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus is dropped before the children of the last case are freed.
        scene->SetFocused(nullptr);
        root->DeleteChildren();
        std::vector<Probe*> e;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            Probe* p = Add("e" + std::to_string(i), float(i) * 20, 0, 10, 10);
            // Each entry has at most one of the three properties switched off, so a failing case
            // points to the check that is at fault.
            p->SetCanFocused(c.entries[i] != NotFocusable);
            p->SetEnabled(c.entries[i] != Disabled);
            p->SetVisible(c.entries[i] != Hidden);
            e.push_back(p);
        }
        if (c.focused >= 0)
            scene->SetFocused(e[size_t(c.focused)]);
        uint16_t key = vk::Tab;
        char32_t ch = 0;
        scene->KeyDown(key, ch, c.shift ? ssShift : 0);
        // The key counts as used even when the focus ends where it was, so it is not passed on.
        EXPECT_EQ(key, 0);
        ASSERT_NE(scene->Focused(), nullptr);
        EXPECT_EQ(scene->Focused(), e[size_t(c.expected)]);
    }
}

// An object that can take the focus and has children is visited before them, and its children come
// before its next sibling.
TEST_F(SceneInputTest, TabWalksNestedTabListsDepthFirst)
{
    Probe* a = Add("a", 0, 0, 50, 50);
    Probe* a1 = Add("a1", 0, 0, 10, 10, a);
    Probe* b = Add("b", 60, 0, 10, 10);
    for (Probe* p : {a, a1, b})
        p->SetCanFocused(true);
    std::vector<TvgVisualObject*> order;
    // Three objects and four presses: the first starts from no focus, and the last shows the
    // return to the beginning.
    for (int i = 0; i < 4; ++i) {
        uint16_t key = vk::Tab;
        char32_t ch = 0;
        scene->KeyDown(key, ch, 0);
        order.push_back(scene->Focused());
    }
    EXPECT_EQ(order, (std::vector<TvgVisualObject*>{a, a1, b, a}));
}

TEST_F(SceneInputTest, DroppedFilesAndTextReachTheAcceptingObjectUnderThePoint)
{
    Probe* target = Add("target", 10, 10, 50, 50);
    Probe* refuses = Add("refuses", 100, 10, 50, 50);
    // Holds copies of what was dropped, since the object passed to the handler is a reference.
    std::vector<TvgDragObject> drops;
    target->OnDragOver = [](TPersistent*, const TvgDragObject&, TvgPoint, bool& accept) { accept = true; };
    target->OnDragDrop = [&](TPersistent*, const TvgDragObject& d, TvgPoint) { drops.push_back(d); };
    target->OnDragEnter = [&](TPersistent*, const TvgDragObject&, TvgPoint) { log.push_back("target enter"); };
    // Has a handler for the drop but none that accepts the drag, so a drop here must never reach
    // it.
    refuses->OnDragDrop = [&](TPersistent*, const TvgDragObject& d, TvgPoint) { drops.push_back(d); };

    // 309 characters in all, to show that a long path arrives whole.
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".txt";
    scene->DropFiles({"/tmp/a.txt", longName}, "", vgPoint(20, 20));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].Files, (std::vector<std::string>{"/tmp/a.txt", longName}));  // names are not cut
    // For files the data holds the first name, while the full list is in Files.
    EXPECT_EQ(drops[0].Data.ToString(), "/tmp/a.txt");

    // Without files the text becomes the data and the list stays empty.
    scene->DropFiles({}, "some text", vgPoint(30, 30));
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_TRUE(drops[1].Files.empty());
    EXPECT_EQ(drops[1].Data.ToString(), "some text");
    // A drop ends the drag: the next one enters again.
    EXPECT_EQ(log, (std::vector<std::string>{"target enter", "target enter"}));

    scene->DropFiles({"/tmp/b.txt"}, "", vgPoint(120, 20));  // not accepted: nothing dropped
    EXPECT_EQ(drops.size(), 2u);
    EXPECT_FALSE(target->IsDragOver());
}

// A press starts the drag, moves look for a target and the release drops on it; then the same is
// done with the source freed on the way.
TEST_F(SceneInputTest, AnInProcessDragDropsOnTheTargetAndEndsOnlyOnALiveSource)
{
    Probe* source = Add("source", 10, 10, 30, 30);
    Probe* target = Add("target", 100, 10, 50, 50);
    // In this mode the press alone starts the drag, as the check of the carrier right after it
    // shows.
    source->SetDragMode(vgDragAutomatic);
    target->OnDragOver = [](TPersistent*, const TvgDragObject&, TvgPoint, bool& accept) { accept = true; };
    std::vector<TComponent*> dropped;
    target->OnDragDrop = [&](TPersistent*, const TvgDragObject& d, TvgPoint) { dropped.push_back(d.Source); };
    int ends = 0;
    source->OnDragEnd = [&](TPersistent*) { ++ends; };

    scene->MouseDown(mbLeft, ssLeft, 20, 20);
    EXPECT_TRUE(scene->DragCarrier().Active);
    // (20, 25) is still inside source, and an object is not offered as a target for itself.
    scene->MouseMove(ssLeft, 20, 25);  // over itself: no target
    EXPECT_FALSE(source->IsDragOver());
    scene->MouseMove(ssLeft, 120, 30);
    EXPECT_TRUE(target->IsDragOver());
    scene->MouseUp(mbLeft, 0, 120, 30);
    EXPECT_EQ(dropped, (std::vector<TComponent*>{source}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(scene->DragCarrier().Active);

    // The dragged object freed during the drag: the drop still lands, no end reaches it.
    scene->MouseDown(mbLeft, ssLeft, 20, 20);
    // The carrier must let go of the source here. The drop then reports a null source, so a drop
    // handler has to expect one.
    delete source;
    scene->MouseMove(ssLeft, 120, 30);
    scene->MouseUp(mbLeft, 0, 120, 30);
    EXPECT_EQ(dropped, (std::vector<TComponent*>{source, nullptr}));
    // Still one, from the first drag: the handler belonged to the freed object.
    EXPECT_EQ(ends, 1);
}

TEST_F(SceneInputTest, HintsComeFromTheObjectUnderThePointWithItsRect)
{
    // The fractions show how the rectangle is made whole: the edges 10.6, 10.2, 50.6 and 30.2 are
    // cut to 10, 10, 50 and 30, where rounding would give 11 and 51.
    Probe* a = Add("a", 10.6f, 10.2f, 40, 20);
    a->SetHint("Module 12");
    // Starts with other text to show that a call without a result clears it and does not leave the
    // old hint standing.
    std::string hint = "window hint";
    TvgRect r{};
    EXPECT_FALSE(scene->HintAt(20, 15, hint, r));  // ShowHint off
    EXPECT_EQ(hint, "");
    a->SetShowHint(true);
    EXPECT_TRUE(scene->HintAt(20, 15, hint, r));
    EXPECT_EQ(hint, "Module 12");
    EXPECT_EQ(r, vgRect(10, 10, 50, 30));
    // This point is over the root, which was given no hint.
    EXPECT_FALSE(scene->HintAt(150, 100, hint, r));
}

}  // namespace
