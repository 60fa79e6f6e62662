// A person working a scene in a real window: a click, hover, the wheel, Esc on a modal form, a
// file drop from the desktop and a hint, all injected through the window layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Clock.h"
#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_animations.h"
#include "vg_backend.h"
#include "vg_form.h"
#include "vg_scene.h"
#include "vg_shapes.h"

namespace {

// An editor whose caret sits 7 units in and 3 down, 14 high.
class CaretBox : public TvgRectangle, public IvgCaretOwner {
public:
    // A click gives this box the focus, which the caret test waits for before it reads the
    // window's input rectangle.
    explicit CaretBox(TComponent* AOwner) : TvgRectangle(AOwner) { SetCanFocused(true); }
    // Left, top, right and bottom in the box's own units: 8 - 7 = 1 wide and 17 - 3 = 14 high.
    TvgRect CaretRect() override { return vgRect(7, 3, 8, 17); }
};

// Each test gets a fresh event loop and backend, builds its own form with MakeForm, and lets Shown
// wait until there is something to act on. The helpers leave the form as owner of the objects they
// create, so a test keeps the form alive while it uses the raw pointers.
class SceneInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual display has to be there before the event loop is asked for its window
        // system. A failed assertion in here skips the test body, but TearDown still runs.
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ws = TEventLoop::Instance().Windows();
        ASSERT_NE(ws, nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterShapeClasses();
    }
    void TearDown() override
    {
        // An assertion that fails in the hint test returns before that test's own reset, so the
        // default clock is put back here for whatever runs next.
        SetDefaultClock(nullptr);
        // Null when SetUp stopped at the display check.
        if (ws)
            ws->SetHintWindowClass({});
        // The test's local forms are gone by now; what they left in the queue is run while the
        // loop and the backend still exist.
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // A form at (left, top) showing a scene with a pale root that fills it.
    std::unique_ptr<TvgForm> MakeForm(int left, int top, int w, int h, TvgScene*& scene, TvgRectangle*& root)
    {
        auto form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(left, top, w, h);
        // With no border to allow for, the tests add object offsets straight into window
        // coordinates.
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgRectangle(form.get());
        root->SetName("Root");
        root->Fill().SetSolidColor(0xFFF4F6F8);
        root->Stroke().SetStyle(vgBrushNone);
        scene->AddObject(root);
        return form;
    }
    // The position is relative to the parent, while the owner is the parent's owner, here the
    // form. A box at (10, 10) inside one at (20, 20) thus starts at (30, 30) in the window.
    static TvgRectangle* Box(TvgVisualObject* parent, const std::string& name, float x, float y, float w, float h)
    {
        auto* r = new TvgRectangle(parent->Owner());
        r->SetName(name);
        r->SetBounds(x, y, w, h);
        r->Fill().SetSolidColor(0xFFFFFFFF);
        r->Stroke().SetSolidColor(0xFFC9D1DA);
        parent->AddObject(r);
        return r;
    }
    static void Shown(TvgForm& form, TvgScene& scene)
    {
        form.Show();
        // A visible window alone is not enough: the scene must also have drawn once, or a picture
        // or a click could come too early. The helper returns void because a fatal assertion needs
        // that.
        ASSERT_TRUE(gui::WaitFor([&] { return scene.PassCount() > 0 && form.Window() && form.Window()->Visible(); }));
        gui::Settle();
    }

    // Borrowed from the event loop, which TearDown shuts down; the fixture does not delete it.
    TWindowSystem* ws = nullptr;
};

TEST_F(SceneInput, AClickFiresTheClickHoverStartsTheTriggerAndTheWheelBubbles)
{
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    auto form = MakeForm(60, 60, 320, 220, scene, root);
    TvgRectangle* button = Box(root, "Button", 20, 20, 80, 30);
    TvgRectangle* hover = Box(root, "Hover", 120, 20, 80, 30);
    TvgRectangle* list = Box(root, "List", 20, 80, 180, 100);
    // Item has no wheel handler of its own, so the wheel has to travel up to List.
    Box(list, "Item", 0, 0, 180, 24);
    int clicks = 0;
    button->OnClick = [&](TPersistent*) { ++clicks; };
    auto* glow = new TvgFloatAnimation(form.get());
    glow->PropertyName = "Opacity";
    glow->StartValue = 1;
    glow->StopValue = 0.5f;
    glow->SetDuration(0.1f);
    glow->SetTrigger("IsMouseOver=true");
    // The animation works on the object it is added to: both the trigger's IsMouseOver and the
    // animated Opacity are those of Hover.
    hover->AddObject(glow);
    std::vector<int> wheel;
    list->OnMouseWheel = [&](TPersistent*, TShiftState, int d, TvgPoint, bool& handled) {
        wheel.push_back(d);
        handled = true;
    };
    // The root records 0, so a wheel that went on past List would leave {-120, 0} and fail the
    // comparison below.
    root->OnMouseWheel = [&](TPersistent*, TShiftState, int, TvgPoint, bool&) { wheel.push_back(0); };
    Shown(*form, *scene);

    ASSERT_TRUE(gui::ClickObject(*scene, "Button"));
    EXPECT_TRUE(gui::WaitFor([&] { return clicks == 1; }));

    ASSERT_TRUE(gui::MoveTo(*scene, "Hover"));
    // 0.75 is halfway from 1 to 0.5, so this passes once the fade is well under way and does not
    // depend on catching its exact end.
    EXPECT_TRUE(gui::WaitFor([&] { return hover->IsMouseOver() && hover->Opacity() < 0.75f; }));
    EXPECT_EQ(scene->Hovered(), hover);

    ASSERT_TRUE(gui::MoveTo(*scene, "Item"));
    // The wheel is injected without a point, so the pointer has to have arrived over Item first.
    ASSERT_TRUE(gui::WaitFor([&] { return scene->Hovered() && scene->Hovered()->Name() == "Item"; }));
    // One notch down goes in as -1 and reaches the handler as -120.
    ws->InjectWheel(*form->Window(), -1);
    EXPECT_TRUE(gui::WaitFor([&] { return !wheel.empty(); }));
    EXPECT_EQ(wheel, (std::vector<int>{-120}));  // the item does not handle it, the list does
    gui::SaveWindowPng(*scene, gui::ArtefactDir() / "scene-input-hover.png");
}

TEST_F(SceneInput, EscEndsAModalFormWithCancelUnlessAControlTakesIt)
{
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    auto dialog = MakeForm(80, 80, 240, 120, scene, root);
    // Inject Esc once the modal form shows.
    std::function<void()> pressEsc = [&] {
        if (!dialog->Modal() || !dialog->Window() || !dialog->Window()->Visible()) {
            // Not ready yet, so it queues itself again and looks on a later turn of the loop.
            // Calling itself by name is why it is a std::function and not a plain auto lambda.
            TEventLoop::Instance().Post(pressEsc);
            return;
        }
        ws->InjectKey(*dialog->Window(), vk::Escape, true);
        ws->InjectKey(*dialog->Window(), vk::Escape, false);
    };
    // Queued before ShowModal, which does not return until the form ends; the modal loop is what
    // runs it. The captured locals outlive the call because this function is still waiting in it.
    TEventLoop::Instance().Post(pressEsc);
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(SceneInput, AnEditorGetsCtrlLettersAndTheInputMethodItsCaret)
{
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    auto form = MakeForm(60, 60, 320, 200, scene, root);
    auto* edit = new CaretBox(form.get());
    edit->SetName("Edit");
    edit->SetBounds(40, 30, 120, 24);
    root->AddObject(edit);
    std::vector<std::string> keys;
    // Key and character come by reference, and the handler only reads them, so it records the
    // event without changing it.
    edit->OnKeyDown = [&](TPersistent*, uint16_t& k, char32_t& c, TShiftState) {
        keys.push_back("down " + std::to_string(k) + " " + std::to_string(int(c)));
    };
    edit->OnKeyUp = [&](TPersistent*, uint16_t& k, char32_t& c, TShiftState) {
        keys.push_back("up " + std::to_string(k) + " " + std::to_string(int(c)));
    };
    Shown(*form, *scene);
    ASSERT_TRUE(gui::ClickObject(*scene, "Edit"));
    ASSERT_TRUE(gui::WaitFor([&] { return scene->Focused() == edit; }));
    // The box's place plus its caret: 40 + 7, 30 + 3, 40 + 8 and 30 + 17.
    EXPECT_EQ(form->Window()->TextInputRect(), (TWinRect{47, 33, 48, 47}));
    gui::PressKey(*form->Window(), 'C', ssCtrl);
    ASSERT_TRUE(gui::WaitFor([&] { return keys.size() >= 4; }));
    // The press and the release each arrive twice: once as the key, 67 with no character, and once
    // as the character 'c', 99 with key 0. The character events are nested inside the key's own
    // down and up.
    EXPECT_EQ(keys, (std::vector<std::string>{"down 67 0", "down 0 99", "up 0 99", "up 67 0"}));
}

TEST_F(SceneInput, AFileDroppedThroughTheLayerReachesTheObjectUnderThePoint)
{
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    auto form = MakeForm(60, 60, 320, 200, scene, root);
    TvgRectangle* target = Box(root, "Target", 160, 40, 120, 100);
    std::vector<TvgDragObject> drops;
    // Target must accept while the drag is over it to be given the drop; the root has no such
    // handler.
    target->OnDragOver = [](TPersistent*, const TvgDragObject&, TvgPoint, bool& accept) { accept = true; };
    // Stores a copy, since the checks run after the handler has returned.
    target->OnDragDrop = [&](TPersistent*, const TvgDragObject& d, TvgPoint) { drops.push_back(d); };
    Shown(*form, *scene);
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *target, x, y));
    // 5 + 280 + 4 = 289 characters, to show that a long path arrives whole beside a short one.
    const std::string longName = "/tmp/" + std::string(280, 'f') + ".csv";
    ws->InjectDrop(*form->Window(), {"/tmp/project.xml", longName}, "", x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return !drops.empty(); }));
    EXPECT_EQ(drops[0].Files, (std::vector<std::string>{"/tmp/project.xml", longName}));
    // With several files dropped, Data holds the first path and Files the full list.
    EXPECT_EQ(drops[0].Data.ToString(), "/tmp/project.xml");

    // Text without files this time, at a point outside Target, which spans 160 to 280 across and
    // 40 to 140 down.
    ws->InjectDrop(*form->Window(), {}, "Module 12", 10, 10);  // the root does not accept
    gui::RunFor(100);                                          // a drop taken would have come by now
    EXPECT_EQ(drops.size(), 1u);
}

