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
#include "vg_scene.h"
#include "vg_tabs.h"

namespace {

class BasicControlsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControlClasses();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(60, 60, 360, 240);
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgBackground(form.get());
        scene->AddObject(root);
    }
    void TearDown() override
    {
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    template <class T>
    T* Add(const char* Name, float X, float Y, float W, float H, TvgObject* Parent = nullptr)
    {
        auto* c = new T(form.get());
        c->SetName(Name);
        c->SetBounds(X, Y, W, H);
        (Parent ? Parent : root)->AddObject(c);
        return c;
    }
    void ShowAndSettle()
    {
        form->Show();
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
        gui::Settle();
    }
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
        items[i]->SetText(names[i] + 3);
        items[i]->SetLayout(pages[i]);
        tabs->AddObject(items[i]);
    }
    tabs->SetItemIndex(0);
    int changes = 0;
    tabs->OnChange = [&](TPersistent*) { ++changes; };
    ShowAndSettle();
    for (int i : {2, 1, 0}) {
        ASSERT_TRUE(gui::ClickObject(*scene, names[i]));
        ASSERT_TRUE(gui::WaitFor([&] { return tabs->ItemIndex() == i; })) << names[i];
        for (int j = 0; j < 3; ++j) EXPECT_EQ(gui::IsShown(*pages[j]), i == j) << names[i] << " page " << j;
        EXPECT_EQ(tabs->ActiveTabItem(), items[i]);
    }
    EXPECT_EQ(changes, 3);
    gui::WaitFor([] { return false; }, 300);  // the selection animations end
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "basic-tabs-switched.png");
}

}  // namespace
