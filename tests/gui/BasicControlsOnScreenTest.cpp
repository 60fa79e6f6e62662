// Basic controls in a real scene window, driven through the window layer: a click toggles a check
// box and fires its trigger, tab items switch pages.
#include <gtest/gtest.h>

#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_boxes.h"
#include "vg_form.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

namespace {

// Each test gets a fresh event loop and backend and a borderless 360 by 240 form holding a scene
// with one background. A test adds its controls with Add, calls ShowAndSettle once they are set
// up, then injects input. Input takes effect as the loop turns, so results are awaited with
// WaitFor or Settle before they are checked.
class BasicControlsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display has to be there before the event loop is asked for its window system. A
        // failed assertion here skips the test body, but TearDown still runs, with form still
        // null.
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControlClasses();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(60, 60, 360, 240);
        // Without a border the client area is the whole 360 by 240, which the size grip test
        // counts on in its coordinates and final size.
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgBackground(form.get());
        scene->AddObject(root);
    }
    void TearDown() override
    {
        // The form goes first, while the loop and backend it was built on still run. Whatever its
        // destruction queues is then processed before the loop is shut down.
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    template <class T>
    T* Add(const char* Name, float X, float Y, float W, float H, TvgObject* Parent = nullptr)
    {
        // The form is the owner and Parent, or root when none is given, the visual parent. The
        // name matters: ClickObject finds its target by it.
        auto* c = new T(form.get());
        c->SetName(Name);
        c->SetBounds(X, Y, W, H);
        (Parent ? Parent : root)->AddObject(c);
        return c;
    }
    void ShowAndSettle()
    {
        form->Show();
        // Ready means painted at least once with no area waiting for repaint. A failed assertion
        // leaves only this helper, so the calling test carries on.
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
        gui::Settle();
    }
    // Reset in TearDown and not left to the fixture's destructor, which would run after the loop
    // and backend have stopped.
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
};

TEST_F(BasicControlsOnScreen, AClickTogglesACheckBoxAndFiresItsTrigger)
{
    auto* box = Add<TvgCheckBox>("Logging", 20, 20, 160, 19);
    box->SetText("Logging");
    int changes = 0;
    box->OnChange = [&](TPersistent*) { ++changes; };
    ShowAndSettle();
    // The mark is part of the box's style, so it is looked up by resource name. It starts at
    // opacity 0, which makes the later wait for 1 proof that the animation ran.
    auto* mark = dynamic_cast<TvgVisualObject*>(box->FindResource("checkmark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Opacity(), 0);
    ASSERT_TRUE(gui::ClickObject(*scene, "Logging"));
    ASSERT_TRUE(gui::WaitFor([&] { return changes == 1; }));
    EXPECT_TRUE(box->IsChecked());
    // The trigger "IsChecked" runs the style's animation: the check mark comes in.
    ASSERT_TRUE(gui::WaitFor([&] { return mark->Opacity() == 1; }));
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "basic-check-box-checked.png");
    ASSERT_TRUE(gui::ClickObject(*scene, "Logging"));
    ASSERT_TRUE(gui::WaitFor([&] { return changes == 2; }));
    EXPECT_FALSE(box->IsChecked());
    ASSERT_TRUE(gui::WaitFor([&] { return mark->Opacity() == 0; }));
}

// The arrows move through a radio group: the next or previous member shown and enabled takes the
// focus and the check, round the ends; members of another group are left alone.
TEST_F(BasicControlsOnScreen, TheArrowsMoveThroughARadioGroup)
{
    TvgRadioButton* r[4];
    const char* names[] = {"One", "Two", "Off", "Three"};
    for (int i = 0; i < 4; ++i) {
        r[i] = Add<TvgRadioButton>(names[i], 20, 20 + 25 * i, 120, 19);
        // Index 2, "Off", sits between members of "group" but belongs to "other", so the arrows
        // have to pass over it.
        r[i]->SetGroupName(i == 2 ? "other" : "group");
    }
    r[2]->SetIsChecked(true);
    auto* hidden = Add<TvgRadioButton>("Hidden", 200, 20, 120, 19);
    hidden->SetGroupName("group");
    // Same group as the others but not visible, so it must never receive the check.
    hidden->SetVisible(false);
    ShowAndSettle();
    struct TCase {
        int From;
        uint16_t Key;
        int To;
    };
    // The members in reach are 0, 1 and 3. Right from 1 skips 2 and lands on 3, Down from 3 wraps
    // to 0, Up from 0 wraps back to 3, and Left from 3 skips 2 to reach 1.
    for (const TCase& c : {TCase{0, vk::Down, 1}, TCase{1, vk::Right, 3}, TCase{3, vk::Down, 0}, TCase{0, vk::Up, 3},
                           TCase{3, vk::Left, 1}}) {
        // Each case sets its own start, so a failed one does not upset the next.
        r[c.From]->SetIsChecked(true);
        r[c.From]->SetFocus();
        gui::PressKey(*form->Window(), c.Key);
        gui::Settle();
        EXPECT_TRUE(r[c.To]->IsChecked()) << names[c.From] << " key " << c.Key;
        EXPECT_TRUE(r[c.To]->IsFocused()) << names[c.From] << " key " << c.Key;
        EXPECT_FALSE(r[c.From]->IsChecked()) << names[c.From] << " key " << c.Key;
    }
    EXPECT_TRUE(r[2]->IsChecked()) << "the other group";
    EXPECT_FALSE(hidden->IsChecked());
}

TEST_F(BasicControlsOnScreen, TabItemsSwitchPages)
{
    auto* tabs = Add<TvgTabControl>("Tabs", 10, 10, 340, 200);
    TvgTabItem* items[3];
    TvgVisualObject* pages[3];
    const char* names[3] = {"TabGeneral", "TabInputs", "TabOutputs"};
    for (int i = 0; i < 3; ++i) {
        pages[i] = new TvgVisualObject(form.get());
        tabs->AddObject(pages[i]);
        items[i] = new TvgTabItem(form.get());
        items[i]->SetName(names[i]);
        // Skips the three letters "Tab", so "TabGeneral" is captioned "General".
        items[i]->SetText(names[i] + 3);
        items[i]->SetLayout(pages[i]);
        tabs->AddObject(items[i]);
    }
    // Selected before OnChange is attached, so the count at the end covers the clicks alone.
    tabs->SetItemIndex(0);
    int changes = 0;
    tabs->OnChange = [&](TPersistent*) { ++changes; };
    ShowAndSettle();
    // Page 0 is current at the start, so this order makes each click a real change: three clicks,
    // three changes.
    for (int i : {2, 1, 0}) {
        ASSERT_TRUE(gui::ClickObject(*scene, names[i]));
        ASSERT_TRUE(gui::WaitFor([&] { return tabs->ItemIndex() == i; })) << names[i];
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(gui::IsShown(*pages[j]), i == j) << names[i] << " page " << j;
        EXPECT_EQ(tabs->ActiveTabItem(), items[i]);
    }
    EXPECT_EQ(changes, 3);
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "basic-tabs-switched.png");
}