TEST_F(SceneInput, AHintAppearsAfterItsPauseBelowItsObjectAndHidesAgain)
{
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    auto form = MakeForm(60, 60, 320, 200, scene, root);
    TvgRectangle* led = Box(root, "Led", 40, 40, 60, 30);
    led->SetHint("Module 12: diagnostic LED");
    led->SetShowHint(true);
    // The real pointer off the form: a test before may have left it where this form now lies, and its
    // motion would move the hint's place away from the object.
    gui::Run("xdotool mousemove 0 0");
    Shown(*form, *scene);
    gui::Settle();
    vgInstallHintWindow(*ws);
    ws->HintPause = 150;
    ws->HintHidePause = 60000;

    // From here time moves only when the test says so.
    FakeClock clock(DefaultClock().MonotonicMs());
    // The fake clock starts at the real clock's present reading, so times taken before the switch
    // do not lie in its future.
    SetDefaultClock(&clock);
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *led, x, y));
    ws->InjectMouseMove(*form->Window(), x, y);
    // The move has to be handled before the clock advances, so that the pause is counted from this
    // instant.
    TEventLoop::Instance().ProcessPending();
    ASSERT_EQ(scene->Hovered(), led);
    // One millisecond short of the 150 pause; the single step after it checks the exact boundary.
    clock.Advance(149);
    TEventLoop::Instance().ProcessPending();
    EXPECT_FALSE(ws->HintShowing());
    clock.Advance(1);
    TEventLoop::Instance().ProcessPending();
    ASSERT_TRUE(ws->HintShowing());
    THintWindow* hint = ws->HintWindow();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->Showing());
    EXPECT_EQ(hint->Text(), "Module 12: diagnostic LED");
    // Below the object, starting at the pointer.
    const TWinRect hb = hint->Window()->ScreenBounds();
    // ClientToScreen overwrites its arguments, so the client point is copied first.
    int sx = x, sy = y;
    form->Window()->ClientToScreen(sx, sy);
    int objBottom = 0, objLeft = 0;
    form->Window()->ClientToScreen(objLeft, objBottom);
    EXPECT_EQ(hb.Left, sx);
    // objBottom holds the screen y of the window's top edge, not yet the object's. Led ends at 40
    // + 30 = 70 below that, and the hint leaves a gap of 2: for a form at 60 the hint's top is
    // 132.
    EXPECT_EQ(hb.Top, objBottom + 70 + 2);
    EXPECT_GT(hb.Width(), 100);

    // Finishes any painting still due in the hint window before its picture is taken.
    hint->Window()->Update();
    const gui::TPicture mine = gui::Composed(*hint->Window());
    gui::SavePng(mine, gui::ArtefactDir() / "scene-hint.png");
    const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / "scene-hint.png";
    // Set to 1, the variable rewrites the reference from this run, and the comparison below then
    // reads back that same picture. Look at the new file before keeping it.
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
        ASSERT_TRUE(gui::SavePng(mine, reference));
    }
    gui::TPicture expected;
    ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
    ASSERT_EQ(mine.Width, expected.Width);
    ASSERT_EQ(mine.Height, expected.Height);
    const std::string diff = gui::Compare(mine, expected, 8, mine.Cells.size() / 100);
    EXPECT_TRUE(diff.empty()) << diff;

    // Shown long enough, it goes by itself.
    clock.Advance(59999);
    TEventLoop::Instance().ProcessPending();
    EXPECT_TRUE(ws->HintShowing());
    clock.Advance(1);
    TEventLoop::Instance().ProcessPending();
    EXPECT_FALSE(ws->HintShowing());
    EXPECT_FALSE(hint->Showing());
    // The clock is a local declared after the form and is destroyed before it, so the default must
    // let go of it here.
    SetDefaultClock(nullptr);
}

}  // namespace

