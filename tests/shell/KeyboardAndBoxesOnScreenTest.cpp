// What a user's hands meet in the main window, driven from outside through the X server as xdotool
// does: the keyboard stays with the page after a drop-down list or a message box closes, and a
// question keeps standing over the page (and keeps the keys) when the user clicks beside it. Both
// suites run once without a window manager and once under one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Clock.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "SceneDriver.h"
#include "SettingsForm.h"
#include "ShellFixture.h"
#include "VirtualDisplay.h"
#include "vg_combos.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"

namespace {

std::string Suffix() { return WindowManagerName().empty() ? "" : "-" + WindowManagerName(); }

// Where an object's centre is on the screen.
bool ScreenCentre(TvgCustomScene& scene, TvgVisualObject& o, int& x, int& y)
{
    TvgForm* form = TvgForm::FormOf(&scene);
    if (!form || !form->Window() || !gui::CentreOf(scene, o, x, y))
        return false;
    form->Window()->ClientToScreen(x, y);
    return true;
}

void XClick(int x, int y)
{
    ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
}

void XKey(const std::string& key) { ASSERT_EQ(gui::Run("xdotool key " + key), 0); }

// Cells of the focus ring's accent in the band just outside the object's rect, in the main
// window's composed picture: the ring is what shows where the keyboard is.
int RingCells(const gui::TPicture& main, TvgCustomScene& scene, TvgVisualObject& o)
{
    TvgForm* form = TvgForm::FormOf(&scene);
    const TvgRect r = o.AbsoluteRect();
    int ox = 0, oy = 0;
    form->Window()->ClientToScreen(ox, oy);
    const TWinRect m = MainForm->Window()->ScreenBounds();
    const int left = int(r.Left) + ox - m.Left, top = int(r.Top) + oy - m.Top;
    const int right = int(r.Right) + ox - m.Left, bottom = int(r.Bottom) + oy - m.Top;
    int n = 0;
    for (int y = top - 4; y < bottom + 4; ++y)
        for (int x = left - 4; x < right + 4; ++x) {
            if (x < 0 || y < 0 || x >= main.Width || y >= main.Height || (x >= left && x < right && y >= top && y < bottom))
                continue;
            const uint32_t c = main.At(x, y);
            const int red = (c >> 16) & 0xFF, blue = c & 0xFF;
            if (blue > 150 && blue - red > 60)
                ++n;
        }
    return n;
}

class KeyboardAfterPopups : public ShellFixture {
protected:
    void OpenSettings()
    {
        Start({"-nosplash", "-noswupdate", "-noexupdate"});
        WaitForMenu();
        MainForm->ShowSettings();
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == SettingsForm && SettingsForm->Scene->PassCount() > 0; }));
        ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    }
    // The page's picture once its animations (the ring fading in and out) are at rest.
    static gui::TPicture Settled()
    {
        gui::WaitFor([] { return false; }, 200);
        gui::WaitFor([] { return gui::AnimationsAtRest() && MainForm->CurrentScene->UpdateRects().empty(); });
        return gui::Composed(*MainForm->Window());
    }
};

