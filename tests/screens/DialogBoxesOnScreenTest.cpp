// Boxes over the dialogs of the universal modules, driven from outside through the X server as
// xdotool does: the about box stands on the dialog beneath it (its clear margin shows the dialog,
// not the page under the dialog), and once it closes the dialog has the keyboard again (Escape
// ends it). Runs once without a window manager and once under one.
#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "UnivDialogFixture.h"
#include "UnivModuleAboutForm.h"
#include "UnivStateModuleConfigForm.h"
#include "VirtualDisplay.h"
#include "vg_buttons.h"
#include "vg_scene.h"

namespace {

std::string Suffix() { return WindowManagerName().empty() ? "" : "-" + WindowManagerName(); }

bool XClickObject(TvgCustomScene& scene, TvgVisualObject* o)
{
    TvgForm* form = TvgForm::FormOf(&scene);
    int x = 0, y = 0;
    if (!o || !form || !form->Window() || !gui::CentreOf(scene, *o, x, y))
        return false;
    form->Window()->ClientToScreen(x, y);
    return gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

class DialogBoxes : public UnivDialogFixture {};

TEST_F(DialogBoxes, AboutBoxStandsOnTheDialogAndGivesItTheKeyboardBack)
{
    Start({"-nosplash"});
    WaitForMenu();
    auto* form = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    TUnivModuleAboutForm* about = UnivModuleAboutForm;
    ASSERT_TRUE(form && about);
    bool aboutShown = false, aboutClosed = false, escaped = false;
    int cornersOnDialog = -1, cornersOver = 0;
    WhenShown(form, [&] {
        gui::WaitFor(gui::AnimationsAtRest);
        gui::When([about] { return about->Modal() && about->Window() && about->vgScene->PassCount() > 0; }, [&] {
            aboutShown = true;
            gui::WaitFor([] { return false; }, 300);
            gui::WaitFor(gui::AnimationsAtRest);
            // What the screen shows of the box: its clear cells blended over what lies beneath.
            const gui::TPicture box = gui::Composed(*about->Window());
            gui::SavePng(box, gui::ArtefactDir() / ("about-over-dialog" + Suffix() + ".png"));
            const TWinRect b = about->Window()->ScreenBounds(), d = form->Window()->ScreenBounds();
            ASSERT_FALSE(Intersect(b, d).Empty());
            // The four corners, outside the box's rounded frame, where they lie over the dialog: they
            // show the dialog there, not the page that lies under the dialog.
            const gui::TPicture dialog = gui::Composed(*form->Window()), page = gui::Composed(*MainForm->Window());
            const TWinRect m = MainForm->Window()->ScreenBounds();
            cornersOnDialog = 0;
            int& over = cornersOver;
            for (auto [x, y] : {std::pair{1, 1}, {box.Width - 2, 1}, {1, box.Height - 2}, {box.Width - 2, box.Height - 2}}) {
                const int sx = b.Left + x, sy = b.Top + y;
                if (!d.Contains(sx, sy) || !m.Contains(sx, sy))
                    continue;
                const uint32_t onDialog = dialog.At(sx - d.Left, sy - d.Top), onPage = page.At(sx - m.Left, sy - m.Top);
                if (gui::ChannelDistance(onDialog, onPage) < 40)
                    continue;  // the two look alike there: the corner tells nothing
                ++over;
                cornersOnDialog += gui::ChannelDistance(box.At(x, y), onDialog) < gui::ChannelDistance(box.At(x, y), onPage);
            }
            EXPECT_GT(over, 0) << "no corner of the about box lies over the dialog";
            // Closed by its close element, with the mouse.
            EXPECT_TRUE(XClickObject(*about->vgScene, dynamic_cast<TvgVisualObject*>(about->Background->FindBinding("closebutton"))));
            // Its loop, further out, ends once this step returns.
            aboutClosed = gui::WaitFor([about] { return about->ModalResult() != mrNone; }, 5000);
            if (!aboutClosed) about->CancelButtonClick(nullptr);
        });
        auto* button = dynamic_cast<TvgVisualObject*>(form->Tile("Cs14ConfigPanel")->FindResource("aboutbutton"));
        ASSERT_TRUE(XClickObject(*form->vgScene, button));
        ASSERT_TRUE(gui::WaitFor([&] { return aboutShown && !about->Modal(); }, 10000));
        gui::WaitFor([] { return false; }, 300);
        // The dialog beneath has the keyboard: Escape ends it.
        ASSERT_EQ(gui::Run("xdotool key Escape"), 0);
        escaped = gui::WaitFor([form] { return form->ModalResult() != mrNone; }, 3000);
    });
    EXPECT_EQ(form->Execute(14), -1);
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(aboutClosed);
    EXPECT_EQ(cornersOnDialog, cornersOver) << "the about box's corners show the page, not the dialog beneath them";
    EXPECT_TRUE(escaped) << "after the about box closed, Escape did not reach the dialog";
}

}  // namespace