// A grandchild moved out past its parent's edge: the window's next (partial) repaint draws it at its
// new place and clears its old one, as a repaint of the whole window does.
TEST_F(SceneInput, AGrandchildMovedPastItsParentIsRepaintedWhereItNowIs)
{
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
    auto form = MakeForm(60, 60, 320, 200, scene, root);
    TvgRectangle* parent = Box(root, "Parent", 20, 20, 80, 60);
    TvgRectangle* child = Box(parent, "Child", 10, 10, 60, 40);
    TvgRectangle* grand = Box(child, "Grand", 10, 10, 20, 20);
    grand->Fill().SetSolidColor(0xFFD02020);
    grand->Stroke().SetStyle(vgBrushNone);
    Shown(*form, *scene);
    // Grand starts at 20 + 10 + 10 = 40 both ways and is 20 wide, so (45, 45) lies inside it. The
    // colour is checked first, or the later test that it is gone would prove nothing.
    const uint32_t red = gui::Composed(*form->Window()).At(45, 45);
    ASSERT_LT(gui::ChannelDistance(red, 0xFFD02020), 16);
    // Read before the move, so that the wait cannot be satisfied by a pass already done.
    const auto passes = scene->PassCount();
    grand->Position()->SetX(180);  // window x 20 + 10 + 180 = 210: past the parent and the child
    // A new pass must have run and no rectangle may still be waiting, otherwise the picture could
    // show the move half drawn.
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > passes && scene->UpdateRects().empty(); }));
    gui::Settle();
    const gui::TPicture partial = gui::Composed(*form->Window());
    // Grand now spans x 210 to 230, while Parent ends at 100.
    EXPECT_LT(gui::ChannelDistance(partial.At(215, 45), 0xFFD02020), 16) << "drawn at its new place";
    EXPECT_GT(gui::ChannelDistance(partial.At(45, 45), 0xFFD02020), 64) << "gone from its old place";
    root->Repaint();  // the whole scene drawn again from its objects
    gui::Settle();
    const gui::TPicture full = gui::Composed(*form->Window());
    // The two points above check known places; comparing whole pictures, with 0 as the last
    // argument, also finds remains elsewhere.
    EXPECT_TRUE(gui::Compare(partial, full, 8, 0).empty()) << gui::Compare(partial, full, 8, 0);
}
