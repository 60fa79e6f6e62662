// Boxes over the dialogs of the universal modules, driven from outside through the X server as
// xdotool does: the about box stands on the dialog beneath it (its clear margin shows the dialog,
// not the page under the dialog), and once it closes the dialog has the keyboard again (Escape
// ends it). Runs once without a window manager and once under one.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Clock.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "UnivDialogFixture.h"
#include "UiTextHandler.h"
#include "UnivCommandModuleConfigForm.h"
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
    if (!o || !form || !form->Window() || !gui::Placed(*form->Window()->TopLevel()) || !gui::CentreOf(scene, *o, x, y))
        return false;
    form->Window()->ClientToScreen(x, y);
    return gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

// Of the box's four corners (outside its rounded frame) that lie over the dialog where the dialog
// and the page beneath it differ: how many, and how many show the dialog rather than the page.
std::pair<int, int> CornersOverTheDialog(TUnivModuleAboutForm& about, TvgForm& dialog)
{
    const gui::TPicture box = gui::Composed(*about.Window());
    const TWinRect b = about.Window()->ScreenBounds(), d = dialog.Window()->ScreenBounds();
    const gui::TPicture under = gui::Composed(*dialog.Window()), page = gui::Composed(*MainForm->Window());
    const TWinRect m = MainForm->Window()->ScreenBounds();
    int over = 0, onDialog = 0;
    for (auto [x, y] : {std::pair{1, 1}, {box.Width - 2, 1}, {1, box.Height - 2}, {box.Width - 2, box.Height - 2}}) {
        const int sx = b.Left + x, sy = b.Top + y;
        if (!d.Contains(sx, sy) || !m.Contains(sx, sy))
            continue;
        const uint32_t atDialog = under.At(sx - d.Left, sy - d.Top), atPage = page.At(sx - m.Left, sy - m.Top);
        if (gui::ChannelDistance(atDialog, atPage) < 40)
            continue;  // the two look alike there: the corner tells nothing
        ++over;
        onDialog += gui::ChannelDistance(box.At(x, y), atDialog) < gui::ChannelDistance(box.At(x, y), atPage);
    }
    return {over, onDialog};
}

class DialogBoxes : public UnivDialogFixture {};

// The dialog of a universal module stands centred over the main window: its box (what the screen
// shows of it) has its centre on the main window's centre.
TEST_F(DialogBoxes, TheUniversalDialogStandsCentredOverTheMainWindow)
{
    Start({"-nosplash"});
    WaitForMenu();
    // The dialog is centred over where the program knows the main window to be; a person opens it
    // with a click on the main window, which comes only once the window manager has placed it.
    ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    auto* form = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_NE(form, nullptr);
    TWinRect box{}, main{};
    WhenShown(form, [&] {
        gui::WaitFor(gui::AnimationsAtRest);
        EXPECT_TRUE(gui::Placed(*form->Window()));
        gui::ScreenStill();
        main = MainForm->Window()->ScreenBounds();
        // The box is the dialog's background panel; the window round it is clear.
        const TvgRect b = form->Background->AbsoluteRect();
        int x = 0, y = 0;
        form->Window()->ClientToScreen(x, y);
        box = {x + int(b.Left), y + int(b.Top), x + int(b.Right), y + int(b.Bottom)};
        gui::TPicture screen;
        if (gui::ScreenRegion(main.Left, main.Top, main.Width(), main.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / ("universal-dialog-centred" + Suffix() + ".png"));
    });
    form->Execute(14);
    ASSERT_FALSE(box.Empty());
    EXPECT_NEAR((box.Left + box.Right) / 2.0, (main.Left + main.Right) / 2.0, 2) << "box " << box.Left << "-" << box.Right;
    EXPECT_NEAR((box.Top + box.Bottom) / 2.0, (main.Top + main.Bottom) / 2.0, 2)
        << "box " << box.Top << "-" << box.Bottom << ", main window " << main.Top << "-" << main.Bottom;
}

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
            // Where it stands decides what its clear margin shows and which corners are looked at.
            EXPECT_TRUE(gui::Placed(*about->Window()));
            gui::ScreenStill();
            gui::WaitFor(gui::AnimationsAtRest);
            // What the screen shows of the box: its clear cells blended over what lies beneath.
            gui::SavePng(gui::Composed(*about->Window()), gui::ArtefactDir() / ("about-over-dialog" + Suffix() + ".png"));
            const auto [over, onDialog] = CornersOverTheDialog(*about, *form);
            cornersOver = over;
            cornersOnDialog = onDialog;
            EXPECT_GT(over, 0) << "no corner of the about box lies over the dialog";
            // Closed by its close element, with the mouse.
            EXPECT_TRUE(XClickObject(*about->vgScene, dynamic_cast<TvgVisualObject*>(about->Background->FindBinding("closebutton"))));
            // Its loop, further out, ends once this step returns.
            aboutClosed = gui::WaitFor([about] { return about->ModalResult() != mrNone; }, 5000);
            if (!aboutClosed) about->SetModalResult(mrCancel);
        });
        auto* button = dynamic_cast<TvgVisualObject*>(form->Tile("Cs14ConfigPanel")->FindResource("aboutbutton"));
        ASSERT_TRUE(XClickObject(*form->vgScene, button));
        ASSERT_TRUE(gui::WaitFor([&] { return aboutShown && !about->Modal(); }, 10000));
        // X gives the keyboard back to the dialog beneath.
        gui::WaitFor([&] { return gui::Run("test \"$(xdotool getwindowfocus 2>/dev/null)\" = " + std::to_string(form->Window()->NativeId())) == 0; }, 3000);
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

