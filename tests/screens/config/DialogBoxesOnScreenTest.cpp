// Boxes over the dialogs of the universal modules, driven from outside through the X server as
// xdotool does: the about box stands on the dialog beneath it (its clear margin shows the dialog,
// not the page under the dialog), and once it closes the dialog has the keyboard again (Escape
// ends it). Runs once without a window manager and once under one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModuleSets.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellControls.h"
#include "UiTextHandler.h"
#include "UnivCommandModuleConfigForm.h"
#include "UnivContactorModuleConfigForm.h"
#include "UnivDialogFixture.h"
#include "UnivModuleAboutForm.h"
#include "UnivStateModuleConfigForm.h"
#include "VirtualDisplay.h"
#include "vg_buttons.h"
#include "vg_colordialog.h"
#include "vg_filedialog.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"

namespace {

std::string Suffix()
{
    return WindowManagerName().empty() ? "" : "-" + WindowManagerName();
}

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

// A form shown modally that holds the named dialog part.
TvgForm* ShownFormWith(const std::string& part)
{
    for (TvgForm* f : LiveForms())
        if (f->FindComponent(part) && f->Modal() && f->Window() && f->Window()->Visible())
            return f;
    return nullptr;
}

// The scene the named part of the form is drawn in.
TvgCustomScene* SceneOfPart(TvgForm* form, const std::string& part)
{
    auto* o = form ? dynamic_cast<TvgVisualObject*>(form->FindComponent(part)) : nullptr;
    return o && o->Scene() ? dynamic_cast<TvgCustomScene*>(o->Scene()->GetComponent()) : nullptr;
}

// What an about box did over the dialog it was opened from.
struct TAboutOverDialog {
    std::string Caption;  // the about button's text
    bool Shown = false, Closed = false, Escaped = false;
    std::pair<int, int> Corners{0, -1};  // over the dialog, and of those showing it (CornersOverTheDialog)
    int Result = 0;                      // the dialog's
};

class DialogBoxes : public UnivDialogFixture {
protected:
    // The dialog run on mode, the about button of the tile clicked through the display: the box,
    // once drawn, pictured and closed by `close` (X's own input), then Escape typed on the display
    // for the dialog beneath, after X gave it the keyboard back.
    template <class Form>
    static TAboutOverDialog AboutOverDialog(Form* form, int mode, const std::string& tile, const std::string& picture,
                                            const std::function<void(TUnivModuleAboutForm&)>& close)
    {
        TUnivModuleAboutForm* about = UnivModuleAboutForm;
        TAboutOverDialog seen;
        WhenShown(form, [&] {
            gui::WaitFor(gui::AnimationsAtRest);
            gui::When([about] { return Painted(about); },
                      [&] {
                          seen.Shown = true;
                          // Where it stands decides what its clear margin shows and which corners are looked at.
                          EXPECT_TRUE(gui::Placed(*about->Window()));
                          gui::ScreenStill();
                          gui::WaitFor(gui::AnimationsAtRest);
                          // What the screen shows of the box: its clear cells blended over what lies beneath.
                          gui::SavePng(gui::Composed(*about->Window()),
                                       gui::ArtefactDir() / (picture + Suffix() + ".png"));
                          seen.Corners = CornersOverTheDialog(*about, *form);
                          close(*about);
                          // Its loop, further out, ends once this step returns.
                          seen.Closed = gui::WaitFor([about] { return about->ModalResult() != mrNone; }, 5000);
                          if (!seen.Closed)
                              about->SetModalResult(mrCancel);
                      });
            auto* button = dynamic_cast<TvgVisualObject*>(form->Tile(tile)->FindResource("aboutbutton"));
            ASSERT_NE(button, nullptr);
            seen.Caption = gui::TextOf(*button);
            ASSERT_TRUE(XClickObject(*form->vgScene, button));
            ASSERT_TRUE(gui::WaitFor([&] { return seen.Shown && !about->Modal(); }, 10000));
            // X gives the keyboard back to the dialog beneath.
            gui::WaitFor(
                [&] {
                    return gui::Run("test \"$(xdotool getwindowfocus 2>/dev/null)\" = " +
                                    std::to_string(form->Window()->NativeId())) == 0;
                },
                3000);
            // The dialog beneath has the keyboard: Escape ends it.
            ASSERT_EQ(gui::Run("xdotool key Escape"), 0);
            seen.Escaped = gui::WaitFor([form] { return form->ModalResult() != mrNone; }, 3000);
        });
        seen.Result = form->Execute(mode);
        return seen;
    }
};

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
        const TvgRect b = Named<TvgBackground>(form, "Background")->AbsoluteRect();
        int x = 0, y = 0;
        form->Window()->ClientToScreen(x, y);
        box = {x + int(b.Left), y + int(b.Top), x + int(b.Right), y + int(b.Bottom)};
        gui::TPicture screen;
        if (gui::ScreenRegion(main.Left, main.Top, main.Width(), main.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / ("universal-dialog-centred" + Suffix() + ".png"));
    });
    form->Execute(14);
    ASSERT_FALSE(box.Empty());
    EXPECT_NEAR((box.Left + box.Right) / 2.0, (main.Left + main.Right) / 2.0, 2)
        << "box " << box.Left << "-" << box.Right;
    EXPECT_NEAR((box.Top + box.Bottom) / 2.0, (main.Top + main.Bottom) / 2.0, 2)
        << "box " << box.Top << "-" << box.Bottom << ", main window " << main.Top << "-" << main.Bottom;
}

