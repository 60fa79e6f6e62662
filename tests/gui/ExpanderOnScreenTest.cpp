// The expander in a real scene window, driven through the window layer: a click on its caption
// folds it to the caption's height and hides its content, a second click unfolds it.
#include <gtest/gtest.h>

#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_expander.h"
#include "vg_form.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_text_controls.h"

namespace {

class ExpanderOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
        // Read anew with every control class known: an earlier test of this process may have read
        // the default style before the expander's classes were registered.
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(60, 60, 260, 200);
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
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
};

TEST_F(ExpanderOnScreen, CaptionClickFoldsAndUnfolds)
{
    auto* expander = new TvgExpander(form.get());
    expander->SetName("Groups");
    expander->SetBounds(20, 20, 200, 140);
    expander->SetText("Light groups");
    root->AddObject(expander);
    auto* label = new TvgLabel(form.get());
    label->SetName("Inside");
    label->SetBounds(10, 10, 160, 18);
    label->SetText("Kitchen, hall, porch");
    expander->AddObject(label);

    form->Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    gui::Settle();
    ASSERT_NE(expander->ButtonPart(), nullptr);
    expander->ButtonPart()->SetName("GroupsCaption");
    EXPECT_TRUE(gui::IsShown(*label));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "expander-unfolded.png");

    ASSERT_TRUE(gui::ClickObject(*scene, "GroupsCaption"));
    ASSERT_TRUE(gui::WaitFor([&] { return !expander->IsExpanded(); }));
    EXPECT_EQ(expander->Height(), 25);
    EXPECT_FALSE(gui::IsShown(*label));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "expander-folded.png");

    ASSERT_TRUE(gui::ClickObject(*scene, "GroupsCaption"));
    ASSERT_TRUE(gui::WaitFor([&] { return expander->IsExpanded(); }));
    EXPECT_EQ(expander->Height(), 140);
    EXPECT_TRUE(gui::IsShown(*label));
}

}  // namespace