// The status bar's size grip is a grip: dragging it resizes the form, as the window frame's does.
TEST_F(BasicControlsOnScreen, TheStatusBarsSizeGripResizesTheForm)
{
    // Only what the bar's style makes: the whole palette would change later tests' inspectors.
    for (const TClassInfo* c :
         {&TvgStatusBar::StaticClassInfo(), &TvgSizeGrip::StaticClassInfo(), &TvgHudSizeGrip::StaticClassInfo()})
        RegisterClass(*c);
    vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    auto* bar = Add<TvgStatusBar>("Status", 0, 0, 360, 22);
    bar->SetAlign(vaBottom);
    ShowAndSettle();
    TvgSizeGrip* grip = nullptr;
    std::vector<TvgObject*> all;
    // The grip is made by the bar's style and has no name known here, so it is searched for by
    // type among all objects below the bar.
    bar->AddObjectsToList(all);
    for (TvgObject* o : all)
        if (auto* g = dynamic_cast<TvgSizeGrip*>(o); g && g->Visible())
            grip = g;
    ASSERT_NE(grip, nullptr) << "the status bar's grip is a size grip";
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *grip, x, y));
    // The bar is 22 high at the bottom of a 240 high form, so it begins at 218. The grip's centre
    // must lie below that and within the rightmost 30 pixels.
    EXPECT_GT(x, 330);
    EXPECT_GT(y, 218);
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectMouseMove(*form->Window(), x, y);
    ws.InjectMouseButton(*form->Window(), mbLeft, true, x, y);
    // Multiplying before dividing makes the last step land exactly on the target: y moves by 7,
    // 15, 22 and then 30.
    for (int step = 1; step <= 4; ++step)
        ws.InjectMouseMove(*form->Window(), x + 40 * step / 4, y + 30 * step / 4);
    ws.InjectMouseButton(*form->Window(), mbLeft, false, x + 40, y + 30);
    // 360 + 40 and 240 + 30: the form grows by just the distance dragged.
    EXPECT_TRUE(gui::WaitFor([&] { return form->ClientWidth() == 400 && form->ClientHeight() == 270; }))
        << form->ClientWidth() << " x " << form->ClientHeight();
    EXPECT_TRUE(gui::WaitFor([&] { return int(bar->Width()) == 400; })) << "the bar follows";
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "status-bar-resized.png");
}

}  // namespace