TEST_F(KeyboardAfterPopups, TabMovesTheRingAfterADropDownChoiceAndAfterAMessageClosedWithEnter)
{
    OpenSettings();
    TvgCustomScene& scene = *SettingsForm->Scene;
    TvgStringComboBox* language = SettingsForm->LanguageComboBox;
    ASSERT_GE(language->Items().Count(), 2);

    // Language -> a row of its list, by the mouse.
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenCentre(scene, *language, x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] { return !OpenPopups().empty() && OpenPopups().back()->PopupForm() &&
                                          OpenPopups().back()->PopupForm()->Window() &&
                                          OpenPopups().back()->PopupForm()->Window()->Visible(); }));
    gui::WaitFor([] { return false; }, 300);
    const TWinRect list = OpenPopups().back()->PopupForm()->Window()->ScreenBounds();
    const int before = language->ItemIndex();
    XClick(list.Left + list.Width() / 2, list.Top + (before == 0 ? 32 : 10));
    ASSERT_TRUE(gui::WaitFor([] { return OpenPopups().empty(); }));
    EXPECT_NE(language->ItemIndex(), before);
    gui::TPicture picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / ("keyboard-after-dropdown" + Suffix() + ".png"));
    EXPECT_EQ(scene.GetFocused(), language);
    EXPECT_GT(RingCells(picture, scene, *language), 20) << "the ring shows on the language box";

    // Tab moves the ring on to the next control.
    XKey("Tab");
    ASSERT_TRUE(gui::WaitFor([&] { return scene.GetFocused() != language; }, 3000)) << "Tab reached no control";
    auto* next = scene.GetFocused();
    ASSERT_NE(next, nullptr);
    picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / ("keyboard-after-dropdown-tab" + Suffix() + ".png"));
    EXPECT_LT(RingCells(picture, scene, *language), 5);
    EXPECT_GT(RingCells(picture, scene, *next), 20) << "the ring moved to " << next->Name();

    // A message box closed with Enter gives the keyboard back to the page too.
    OnDialog([](TvgMessagePopup*) { XKey("Return"); });
    EXPECT_EQ(MainForm->MessageDialog(2, mbOK, "Saved."), mrOk);
    TvgVisualObject* had = scene.GetFocused();
    XKey("shift+Tab");
    ASSERT_TRUE(gui::WaitFor([&] { return scene.GetFocused() != had; }, 3000)) << "Shift+Tab reached no control";
    picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / ("keyboard-after-message" + Suffix() + ".png"));
    EXPECT_GT(RingCells(picture, scene, *scene.GetFocused()), 20);
}

class BoxOverItsOwner : public ShellFixture {};

// A question is open over the page; the user clicks the page beside it: the question still stands
// on top (the screen shows it) and Enter still answers it.
TEST_F(BoxOverItsOwner, AClickBesideAQuestionLeavesItOnTopWithTheKeyboard)
{
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    bool onTop = false, stillOnTop = false;
    TvgMessagePopup* asked = nullptr;
    OnDialog([&](TvgMessagePopup* popup) {
        asked = popup;
        TWindow* w = PopupWindow(popup);
        ASSERT_NE(w, nullptr);
        const TWinRect box = w->ScreenBounds(), main = MainForm->Window()->ScreenBounds();
        std::string why;
        // The screen shows the box where it stands (its ring may still be fading in: drawn anew).
        auto shown = [&] {
            for (int tries = 0; tries < 10; ++tries) {
                gui::WaitFor([] { return false; }, 200);
                const gui::TPicture drawn = gui::Composed(*w);
                gui::TPicture screen;
                if (!gui::ScreenRegion(box.Left, box.Top, box.Width(), box.Height(), screen)) {
                    why = "no screenshot";
                    continue;
                }
                why = gui::Compare(screen, drawn, gui::kPictureTolerance, size_t(drawn.Cells.size() / 20));
                if (why.empty())
                    return true;
            }
            return false;
        };
        onTop = shown();
        EXPECT_TRUE(onTop) << why;
        // Beside the box, low on the page.
        XClick(main.Left + 40, main.Bottom - 40);
        gui::WaitFor([] { return false; }, 300);
        stillOnTop = shown();
        EXPECT_TRUE(stillOnTop) << why;
        gui::TPicture screen;
        if (gui::ScreenRegion(main.Left, main.Top, main.Width(), main.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / ("box-after-click-beside" + Suffix() + ".png"));
        XKey("Return");
        // Answered by the key, or by the test so that it does not hang when the key went elsewhere.
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 3000, [popup] {
            if (MainForm->MessagePopup() == popup)
                if (IvgMessagePopupHost* h = vgMessagePopupHost()) h->Close(*popup);
        });
    });
    const int answer = MainForm->MessageDialog(3, mbYes | mbNo, "Continue?");
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(onTop) << "the question was not on the screen";
    EXPECT_TRUE(stillOnTop) << "a click beside the question hid it";
    EXPECT_EQ(answer, mrYes) << "Enter did not reach the question";
    // The page has its input back.
    auto* root = dynamic_cast<TvgVisualObject*>(MainForm->CurrentScene->Root());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Enabled());
}

}  // namespace