// Where the X server has a window's client area; empty when it has no window or no answer came.
TWinRect OnServer(TvgForm& form)
{
    TWinRect r{};
    if (!form.Window() || !gui::Placed(*form.Window()) || !gui::ServerBounds(*form.Window(), r))
        return {};
    return r;
}

// Each dialog, and the about box over a tile of the state and the command dialog, stands with its
// centre on the main window's client centre as the X server has the windows; the about box's height
// is its own, so its centre is where the dialog's is. Clicks open the about box through the display.
TEST_F(DialogBoxes, EveryDialogAndTheAboutBoxOverItStandOnTheMainWindowsCentre)
{
    Start({"-nosplash"});
    WaitForMenu();
    ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    TUnivModuleAboutForm* about = UnivModuleAboutForm;
    ASSERT_NE(about, nullptr);
    // Pictures for one mode make its box taller than the main window.
    gui::TPicture tall;
    tall.Width = 240;
    tall.Height = 360;
    tall.Cells.assign(size_t(tall.Width) * tall.Height, 0xFF1F6FD1);
    ASSERT_TRUE(gui::SavePng(tall, dir + "/tall.png"));
    const std::string bundle = dir + "/pictures.res", picture = testfiles::ReadFile(dir + "/tall.png");
    testfiles::WriteZip(bundle, {{TUnivModuleAboutForm::PictureEntry(1014), picture},
                                 {TUnivModuleAboutForm::PictureEntry(1030), picture}});
    struct Case {
        const char* name;
        TScreenSlot slot;
        int mode;
        const char* aboutTile;  // the tile whose about button opens the box, none for no box
        bool pictures;
    } cases[] = {{"state", TScreenSlot::UnivStateModuleConfig, 14, "Cs14ConfigPanel", false},
                 {"state-pictures", TScreenSlot::UnivStateModuleConfig, 14, "Cs14ConfigPanel", true},
                 {"command", TScreenSlot::UnivCommandModuleConfig, 3, "Cc3ConfigPanel", false},
                 {"contactor", TScreenSlot::UnivContactorModuleConfig, 5, nullptr, false}};
    std::string moved;  // in the pictures' names once the main window moved
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        Config.ResourceDllPath = c.pictures ? bundle : "";
        TvgForm* dialog = ScreenForm(c.slot);
        ASSERT_NE(dialog, nullptr);
        TWinRect main{}, atDialog{}, atAbout{};
        bool aboutShown = false;
        auto steps = [&] {
            gui::WaitFor(gui::AnimationsAtRest);
            main = OnServer(*MainForm);
            atDialog = OnServer(*dialog);
            if (!c.aboutTile)
                return;
            // The box is one form for every opening: painted since this click.
            const auto passes = about->vgScene->PassCount();
            gui::When([about, passes] { return Painted(about) && about->vgScene->PassCount() > passes; },
                      [&] {
                          aboutShown = true;
                          atAbout = OnServer(*about);
                          gui::ScreenStill();
                          // The main window and the box, which may stand out of it.
                          const TWinRect shot{std::min(main.Left, atAbout.Left), std::min(main.Top, atAbout.Top),
                                              std::max(main.Right, atAbout.Right),
                                              std::max(main.Bottom, atAbout.Bottom)};
                          gui::TPicture screen;
                          if (gui::ScreenRegion(shot.Left, shot.Top, shot.Width(), shot.Height(), screen))
                              gui::SavePng(screen, gui::ArtefactDir() / ("about-centred-over-" + std::string(c.name) +
                                                                         "-dialog" + moved + Suffix() + ".png"));
                          about->SetModalResult(mrCancel);
                      });
            auto* scene = SceneOfPart(dialog, c.aboutTile);
            auto* tile = dynamic_cast<TvgControl*>(dialog->FindComponent(c.aboutTile));
            ASSERT_TRUE(scene && tile);
            ASSERT_TRUE(XClickObject(*scene, dynamic_cast<TvgVisualObject*>(tile->FindResource("aboutbutton"))));
            ASSERT_TRUE(gui::WaitFor([&] { return aboutShown && !about->Modal(); }, 10000));
        };
        if (auto* f = dynamic_cast<TUnivStateModuleConfigForm*>(dialog)) {
            WhenShown(f, steps);
            f->Execute(c.mode);
        } else if (auto* f = dynamic_cast<TUnivCommandModuleConfigForm*>(dialog)) {
            WhenShown(f, steps);
            f->Execute(c.mode);
        } else if (auto* f = dynamic_cast<TUnivContactorModuleConfigForm*>(dialog)) {
            WhenShown(f, steps);
            f->Execute(c.mode);
        }
        EXPECT_TRUE(gui::CentredOn(atDialog, main)) << "the dialog over the main window";
        if (!c.aboutTile)
            return;
        EXPECT_TRUE(aboutShown);
        EXPECT_TRUE(gui::CentredOn(atAbout, atDialog)) << "the about box over the dialog";
    };
    for (const Case& c : cases)
        check(c);
    // Moved on the screen, the main window takes the dialog and the box along at their next opening.
    const TWinRect before = OnServer(*MainForm);
    ASSERT_EQ(gui::Run("xdotool windowmove --sync " + std::to_string(MainForm->Window()->NativeId()) + " 60 40"), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return OnServer(*MainForm).Top != before.Top; }));
    SCOPED_TRACE("the main window moved");
    moved = "-moved";
    check(cases[0]);
}

