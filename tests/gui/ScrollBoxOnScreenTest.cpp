// A scroll box in a real window, driven with the real pointer: its bar's thumb dragged scrolls the
// box's content.
#include <gtest/gtest.h>

#include <string>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_control.h"
#include "vg_form.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_scrollclasses.h"
#include "vg_shapes.h"

namespace {

// Drags the thumb of a scroll box's vertical bar with xdotool and checks that the bar's value and
// the content's position follow. The fixture brings up the display, backend and control classes
// before a form exists and takes them down afterwards. The test then lays out content taller than
// its box, waits until the scene is painted, and only then reads the thumb's position, since the
// drag is aimed in window pixels.
class ScrollBoxOnScreen : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the test can use the window
    // system without checking it again.
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterScrollControlClasses();
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });  // read anew, with the family known
    }
    void TearDown() override
    {
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
};

TEST_F(ScrollBoxOnScreen, AScrollBarDraggedWithTheRealPointerScrollsItsBox)
{
    TvgForm form(nullptr);
    form.SetBounds(60, 60, 240, 180);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* root = new TvgBackground(&form);
    scene->AddObject(root);
    auto* box = new TvgFramedScrollBox(&form);
    box->SetName("Box");
    box->SetBounds(10, 10, 200, 150);
    root->AddObject(box);
    auto* tall = new TvgRectangle(&form);
    // Four times the box's height of 150, so the vertical bar is needed and its thumb has room to
    // travel.
    tall->SetBounds(0, 0, 150, 600);
    tall->Fill().SetSolidColor(0xFFDCE6F2);
    box->AddObject(tall);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    box->Realign();
    TvgScrollBar* bar = box->VScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Visible());
    // The cast gives null both for a missing resource and for one of another type; the next line
    // catches either.
    auto* track = dynamic_cast<TvgCustomTrack*>(bar->FindResource("vtrack"));
    ASSERT_NE(track, nullptr);
    gui::Settle();
    TvgThumb* thumb = track->GetThumb();
    ASSERT_NE(thumb, nullptr);
    // Taken before the drag, as the base the scrolled position is measured from.
    const float top = tall->AbsoluteRect().Top;

    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *thumb, x, y));
    const std::string id = std::to_string(form.Window()->NativeId());
    // Down on the thumb, 40 pixels down in two steps, up.
    const std::string drag = "xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " +
                             std::to_string(y) + " mousedown 1 mousemove --sync --window " + id + " " +
                             std::to_string(x) + " " + std::to_string(y + 20) + " mousemove --sync --window " + id +
                             " " + std::to_string(x) + " " + std::to_string(y + 40) + " mouseup 1";
    ASSERT_EQ(gui::Run(drag), 0) << drag;
    // The value is already above 0 after the first 20 pixels, so the wait also needs the thumb
    // released; otherwise a half-way value could be compared.
    ASSERT_TRUE(gui::WaitFor([&] { return bar->Value() > 0 && !thumb->Pressed(); }));
    // 40 of the track's pixels are 40 / track length of the content's 600.
    const float expected = 40.f / track->Height() * bar->Max();
    // For example, a track 120 pixels long with a Max of 600 gives 40 / 120 * 600 = 200.
    EXPECT_NEAR(bar->Value(), expected, 2.f);
    // The content moves up by exactly the bar's value: a value of 200 puts its top 200 above where
    // it started.
    EXPECT_NEAR(tall->AbsoluteRect().Top, top - bar->Value(), 0.5f);
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "scroll-box-dragged.png");
}

}  // namespace
