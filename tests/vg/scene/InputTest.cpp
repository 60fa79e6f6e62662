// Object input without a window: clicks, double clicks, tab order, dialog keys, focus, the
// context popup, capture, wheel, hover and drag notifications, the drag image and the caret.
#include <gtest/gtest.h>

#include <memory>

#include "StyleSupport.h"
#include "vg_animation.h"
#include "vg_animations.h"

namespace {

using V = TvgVisualObject;

// The object has no owner and is tied to the tree by its parent alone. Callers use the returned
// pointer without owning it.
V* Child(V* parent, float x, float y, float w, float h)
{
    auto* o = new V(nullptr);
    o->SetBounds(x, y, w, h);
    parent->AddObject(o);
    return o;
}

// The order of the members matters: they are destroyed in reverse, so the root and its children go
// while the scene they belong to still exists.
struct Tree {
    StyledScene scene{nullptr};
    std::unique_ptr<V> root{new V(nullptr)};
    Tree()
    {
        root->SetBounds(0, 0, 200, 200);
        scene.SetRoot(root.get());
    }
};

TEST(Input, PressAndReleaseSequences)
{
    struct Step {
        bool down;
        TShiftState shift;
        float x;
    };
    // Both edges count as inside: with a width of 40, releases at x 0 and x 40 click, and one at
    // 60 does not. In a double click the second press raises OnDblClick and its release adds no
    // click, which gives one of each.
    struct {
        const char* what;
        std::vector<Step> steps;
        int clicks, doubles;
    } cases[] = {
        {"inside", {{true, 0, 10}, {false, 0, 10}}, 1, 0},
        {"released outside", {{true, 0, 10}, {false, 0, 60}}, 0, 0},
        {"released on the right edge", {{true, 0, 10}, {false, 0, 40}}, 1, 0},
        {"released on the left edge", {{true, 0, 10}, {false, 0, 0}}, 1, 0},
        {"double click", {{true, 0, 10}, {false, 0, 10}, {true, ssDouble, 10}, {false, 0, 10}}, 1, 1},
        {"release without press", {{false, 0, 10}}, 0, 0},
    };
    for (const auto& k : cases) {
        // The object has neither parent nor scene, so pressing and releasing have to work without
        // them.
        V o(nullptr);
        o.SetBounds(0, 0, 40, 20);
        int clicks = 0, doubles = 0;
        o.OnClick = [&](TPersistent*) { ++clicks; };
        o.OnDblClick = [&](TPersistent*) { ++doubles; };
        for (const Step& s : k.steps)
            if (s.down)
                o.MouseDown(mbLeft, s.shift, s.x, 10);
            else
                o.MouseUp(mbLeft, s.shift, s.x, 10);
        EXPECT_EQ(clicks, k.clicks) << k.what;
        EXPECT_EQ(doubles, k.doubles) << k.what;
    }
}

TEST(Input, TabOrderIsClampedAndRestoredAfterLoading)
{
    // Child 0 of three is moved. 99 is clamped to the last slot, giving 1, 2, 0; -5 is clamped to
    // the first, which changes nothing; 1 puts it behind child 1.
    struct {
        int set;
        std::vector<int> order;  // the children by creation number, in tab order
    } cases[] = {{99, {1, 2, 0}}, {-5, {0, 1, 2}}, {1, {1, 0, 2}}, {0, {0, 1, 2}}};
    for (auto k : cases) {
        Tree t;
        V* kids[3] = {Child(t.root.get(), 0, 0, 10, 10), Child(t.root.get(), 0, 0, 10, 10),
                      Child(t.root.get(), 0, 0, 10, 10)};
        kids[0]->SetTabOrder(TTabOrder(k.set));
        std::vector<V*> list;
        // With false the list holds the direct children only; with true, as further down, it also
        // goes into them and puts inner right after its parent b.
        t.root->GetTabOrderList(list, false);
        ASSERT_EQ(list.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(list[i], kids[k.order[i]]) << k.set << " slot " << i;
    }
    V orphan(nullptr);
    EXPECT_EQ(orphan.GetTabOrder(), -1);
    orphan.SetTabOrder(3);  // no parent: nothing to move
    EXPECT_EQ(orphan.GetTabOrder(), -1);

    // Remembered while loading; applied by the parent's loading step, later duplicates winning.
    Tree t;
    V* a = Child(t.root.get(), 0, 0, 10, 10);
    V* b = Child(t.root.get(), 0, 0, 10, 10);
    V* c = Child(t.root.get(), 0, 0, 10, 10);
    V* inner = Child(b, 0, 0, 5, 5);
    // The flag makes SetTabOrder store the wish instead of moving the child, as siblings may not
    // all be there yet during a load. It is cleared again before the parent's Loaded puts the
    // wishes into effect.
    for (V* o : {a, b, c})
        o->SetState(csLoading, true);
    a->SetTabOrder(2);
    c->SetTabOrder(0);
    // Unlike the direct call with 99 above, a stored value past the end is not clamped. c goes to
    // 0 and a to 2, which leaves b in the middle; clamping 7 would have put b last.
    b->SetTabOrder(7);  // out of range: ignored
    for (V* o : {a, b, c})
        o->SetState(csLoading, false);
    t.root->Loaded();
    std::vector<V*> deep;
    t.root->GetTabOrderList(deep, true);
    EXPECT_EQ(deep, (std::vector<V*>{c, b, inner, a}));

    // A child deleted outright leaves its parent's tab list (no dangling entry for Tab to walk).
    delete inner;
    delete a;
    deep.clear();
    t.root->GetTabOrderList(deep, true);
    EXPECT_EQ(deep, (std::vector<V*>{c, b}));
}

TEST(Input, DialogKeysStopAtTheFirstConsumer)
{
    Tree t;
    std::vector<int> offered;
    struct Taker : V {
        using V::V;
        int id = 0;
        bool takes = false;
        std::vector<int>* log = nullptr;
        // The object logs itself before deciding, so the log shows who was asked and not who
        // accepted. Key is passed by reference, and setting it to 0 is how an object consumes it.
        void DialogKey(uint16_t& Key, TShiftState Shift) override
        {
            log->push_back(id);
            if (takes)
                Key = 0;
            V::DialogKey(Key, Shift);
        }
    };
    // Children 0 and 1 would take the key but are hidden and disabled, so they are not asked.
    // Child 2 is asked and declines, child 3 takes it, and child 4, also willing, is not reached:
    // the log is 2, 3.
    struct {
        bool visible, enabled, takes;
    } kids[] = {{false, true, true}, {true, false, true}, {true, true, false}, {true, true, true}, {true, true, true}};
    for (int i = 0; i < 5; ++i) {
        auto* o = new Taker(nullptr);
        o->id = i;
        o->takes = kids[i].takes;
        o->log = &offered;
        o->SetVisible(kids[i].visible);
        o->SetEnabled(kids[i].enabled);
        t.root->AddObject(o);
    }
    uint16_t key = 13;
    t.root->DialogKey(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(offered, (std::vector<int>{2, 3}));
}

TEST(Input, FocusOnlyForFocusableObjects)
{
    // SetFocus raises one event if it succeeds, and the direct EnterFocus and KillFocus add one
    // each: 3 in all, or 2 when the handler refuses SetFocus. Without CanFocused even the direct
    // calls do nothing. Disabling the focus effect keeps the 3 events but starts no trigger.
    struct {
        bool canFocus;
        bool refuse;
        bool disabledEffect;
        bool focused;
        int events;
        int triggers;
    } cases[] = {
        {false, false, false, false, 0, 0},
        {true, true, false, false, 2, 2},  // refused by the handler, yet the direct calls work
        {true, false, false, true, 3, 3},
        {true, false, true, true, 3, 0},
    };
    vgRegisterControlClasses();
    for (auto k : cases) {
        Tree t;
        auto* b = new TvgButton(nullptr);
        b->SetBounds(10, 10, 40, 20);
        t.root->AddObject(b);
        b->SetCanFocused(k.canFocus);
        b->SetDisableFocusEffect(k.disabledEffect);
        int events = 0;
        b->OnEnterFocus = b->OnKillFocus = [&](TPersistent*) { ++events; };
        if (k.refuse)
            b->OnCanFocused = [](TPersistent*, bool& can) { can = false; };
        b->SetFocus();
        EXPECT_EQ(b->IsFocused(), k.focused);
        b->EnterFocus();  // called directly: nothing at all for objects that cannot focus
        b->KillFocus();
        EXPECT_EQ(events, k.events) << k.canFocus << k.refuse;
        int triggers = 0;
        // Only the entries named IsFocused are counted, as other triggers may be in the list too;
        // the comparison adds 1 for a match and 0 otherwise.
        for (auto& s : b->triggers)
            triggers += s == "IsFocused";
        EXPECT_EQ(triggers, k.triggers) << k.canFocus << k.refuse << k.disabledEffect;
    }
}

TEST(Input, KillFocusRedrawsTheFocusMarginWhileStillFocused)
{
    Tree t;
    V* a = Child(t.root.get(), 50, 50, 20, 10);
    a->SetCanFocused(true);
    a->SetFocus();
    // Taking the focus may have asked for redraws of its own, so the list is emptied to leave only
    // those of KillFocus.
    t.scene.rects.clear();
    a->KillFocus();
    ASSERT_FALSE(t.scene.rects.empty());
    const TvgRect r = t.scene.rects.front();
    // The object spans 50 to 70 across, so the first redrawn area has to reach at least 5 beyond
    // it on both sides: 45 to 75.
    EXPECT_LE(r.Left, 45);
    EXPECT_GE(r.Right, 75);
    EXPECT_FALSE(a->IsFocused());
}

TEST(Input, ContextPopupAtTheCentreForTheKeyAndAtThePointForTheButton)
{
    Tree t;
    V* a = Child(t.root.get(), 20, 30, 40, 10);
    std::vector<TvgPoint> shown;
    // The procedure replaces the real popup and notes just the screen point. It captures a local
    // vector, so it has to be removed before the test ends.
    vgSetPopupModalProc([&](TvgPopup*, TvgPoint p) { shown.push_back(p); });
    int keys = 0;
    a->OnKeyDown = [&](TPersistent*, uint16_t&, char32_t&, TShiftState) { ++keys; };
    uint16_t key = 93;
    char32_t ch = 0;
    a->KeyDown(key, ch, 0);  // no popup assigned: nothing shown, and no key event either
    EXPECT_TRUE(shown.empty());
    a->SetPopup(reinterpret_cast<TvgPopup*>(a));  // any object stands in; the procedure only reports it
    a->KeyDown(key, ch, 0);
    a->MouseDown(mbRight, 0, 3, 4);
    key = 65;
    a->KeyDown(key, ch, 0);
    vgSetPopupModalProc(nullptr);
    // The popup pointer is really the object itself under another type, so it is cleared before
    // anything could use it as a popup. Both resets stand before the first ASSERT, which would
    // leave the test early on failure.
    a->SetPopup(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].X, 1040);  // (20 + 40 / 2) + the screen offset 1000
    EXPECT_EQ(shown[0].Y, 2035);
    // The press at 3, 4 is local to an object at 20, 30, so with the screen offsets 1000 and 2000
    // it becomes 1023, 2034.
    EXPECT_EQ(shown[1].X, 1023);
    EXPECT_EQ(shown[1].Y, 2034);
    // Only code 65 reaches OnKeyDown. Code 93 raises no key event, with or without a popup.
    EXPECT_EQ(keys, 1);
}

TEST(Input, CaptureWheelHoverAndDrag)
{
    Tree t;
    V* a = Child(t.root.get(), 0, 0, 40, 40);
    a->SetAutoCapture(true);
    a->MouseDown(mbLeft, ssLeft, 5, 5);
    EXPECT_EQ(t.scene.captured, a);
    a->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ(t.scene.captured, nullptr);

    bool handled = false;
    a->MouseWheel(0, 120, handled);  // no handler: nothing
    EXPECT_FALSE(handled);
    // MouseWheel is given no position, so the point its handler receives comes from the scene's
    // mouse position.
    t.scene.mouse = vgPoint(7, 8);
    TvgPoint at{};
    a->OnMouseWheel = [&](TPersistent*, TShiftState, int, TvgPoint p, bool& h) {
        at = p;
        h = true;
    };
    a->MouseWheel(0, 120, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(at.X, 7);

    a->MouseEnter();
    EXPECT_TRUE(a->IsMouseOver());
    a->MouseLeave();
    EXPECT_FALSE(a->IsMouseOver());

    TvgDragObject data;
    a->DragEnter(data, {1, 1});
    EXPECT_TRUE(a->IsDragOver());
    a->DragLeave();
    EXPECT_FALSE(a->IsDragOver());
    // A drop has to clear the drag-over state by itself, since no DragLeave comes after it.
    a->DragEnter(data, {1, 1});
    a->DragDrop(data, {1, 1});
    EXPECT_FALSE(a->IsDragOver());

    // The end of an automatic drag ends the press without a click.
    int clicks = 0, ends = 0;
    a->OnClick = [&](TPersistent*) { ++clicks; };
    a->OnDragEnd = [&](TPersistent*) { ++ends; };
    a->SetDragMode(vgDragAutomatic);
    a->MouseDown(mbLeft, ssLeft, 5, 5);
    a->DragEnd();
    // The release is well inside the object and would normally click; DragEnd has already ended
    // the press, so clicks stays at 0.
    a->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ends, 1);
}

// The object can take the focus, so the null focus comes from design time alone; the double click
// makes it the design root instead.
TEST(Input, DesignTimeDoubleClickEntersTheObject)
{
    Tree t;
    t.scene.designTime = true;
    V* a = Child(t.root.get(), 0, 0, 40, 40);
    a->SetCanFocused(true);
    a->MouseDown(mbLeft, ssDouble, 5, 5);
    EXPECT_EQ(t.scene.designRoot, a);
    EXPECT_EQ(t.scene.focused, nullptr);  // no focus taken at design time
}

class InputPaint : public SceneFixture {};

TEST_F(InputPaint, DragImageIsFittedInto512)
{
    // An image is scaled down so that its longer side is 512, and is not enlarged. 1024 by 256
    // halves to 512 by 128; 300 by 900 is scaled by 512 / 900, and its width of 170.67 rounds to
    // 171.
    struct {
        float w, h;
        int imageW, imageH;
    } cases[] = {{100, 50, 100, 50}, {1024, 256, 512, 128}, {300, 900, 171, 512}};
    for (auto k : cases) {
        StyledScene scene(nullptr, 8, 8);
        std::unique_ptr<TvgSwatch> o(new TvgSwatch(nullptr));
        o->SetBounds(0, 0, k.w, k.h);
        scene.SetRoot(o.get());
        o->BeginAutoDrag();
        EXPECT_EQ(scene.dragSource, o.get());
        EXPECT_EQ(scene.dragWidth, k.imageW) << k.w << "x" << k.h;
        EXPECT_EQ(scene.dragHeight, k.imageH) << k.w << "x" << k.h;
    }
}

TEST(Input, CaretIsMadeOnFirstUse)
{
    vgRegisterControlClasses();
    RegisterClass(TvgFloatAnimation::StaticClassInfo());  // the real one, whatever another test left
    // The untouched values show the defaults: a hidden caret at 0, 0, 3 wide and 20 high. Only
    // showing makes it visible; setting its position, size or colour creates it but leaves it
    // hidden.
    struct {
        const char* what;
        std::function<void(V&)> op;
        bool visible;
        float x, y, w, h;
    } cases[] = {
        {"show", [](V& o) { o.ShowCaretProc(); }, true, 0, 0, 3, 20},
        {"hide", [](V& o) { o.HideCaret(); }, false, 0, 0, 3, 20},
        {"position rounds half to even",
         [](V& o) {
             // 2.5 goes to 2 and 3.5 to 4, the even neighbour in both cases. Rounding halves up
             // would give 3 and 4.
             o.SetCaretPos({2.5f, 3.5f});
         },
         false, 2, 4, 3, 20},
        {"size",
         [](V& o) {
             o.SetCaretSize({1, 14});
         },
         false, 0, 0, 1, 14},
        {"colour", [](V& o) { o.SetCaretColor(0xFF00FF00); }, false, 0, 0, 3, 20},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Tree t;
        V* editor = Child(t.root.get(), 0, 0, 100, 30);
        k.op(*editor);
        // Caret() only reports the object and does not create it, which is why it can be null
        // after HideCaret.
        V* caret = editor->Caret();
        if (std::string(k.what) == "hide") {
            EXPECT_EQ(caret, nullptr);  // hiding makes none
            continue;
        }
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->Parent(), editor);
        // The editor both owns the caret and is its parent. The caret is part of how the editor
        // works and not of its content, so it is not stored with it and takes no mouse hits that
        // are meant for the editor.
        EXPECT_EQ(caret->Owner(), editor);
        EXPECT_FALSE(caret->Stored());
        EXPECT_FALSE(caret->HitTest());
        EXPECT_TRUE(caret->Locked());
        EXPECT_EQ(caret->Visible(), k.visible);
        EXPECT_EQ(caret->Position()->X(), k.x);
        EXPECT_EQ(caret->Position()->Y(), k.y);
        EXPECT_EQ(caret->Width(), k.w);
        EXPECT_EQ(caret->Height(), k.h);
        editor->SetCaretPos({1, 1});
        EXPECT_EQ(editor->Caret(), caret);  // one caret only
    }
    // A blue rectangle; with animated carets a looping fade that showing starts.
    {
        Tree t;
        t.scene.animatedCaret = true;
        V* editor = Child(t.root.get(), 0, 0, 100, 30);
        editor->SetCaretPos({0, 0});
        EXPECT_EQ(editor->Caret()->ClassName(), "TvgRectangle");
        EXPECT_EQ(GetPropValue(*editor->Caret(), "Fill.Color").ToString(), "#FF0000FF");
        editor->SetCaretColor(0xFF00FF00);
        EXPECT_EQ(GetPropValue(*editor->Caret(), "Fill.Color").ToString(), "#FF00FF00");
        // Setting the position has already made the fade along with the caret, but it stands still
        // until ShowCaretProc. The lookup goes by the binding name, and the cast gives null if the
        // object found is no animation.
        auto* fade = dynamic_cast<IvgAnimation*>(editor->Caret()->FindBinding("caret"));
        ASSERT_NE(fade, nullptr);
        EXPECT_FALSE(fade->GetRunning());
        editor->ShowCaretProc();
        EXPECT_TRUE(fade->GetRunning());
        EXPECT_TRUE(editor->Caret()->Visible());
        // The fade is still running here, so the animation thread is freed while the tree it works
        // on exists.
        vgFreeAniThread();
    }
    // Children deleted: the caret is made anew instead of used after its end.
    Tree t;
    V* editor = Child(t.root.get(), 0, 0, 100, 30);
    editor->ShowCaretProc();
    // This deletes the caret as well, being a child like the rest, so the editor has to forget its
    // pointer; Caret() must then be null, and the next show makes a new one.
    editor->DeleteChildren();
    EXPECT_EQ(editor->Caret(), nullptr);
    editor->ShowCaretProc();
    EXPECT_NE(editor->Caret(), nullptr);
}

}  // namespace