// A file dialog shown modally and painted, other than the one given.
TvgForm* FileDialogBut(TvgForm* other)
{
    for (TvgForm* f : LiveForms())
        if (f != other && f->FindComponent("FileDialog") && f->Modal() && f->Window() && f->Window()->Visible())
            if (TvgCustomScene* scene = SceneOfPart(f, "FileDialog"); scene && scene->PassCount() > 0)
                return f;
    return nullptr;
}

// The Open dialog of "Import configuration from file", opened with clicks on the menu, stands with
// its centre on the main window's, and a Save dialog opened inside it on the Open dialog's, as the X
// server has the windows. A window manager puts a new window's frame where the window asked to be.
TEST_F(DialogBoxes, FileDialogsStandOnTheCentreOfTheWindowTheyAreOpenedOver)
{
    const std::string folder = dir;
    FileDialogHook = [folder](TFileDialogRequest& r) {
        TvgFileDialogOptions o;
        o.Kind = r.Save ? vgFileSave : vgFileOpen;
        o.Filter = r.Filter;
        o.Folder = folder;
        const TvgOpenDialogResult result = vgExecuteFileDialog(o);
        r.Path = result.FileName;
        return result.Confirmed;
    };
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    TWinRect main{}, atOpen{}, atSave{};
    bool saveShown = false;
    gui::When([] { return FileDialogBut(nullptr) != nullptr; },
              [&] {
                  TvgForm* open = FileDialogBut(nullptr);
                  main = OnServer(*MainForm);
                  atOpen = OnServer(*open);
                  // Not waited still: the caret blinks in the name box.
                  gui::Settle();
                  gui::WaitFor(gui::AnimationsAtRest);
                  gui::TPicture alone;
                  if (gui::XScreenshot(0, alone))
                      gui::SavePng(alone, gui::ArtefactDir() / ("open-dialog-centred" + Suffix() + ".png"));
                  gui::When([open] { return FileDialogBut(open) != nullptr; },
                            [&] {
                                TvgForm* save = FileDialogBut(open);
                                atSave = OnServer(*save);
                                saveShown = true;
                                gui::Settle();
                                gui::WaitFor(gui::AnimationsAtRest);
                                gui::TPicture screen;
                                if (gui::XScreenshot(0, screen))
                                    gui::SavePng(screen, gui::ArtefactDir() /
                                                             ("save-dialog-over-open-dialog" + Suffix() + ".png"));
                                save->SetModalResult(mrCancel);
                            });
                  TvgFileDialogOptions o;
                  o.Kind = vgFileSave;
                  o.Folder = folder;
                  o.FileName = "centred.xml";
                  vgExecuteFileDialog(o);
                  open->SetModalResult(mrCancel);
              });
    ASSERT_TRUE(XClickObject(*MenuForm->Scene, MenuControl("SystemCfgButton")));
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    gui::WaitFor(gui::AnimationsAtRest);
    ASSERT_TRUE(XClickObject(*MenuForm->Scene, MenuControl("FileImportButton")));
    ASSERT_TRUE(gui::WaitFor([&] { return saveShown && !FileDialogBut(nullptr); }, 20000));
    EXPECT_TRUE(gui::CentredOn(atOpen, main)) << "the Open dialog over the main window";
    EXPECT_TRUE(gui::CentredOn(atSave, atOpen)) << "the Save dialog over the Open dialog";
}