// In Italian a tile's about button reads "Info": clicked through the display over the command
// dialog, its box stands on the dialog (its corners show the dialog, not the page), Escape typed on
// the display closes the box, and a second Escape then reaches the dialog and ends it.
TEST_F(DialogBoxes, InfoBoxClosesWithEscapeAndGivesTheDialogTheKeyboardBack)
{
    Start({"-nosplash"});
    WaitForMenu();
    auto* form = dynamic_cast<TUnivCommandModuleConfigForm*>(ScreenForm(TScreenSlot::UnivCommandModuleConfig));
    TUnivModuleAboutForm* about = UnivModuleAboutForm;
    ASSERT_TRUE(form && about);
    ChangeLanguage(form, std::string(JEK_SOURCE_DIR) + "/resources/Language/univ-config.xml", "it-IT");
    if (HasFatalFailure()) return;
    std::string caption;
    bool aboutShown = false, aboutClosed = false, escaped = false;
    std::pair<int, int> corners{0, -1};
    WhenShown(form, [&] {
        gui::WaitFor(gui::AnimationsAtRest);
        gui::When([about] { return about->Modal() && about->Window() && about->vgScene->PassCount() > 0; }, [&] {
            aboutShown = true;
            // Where it stands decides what its clear margin shows and which corners are looked at.
            EXPECT_TRUE(gui::Placed(*about->Window()));
            gui::ScreenStill();
            gui::WaitFor(gui::AnimationsAtRest);
            gui::SavePng(gui::Composed(*about->Window()), gui::ArtefactDir() / ("info-over-command-dialog" + Suffix() + ".png"));
            corners = CornersOverTheDialog(*about, *form);
            EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
            // Its loop, further out, ends once this step returns.
            aboutClosed = gui::WaitFor([about] { return about->ModalResult() != mrNone; }, 5000);
            if (!aboutClosed) about->SetModalResult(mrCancel);
        });
        auto* button = dynamic_cast<TvgVisualObject*>(form->Tile("Cc3ConfigPanel")->FindResource("aboutbutton"));
        ASSERT_NE(button, nullptr);
        caption = gui::TextOf(*button);
        ASSERT_TRUE(XClickObject(*form->vgScene, button));
        ASSERT_TRUE(gui::WaitFor([&] { return aboutShown && !about->Modal(); }, 10000));
        // X gives the keyboard back to the dialog beneath.
        gui::WaitFor([&] { return gui::Run("test \"$(xdotool getwindowfocus 2>/dev/null)\" = " + std::to_string(form->Window()->NativeId())) == 0; }, 3000);
        ASSERT_EQ(gui::Run("xdotool key Escape"), 0);
        escaped = gui::WaitFor([form] { return form->ModalResult() != mrNone; }, 3000);
    });
    EXPECT_EQ(form->Execute(3), -1);
    EXPECT_EQ(caption, "Info");
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(aboutClosed) << "Escape did not close the box";
    EXPECT_GT(corners.first, 0) << "no corner of the box lies over the dialog";
    EXPECT_EQ(corners.second, corners.first) << "the box's corners show the page, not the dialog beneath them";
    EXPECT_TRUE(escaped) << "after the box closed, Escape did not reach the dialog";
}

}  // namespace