TEST_F(DialogBoxes, AboutBoxStandsOnTheDialogAndGivesItTheKeyboardBack)
{
    Start({"-nosplash"});
    WaitForMenu();
    auto* form = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_TRUE(form && UnivModuleAboutForm);
    // Closed by its close element, with the mouse.
    const TAboutOverDialog seen =
        AboutOverDialog(form, 14, "Cs14ConfigPanel", "about-over-dialog", [](TUnivModuleAboutForm& about) {
            EXPECT_TRUE(XClickObject(*about.vgScene,
                                     dynamic_cast<TvgVisualObject*>(
                                         Named<TvgBackground>(&about, "Background")->FindBinding("closebutton"))));
        });
    EXPECT_EQ(seen.Result, -1);
    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(seen.Closed);
    EXPECT_GT(seen.Corners.first, 0) << "no corner of the about box lies over the dialog";
    EXPECT_EQ(seen.Corners.second, seen.Corners.first)
        << "the about box's corners show the page, not the dialog beneath them";
    EXPECT_TRUE(seen.Escaped) << "after the about box closed, Escape did not reach the dialog";
}

// In Italian a tile's about button reads "Info": clicked through the display over the command
// dialog, its box stands on the dialog (its corners show the dialog, not the page), Escape typed on
// the display closes the box, and a second Escape then reaches the dialog and ends it.
TEST_F(DialogBoxes, InfoBoxClosesWithEscapeAndGivesTheDialogTheKeyboardBack)
{
    Start({"-nosplash"});
    WaitForMenu();
    auto* form = dynamic_cast<TUnivCommandModuleConfigForm*>(ScreenForm(TScreenSlot::UnivCommandModuleConfig));
    ASSERT_TRUE(form && UnivModuleAboutForm);
    ChangeLanguage(form, std::string(JEK_SOURCE_DIR) + "/resources/Language/univ-config.xml", "it-IT");
    if (HasFatalFailure())
        return;
    const TAboutOverDialog seen =
        AboutOverDialog(form, 3, "Cc3ConfigPanel", "info-over-command-dialog",
                        [](TUnivModuleAboutForm&) { EXPECT_EQ(gui::Run("xdotool key Escape"), 0); });
    EXPECT_EQ(seen.Result, -1);
    EXPECT_EQ(seen.Caption, "Info");
    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(seen.Closed) << "Escape did not close the box";
    EXPECT_GT(seen.Corners.first, 0) << "no corner of the box lies over the dialog";
    EXPECT_EQ(seen.Corners.second, seen.Corners.first)
        << "the box's corners show the page, not the dialog beneath them";
    EXPECT_TRUE(seen.Escaped) << "after the box closed, Escape did not reach the dialog";
}

// Enter and Space typed on the display answer with the button the ring is on, in every kind of box
// the program asks in; the default button answers Enter only while the ring is on no other button.
TEST_F(DialogBoxes, EnterAndSpaceAnswerWithTheRingedButtonInEveryBox)
{
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    int asked = 0;
    // A message box with the given buttons, asked as the pages ask it; the answer is its result.
    auto message = [&](int kind, uint16_t buttons) {
        return [this, &asked, kind, buttons](const std::string& button, const std::string& key) {
            bool rung = false;
            OnDialog([&](TvgMessagePopup* popup) {
                TvgCustomScene* scene = PopupScene(popup);
                rung = gui::RingAndPress(*scene, gui::Find<TvgVisualObject>(*scene, button), key);
                if (!rung)
                    TvgForm::FormOf(scene)->SetModalResult(mrCancel);
            });
            const int r = MainForm->MessageDialog(kind, buttons, "Question " + std::to_string(++asked) + "?");
            return rung ? std::to_string(r) : "ring not on " + button;
        };
    };
    // The exit question over a changed project: Yes opens the export dialog (cancelled here), No
    // closes, Cancel stays.
    auto exitQuestion = [&](const std::string& button, const std::string& key) {
        ModuleSets.Modified = true;
        bool exportOpened = false, rung = false;
        FileDialogHook = [&](TFileDialogRequest&) { return !(exportOpened = true); };
        OnDialog([&](TvgMessagePopup* popup) {
            TvgCustomScene* scene = PopupScene(popup);
            rung = gui::RingAndPress(*scene, gui::Find<TvgVisualObject>(*scene, button), key);
            if (!rung)
                TvgForm::FormOf(scene)->SetModalResult(mrCancel);
        });
        const bool closes = MainForm->CloseQuery();
        FileDialogHook = nullptr;
        ModuleSets.Modified = false;
        if (!rung)
            return "ring not on " + button;
        return std::string(exportOpened ? "export dialog" : closes ? "closes" : "stays");
    };
    // A dialog in a form of its own: the ring put on its button and the key typed once it has drawn.
    auto inForm = [](const std::string& part, const std::function<std::string()>& run) {
        return [part, run](const std::string& button, const std::string& key) {
            bool rung = false;
            gui::When(
                [part] {
                    TvgCustomScene* scene = SceneOfPart(ShownFormWith(part), part);
                    return scene && scene->PassCount() > 0;
                },
                [&] {
                    TvgForm* f = ShownFormWith(part);
                    TvgCustomScene& scene = *SceneOfPart(f, part);
                    rung = gui::RingAndPress(scene, gui::Find<TvgVisualObject>(scene, button), key);
                    if (rung)
                        gui::WaitFor([f] { return f->ModalResult() != mrNone; }, 3000);
                    if (f->ModalResult() == mrNone)
                        f->SetModalResult(mrCancel);
                });
            const std::string answer = run();
            return rung ? answer : "ring not on " + button;
        };
    };
    const std::string folder = dir;
    auto fileDialog = inForm("FileDialog", [folder] {
        TvgFileDialogOptions o;
        o.Kind = vgFileSave;
        o.Folder = folder;
        o.FileName = "answer.xml";
        return std::string(vgExecuteFileDialog(o).Confirmed ? "saved" : "cancelled");
    });
    auto colourDialog = inForm("ColorDialog", [] {
        TvgColorDialogOptions o;
        o.Color = 0xFF336699;
        return std::string(vgExecuteColorDialog(o).Confirmed ? "chosen" : "cancelled");
    });
    // The dialog of a universal state module on the page of the function it holds: OK takes that
    // function, Back goes to the first page (the dialog stays open; Escape ends it then).
    auto* univ = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_NE(univ, nullptr);
    auto universal = [&](const std::string& button, const std::string& key) {
        bool rung = false, back = false;
        WhenShown(univ, [&] {
            gui::WaitFor(gui::AnimationsAtRest);
            rung = gui::RingAndPress(*univ->vgScene, gui::Find<TvgVisualObject>(*univ->vgScene, button), key);
            gui::WaitFor([&] { return univ->ModalResult() != mrNone || !Back(univ)->Visible(); }, 3000);
            back = univ->ModalResult() == mrNone && !Back(univ)->Visible();
            if (back) {
                EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
            }
            gui::WaitFor([&] { return univ->ModalResult() != mrNone; }, 3000);
        });
        const int mode = univ->Execute(14);
        if (!rung)
            return "ring not on " + button;
        return back ? std::string("first page") : std::to_string(mode);
    };

    struct Answer {
        const char* button;
        std::string expected;
    };
    struct Box {
        const char* kind;
        std::function<std::string(const std::string&, const std::string&)> ask;
        std::vector<Answer> answers;
    };
    const Box boxes[] = {
        {"two buttons", message(mdWarning, mbYes | mbNo), {{"YesButton", "6"}, {"NoButton", "7"}}},
        {"three buttons",
         message(mdConfirmation, mbAbort | mbRetry | mbIgnore),
         {{"AbortButton", "3"}, {"RetryButton", "4"}, {"IgnoreButton", "5"}}},
        {"leave or delete question",
         message(mdConfirmation, mbYes | mbNo | mbDefaultNo),
         {{"YesButton", "6"}, {"NoButton", "7"}}},
        {"link test warning", message(mdConfirmation, mbOK | mbCancel), {{"OkButton", "1"}, {"CancelButton", "2"}}},
        {"exit question",
         exitQuestion,
         {{"YesButton", "export dialog"}, {"NoButton", "closes"}, {"CancelButton", "stays"}}},
        {"file dialog", fileDialog, {{"OkButton", "saved"}, {"CancelButton", "cancelled"}}},
        {"colour dialog", colourDialog, {{"OkButton", "chosen"}, {"CancelButton", "cancelled"}}},
        {"universal dialog", universal, {{"OkButton", "14"}, {"BackButton", "first page"}}},
    };
    // Under a window manager, Space (which never followed the default button) is tried on each box's
    // first button only, to keep the second run cheap.
    const bool sampled = !WindowManagerName().empty();
    for (const Box& box : boxes)
        for (const Answer& a : box.answers)
            for (const char* key : {"Return", "space"}) {
                if (sampled && std::string(key) == "space" && &a != &box.answers.front())
                    continue;
                SCOPED_TRACE(std::string(box.kind) + ", ring on " + a.button + ", " + key);
                EXPECT_EQ(box.ask(a.button, key), a.expected);
            }
}

}  // namespace
