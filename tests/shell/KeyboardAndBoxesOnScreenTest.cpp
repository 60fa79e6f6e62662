// What a user's hands meet in the main window, driven from outside through the X server as xdotool
// does: the keyboard stays with the page after a drop-down list or a message box closes, and a
// question keeps standing over the page (and keeps the keys) when the user clicks beside it. Both
// suites run once without a window manager and once under one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "Clock.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "SceneDriver.h"
#include "SettingsForm.h"
#include "ShellControls.h"
#include "ShellFixture.h"
#include "UiTextHandler.h"
#include "VirtualDisplay.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_filedialog.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_textbox.h"
#include "vg_textdrawn.h"

namespace {

std::string Suffix()
{
    return WindowManagerName().empty() ? "" : "-" + WindowManagerName();
}

// Where an object's centre is on the screen.
bool ScreenCentre(TvgCustomScene& scene, TvgVisualObject& o, int& x, int& y)
{
    TvgForm* form = TvgForm::FormOf(&scene);
    if (!form || !form->Window() || !gui::Placed(*form->Window()->TopLevel()) || !gui::CentreOf(scene, o, x, y))
        return false;
    form->Window()->ClientToScreen(x, y);
    return true;
}

void XClick(int x, int y)
{
    ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
}

void XKey(const std::string& key)
{
    ASSERT_EQ(gui::Run("xdotool key " + key), 0);
}

// The form of the file dialog while it is shown.
TvgForm* FileDialogForm()
{
    for (TvgForm* f : LiveForms())
        if (f->FindComponent("FileDialog") && f->Window() && f->Window()->Visible())
            return f;
    return nullptr;
}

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
            if (x < 0 || y < 0 || x >= main.Width || y >= main.Height ||
                (x >= left && x < right && y >= top && y < bottom))
                continue;
            const uint32_t c = main.At(x, y);
            const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
            // The accent ring; on the dark header band (44 high) the buttons' ring is white.
            if ((blue > 150 && blue - red > 60) || (y < 44 && red > 230 && green > 230 && blue > 230))
                ++n;
        }
    return n;
}

// How far the object's cells lie from the colour round it, on average (summed channels): how much
// it stands out of the page.
double Contrast(const gui::TPicture& p, TvgVisualObject& o)
{
    const TvgRect r = o.AbsoluteRect();
    const uint32_t bg = p.At(std::max(0, int(r.Left) - 3), std::max(0, int(r.Top) - 3));
    double sum = 0;
    int n = 0;
    for (int y = int(r.Top); y < int(r.Bottom) && y < p.Height; ++y)
        for (int x = int(r.Left); x < int(r.Right) && x < p.Width; ++x, ++n) {
            const uint32_t c = p.At(x, y);
            for (int shift : {0, 8, 16})
                sum += std::abs(int((c >> shift) & 0xFF) - int((bg >> shift) & 0xFF));
        }
    return n ? sum / n : 0;
}

class KeyboardAfterPopups : public ShellFixture {
protected:
    void OpenSettings()
    {
        Start({"-nosplash", "-noswupdate", "-noexupdate"});
        WaitForMenu();
        MainForm->ShowSettings();
        ASSERT_TRUE(
            gui::WaitFor([] { return MainForm->CurrentPage == SettingsForm && SettingsForm->Scene->PassCount() > 0; }));
        ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    }
    // The page's picture once its animations (the ring fading in and out) are at rest.
    static gui::TPicture Settled()
    {
        gui::Settle();
        gui::WaitFor([] { return gui::AnimationsAtRest() && MainForm->CurrentScene->UpdateRects().empty(); });
        return gui::Composed(*MainForm->Window());
    }
};

TEST_F(KeyboardAfterPopups, TabMovesTheRingAfterADropDownChoiceAndAfterAMessageClosedWithEnter)
{
    OpenSettings();
    TvgCustomScene& scene = *SettingsForm->Scene;
    TvgStringComboBox* language = SettingsControl<TvgStringComboBox>("LanguageComboBox");
    ASSERT_GE(language->Items().Count(), 2);

    // Language -> a row of its list, by the mouse.
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenCentre(scene, *language, x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] {
        return !OpenPopups().empty() && OpenPopups().back()->PopupForm() &&
               OpenPopups().back()->PopupForm()->Window() && OpenPopups().back()->PopupForm()->Window()->Visible();
    }));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ScreenStill();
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
    EXPECT_EQ(scene.GetFocused(), next) << "the keyboard is not back where the user was";
    TvgVisualObject* had = scene.GetFocused();
    XKey("shift+Tab");
    ASSERT_TRUE(gui::WaitFor([&] { return scene.GetFocused() != had; }, 3000)) << "Shift+Tab reached no control";
    picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / ("keyboard-after-message" + Suffix() + ".png"));
    EXPECT_GT(RingCells(picture, scene, *scene.GetFocused()), 20);
}

// The file dialog of "Import configuration from file", driven by the keyboard: a file the program
// refuses is typed and Enter pressed; the box that says so is closed with Enter. The keyboard is the
// page's again (Tab moves the ring), and after the desktop's focus left for no window of ours, a click
// on the page brings it back.
TEST_F(KeyboardAfterPopups, TabMovesTheRingAfterTheBoxThatRefusesAnImportedFile)
{
    std::FILE* broken = std::fopen((dir + "/broken.xml").c_str(), "w");
    ASSERT_NE(broken, nullptr);
    std::fputs("<not a project", broken);
    std::fclose(broken);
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
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    TvgCustomScene& scene = *MenuForm->Scene;
    TvgVisualObject* fileImport = MenuControl("FileImportButton");
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenCentre(scene, *MenuControl("SystemCfgButton"), x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    gui::RunFor(300);
    gui::WaitFor(gui::AnimationsAtRest);
    // Each Tab waited for: on a loaded machine a fixed pause let Tabs pile up past the entry.
    for (int tabs = 0; tabs < 12 && scene.GetFocused() != fileImport; ++tabs) {
        auto* was = scene.GetFocused();
        XKey("Tab");
        gui::WaitFor([&] { return scene.GetFocused() != was; }, 3000);
    }
    ASSERT_EQ(scene.GetFocused(), fileImport);

    // Cancelled by a click on its Cancel, the dialog gives the keyboard back to the entry that opened it.
    gui::When([] { return FileDialogForm(); },
              [&] {
                  TvgForm* f = FileDialogForm();
                  auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"));
                  auto* dialogScene =
                      d && d->Scene() ? dynamic_cast<TvgCustomScene*>(d->Scene()->GetComponent()) : nullptr;
                  auto* cancel = dialogScene ? gui::Find<TvgVisualObject>(*dialogScene, "CancelButton") : nullptr;
                  int cx = 0, cy = 0;
                  gui::WaitFor([&] { return dialogScene && dialogScene->PassCount() > 0; }, 10000);
                  if (cancel && ScreenCentre(*dialogScene, *cancel, cx, cy))
                      XClick(cx, cy);
                  if (!gui::WaitFor([f] { return f->ModalResult() != mrNone; }, 5000))
                      f->SetModalResult(mrCancel);
              });
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([] { return !FileDialogForm(); }, 20000));
    gui::Settle();
    EXPECT_EQ(scene.GetFocused(), fileImport) << "the keyboard is not back after a cancelled file dialog";

    // The dialog opens with the name box focused: the name typed, then Enter. The page under it is
    // dimmed, as under a message box.
    gui::WaitFor(gui::AnimationsAtRest);
    const double pageBefore = Contrast(gui::Composed(*MainForm->Window()), *fileImport);
    double pageUnder = 0;
    bool typed = false;
    gui::When([] { return FileDialogForm(); },
              [&] {
                  gui::RunFor(300);
                  gui::WaitFor(gui::AnimationsAtRest);
                  pageUnder = Contrast(gui::Composed(*MainForm->Window()), *fileImport);
                  // The keys go where the keyboard is: the dialog's window, on its name box.
                  TvgForm* f = FileDialogForm();
                  auto* d = f ? dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog")) : nullptr;
                  gui::WaitFor([&] { return d && f->Window()->Focused() && d->NameBox()->IsFocused(); }, 10000);
                  typed = gui::Run("xdotool type --delay 30 broken.xml") == 0;
                  gui::RunFor(200);
                  XKey("Return");
              });
    std::string said;
    OnDialog([&](TvgMessagePopup* popup) {
        said = MessageOf(popup);
        XKey("Return");
    });
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([&] { return !said.empty() && !MainForm->MessagePopup() && !FileDialogForm(); }, 40000))
        << "typed " << typed << ", said \"" << said << "\"";
    EXPECT_NE(said.find("XML"), std::string::npos) << said;
    EXPECT_LT(pageUnder, pageBefore * 0.9) << "the page under the file dialog is not dimmed";
    EXPECT_EQ(scene.GetFocused(), fileImport) << "the keyboard is not back on the entry that opened the dialog";

    TvgVisualObject* had = scene.GetFocused();
    XKey("Tab");
    EXPECT_TRUE(gui::WaitFor([&] { return scene.GetFocused() != had && scene.GetFocused(); }, 3000))
        << "Tab after the box reached no control";
    gui::TPicture picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / ("keyboard-after-refused-import" + Suffix() + ".png"));
    if (scene.GetFocused()) {
        EXPECT_GT(RingCells(picture, scene, *scene.GetFocused()), 20) << "no ring on " << scene.GetFocused()->Name();
    }

    // The desktop's focus goes to no window of ours; a click on the page takes it back.
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync $(xwininfo -root | awk '/Window id:/ {print $4}')"), 0);
    gui::RunFor(300);
    const TWinRect m = MainForm->Window()->ScreenBounds();
    XClick(m.Left + 40, m.Bottom - 40);
    gui::RunFor(300);
    had = scene.GetFocused();
    XKey("Tab");
    EXPECT_TRUE(gui::WaitFor([&] { return scene.GetFocused() != had && scene.GetFocused(); }, 3000))
        << "Tab after a click on the page reached no control";
}

// Enter held 1.5 s on "System configuration", through the X server with its own key repeat: the
// sheet opens and its first entry takes the keyboard, yet the repeats press nothing on it (no field
// read starts) and the release does nothing either.
TEST_F(KeyboardAfterPopups, EnterHeldOnAMenuEntryOpensItsSheetAndPressesNothingThere)
{
    int reads = 0;
    ShellPages.ReadFieldStructure = [&] {
        ++reads;
        return TReadResult::Failed;
    };
    ShellPages.StartModuleList = [](TSessionMode, bool) { return TSessionResult::Shown; };
    ShellPages.ShowModuleList = [] {};
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    TvgCustomScene& scene = *MenuForm->Scene;
    MenuControl("SystemCfgButton")->SetFocus();
    ASSERT_EQ(gui::Run("xdotool keydown Return sleep 1.5 keyup Return &"), 0);
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    gui::RunFor(2000);
    EXPECT_EQ(scene.GetFocused(), MenuControl("UsbImportButton"));
    EXPECT_EQ(reads, 0) << "a field read started";
    EXPECT_TRUE(MenuShowsSheet("SystemCfgTabItem"));
}

// A page left by a click on its Home button comes back (through the menu, by the mouse) without a
// ring on that button: a ring shows only where the keyboard is, and Tab then puts one on a control
// of the page.
class PageComesBack : public KeyboardAfterPopups {};

TEST_F(PageComesBack, WithoutTheRingOfTheButtonThatLeftIt)
{
    OpenSettings();
    TvgCustomScene& scene = *SettingsForm->Scene;
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenCentre(scene, *SettingsControl("HomeButton"), x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    ASSERT_TRUE(ScreenCentre(*MenuForm->Scene, *MenuControl("SoftwareCfgButton"), x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == SettingsForm; }));
    // The mouse away from the header, so that no hover look shows there.
    const TWinRect m = MainForm->Window()->ScreenBounds();
    ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(m.Left + m.Width() / 2) + " " +
                       std::to_string(m.Bottom - 10)),
              0);
    gui::TPicture picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / "page-back-after-home.png");
    EXPECT_LT(RingCells(picture, scene, *SettingsControl("HomeButton")), 5) << "the Home button still shows its ring";
    XKey("Tab");
    ASSERT_TRUE(gui::WaitFor([&] { return scene.GetFocused() != nullptr; }, 3000)) << "Tab reached no control";
    picture = Settled();
    gui::SavePng(picture, gui::ArtefactDir() / "page-back-after-home-tab.png");
    EXPECT_GT(RingCells(picture, scene, *scene.GetFocused()), 20) << "no ring on " << scene.GetFocused()->Name();
}

// The first column of dark (text) cells of a screen region in rows [top, bottom) and columns
// [left, right), or -1.
int FirstTextColumn(int left, int top, int right, int bottom)
{
    gui::TPicture p;
    if (!gui::ScreenRegion(left, top, right - left, bottom - top, p))
        return -1;
    for (int x = 0; x < p.Width; ++x)
        for (int y = 0; y < p.Height; ++y) {
            const uint32_t c = p.At(x, y);
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 110)
                return left + x;
        }
    return -1;
}

class DropDownRows : public KeyboardAfterPopups {
protected:
    // Three list styles, each looked at on the screen several times: a loaded machine's screenshots
    // took it past the usual two minutes (44 to 121 s seen).
    int WatchdogSeconds() const override { return 300; }
};

// The open list's rows start their text where the closed box starts its own, with each list style
// the pages' drop-downs use.
TEST_F(DropDownRows, StartTheirTextWhereTheClosedBoxStartsIt)
{
    OpenSettings();
    TvgCustomScene& scene = *SettingsForm->Scene;
    TvgStringComboBox* language = SettingsControl<TvgStringComboBox>("LanguageComboBox");
    ASSERT_GE(language->Items().Count(), 2);
    const struct {
        const char* list;
        const char* item;
    } styles[] = {
        {"SettingsComboListBoxStyle", "SettingsComboItemStyle"},  // the settings page
        {"ComboListBoxStyle", "ComboItemStyle"},                  // the links pages
        {"ModulesComboListBoxStyle", "ComboItemStyle"},           // the modules page
    };
    for (const auto& s : styles) {
        SCOPED_TRACE(s.list);
        language->SetListBoxResource(s.list);
        language->SetItemResource(s.item);
        gui::WaitFor([&] { return gui::AnimationsAtRest() && scene.UpdateRects().empty(); });
        gui::ScreenStill();
        // The closed box: the band of its text, left of the arrow.
        const TvgRect b = language->AbsoluteRect();
        int ox = 0, oy = 0;
        MainForm->Window()->ClientToScreen(ox, oy);
        const int boxLeft = ox + int(b.Left), boxTop = oy + int(b.Top);
        const int closed = FirstTextColumn(boxLeft + 2, boxTop + 4, ox + int(b.Right) - 30, oy + int(b.Bottom) - 4);
        ASSERT_GT(closed, 0) << "no text in the closed box";
        // Opened by the mouse: the row of the chosen item.
        int x = 0, y = 0;
        ASSERT_TRUE(ScreenCentre(scene, *language, x, y));
        XClick(x, y);
        ASSERT_TRUE(gui::WaitFor([] {
            return !OpenPopups().empty() && OpenPopups().back()->PopupForm() &&
                   OpenPopups().back()->PopupForm()->Window() && OpenPopups().back()->PopupForm()->Window()->Visible();
        }));
        gui::WaitFor(gui::AnimationsAtRest);
        gui::ScreenStill();
        TWindow* listWindow = OpenPopups().back()->PopupForm()->Window();
        auto* row = language->ListBox()->ItemByIndex(language->ItemIndex());
        ASSERT_NE(row, nullptr);
        const TvgRect r = row->AbsoluteRect();
        int lx = 0, ly = 0;
        listWindow->ClientToScreen(lx, ly);
        const TWinRect list = listWindow->ScreenBounds();
        const int open = FirstTextColumn(list.Left + 3, ly + int(r.Top) + 2, list.Right - 10, ly + int(r.Bottom) - 2);
        gui::TPicture screen;
        if (gui::ScreenRegion(boxLeft - 10, boxTop - 10, list.Right - boxLeft + 20, list.Bottom - boxTop + 20, screen))
            gui::SavePng(screen, gui::ArtefactDir() / ("dropdown-rows-" + std::string(s.list) + ".png"));
        XKey("Escape");
        ASSERT_TRUE(gui::WaitFor([] { return OpenPopups().empty(); }));
        EXPECT_NEAR(open, closed, 1) << "the row's text starts at x " << open << ", the closed box's at x " << closed;
    }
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
        EXPECT_TRUE(gui::Placed(*MainForm->Window()));
        EXPECT_TRUE(gui::Placed(*w));
        const TWinRect main = MainForm->Window()->ScreenBounds();
        std::string why;
        // The screen shows the box where it stands (its ring may still be fading in: drawn anew).
        auto shown = [&] {
            for (int tries = 0; tries < 10; ++tries) {
                gui::ScreenStill(1000);
                const TWinRect box = w->ScreenBounds();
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
        gui::ScreenStill();
        stillOnTop = shown();
        EXPECT_TRUE(stillOnTop) << why;
        gui::TPicture screen;
        if (gui::ScreenRegion(main.Left, main.Top, main.Width(), main.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / ("box-after-click-beside" + Suffix() + ".png"));
        XKey("Return");
        // Answered by the key, or by the test so that it does not hang when the key went elsewhere.
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 3000, [popup] {
            if (MainForm->MessagePopup() == popup)
                if (IvgMessagePopupHost* h = vgMessagePopupHost())
                    h->Close(*popup);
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

// A message box's window is larger than its panel: round the panel's lower rounded corners the
// screen shows the page beneath (with the panel's shadow fading into it), never a piece of shadow
// cut off by the window's edge. Looked at on the window's outermost cells outside the panel.
TEST_F(BoxOverItsOwner, AMessageBoxShowsThePageRoundItsLowerCorners)
{
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    int looked = 0, off = 0;
    std::string where;
    OnDialog([&](TvgMessagePopup* popup) {
        TWindow* w = PopupWindow(popup);
        ASSERT_NE(w, nullptr);
        gui::WaitFor(gui::AnimationsAtRest);
        gui::ScreenStill();
        const TWinRect b = w->ScreenBounds(), m = MainForm->Window()->ScreenBounds();
        const gui::TPicture page = gui::Composed(*MainForm->Window());
        gui::TPicture screen, around;
        ASSERT_TRUE(gui::ScreenRegion(b.Left, b.Top, b.Width(), b.Height(), screen));
        if (gui::ScreenRegion(b.Left - 20, b.Top, b.Width() + 40, b.Height() + 20, around))
            gui::SavePng(around, gui::ArtefactDir() / ("message-box-corners" + Suffix() + ".png"));
        // The panel, in the window's cells, with its 8 px corners.
        const TvgRect r = popup->AbsoluteRect();
        constexpr float kRadius = 8;
        auto outsidePanel = [&](int x, int y) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            if (cx < r.Left || cx > r.Right || cy < r.Top || cy > r.Bottom)
                return true;
            const float ax = cx < r.Left + kRadius ? r.Left + kRadius : cx > r.Right - kRadius ? r.Right - kRadius : cx;
            const float ay = cy > r.Bottom - kRadius ? r.Bottom - kRadius : cy;
            return std::hypot(cx - ax, cy - ay) > kRadius + 1.5f;
        };
        std::vector<std::pair<int, int>> edge;
        for (int x = 0; x < screen.Width; ++x)
            edge.push_back({x, screen.Height - 1});
        for (int y = screen.Height / 2; y < screen.Height - 1; ++y) {
            edge.push_back({0, y});
            edge.push_back({screen.Width - 1, y});
        }
        for (auto [x, y] : edge) {
            const int px = b.Left + x - m.Left, py = b.Top + y - m.Top;
            if (!outsidePanel(x, y) || px < 0 || py < 0 || px >= page.Width || py >= page.Height)
                continue;
            ++looked;
            if (gui::ChannelDistance(screen.At(x, y), page.At(px, py)) > 12) {
                if (++off <= 3)
                    where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
        XKey("Return");
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 3000, [popup] {
            if (MainForm->MessagePopup() == popup)
                if (IvgMessagePopupHost* h = vgMessagePopupHost())
                    h->Close(*popup);
        });
    });
    MainForm->MessageDialog(2, mbOK, "Saved.");
    EXPECT_GT(looked, 0) << "no cell of the window lies outside the panel";
    EXPECT_EQ(off, 0) << "cells of the box's window outside its panel differ from the page beneath:" << where;
}

namespace {

// Cells of a message box's window outside its panel (8 px corners) that lie outside `ours` (where
// the screen shows a window of ours) and differ from what the screen showed there before the box
// opened: what the box paints over the desktop. Also how many cells of its panel the screen does not
// show as the box draws them.
struct TOverTheDesktop {
    int Looked = 0, Painted = 0, PanelCells = 0, PanelOff = 0;
    std::string Where;
};
TOverTheDesktop PaintedOverTheDesktop(TvgMessagePopup* popup, TWindow* w, const gui::TPicture& before,
                                      const TWinRect& ours, const std::string& picture)
{
    TOverTheDesktop o;
    if (!w)
        return o;
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ScreenStill();
    const TWinRect b = w->ScreenBounds();
    gui::TPicture screen, around;
    if (!gui::ScreenRegion(b.Left, b.Top, b.Width(), b.Height(), screen))
        return o;
    const int left = std::max(0, b.Left - 30), top = std::max(0, b.Top - 30);
    if (gui::ScreenRegion(left, top, std::min(before.Width, b.Right + 30) - left,
                          std::min(before.Height, b.Bottom + 30) - top, around))
        gui::SavePng(around, gui::ArtefactDir() / (picture + Suffix() + ".png"));
    const gui::TPicture drawn = gui::Composed(*w);
    const TvgRect r = popup->AbsoluteRect();
    constexpr float kRadius = 8;
    for (int y = 0; y < screen.Height; ++y)
        for (int x = 0; x < screen.Width; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const float ax = std::clamp(cx, r.Left + kRadius, r.Right - kRadius);
            const float ay = std::clamp(cy, r.Top + kRadius, r.Bottom - kRadius);
            const float d = std::hypot(cx - ax, cy - ay);
            if (d < kRadius - 1.5f) {  // the panel
                ++o.PanelCells;
                o.PanelOff += gui::ChannelDistance(screen.At(x, y), drawn.At(x, y)) > gui::kPictureTolerance;
                continue;
            }
            const int sx = b.Left + x, sy = b.Top + y;
            if (d < kRadius + 1.5f || ours.Contains(sx, sy) || sx < 0 || sy < 0 || sx >= before.Width ||
                sy >= before.Height)
                continue;
            ++o.Looked;
            if (gui::ChannelDistance(screen.At(x, y), before.At(sx, sy)) > 12 && ++o.Painted <= 3)
                o.Where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return o;
}

// The box's panel on the screen, and the desktop (what the screen held before) in every cell looked at
// round it, at the place named.
void ExpectTheDesktopRound(const TOverTheDesktop& seen, const std::string& place)
{
    EXPECT_GT(seen.PanelCells, 0) << "no panel looked at";
    EXPECT_LE(seen.PanelOff, seen.PanelCells / 20) << "the screen does not show the box's panel";
    EXPECT_GT(seen.Looked, 0) << "no cell " << place << " looked at";
    EXPECT_EQ(seen.Painted, 0) << place << " the screen shows what the box painted, not the desktop:" << seen.Where;
}

// Answers the box with Enter, or closes it after a while so that the test does not hang.
void AnswerWithEnter(TvgMessagePopup* popup)
{
    XKey("Return");
    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 3000, [popup] {
        if (MainForm->MessagePopup() == popup)
            if (IvgMessagePopupHost* h = vgMessagePopupHost())
                h->Close(*popup);
    });
}

}  // namespace

// The main window iconified, or shaded to its title bar: a box opened meanwhile stands on the
// desktop, and round its panel the screen shows the desktop, never the main window's last picture.
TEST_F(BoxOverItsOwner, ABoxOverAFoldedMainWindowShowsTheDesktopRoundIt)
{
    if (WindowManagerName().empty())
        GTEST_SKIP() << "iconifying and shading are a window manager's";
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    const uint64_t mainId = MainForm->Window()->NativeId();
    ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    struct Fold {
        const char* name;
        std::function<bool(bool)> set;
    };
    const Fold folds[] = {
        {"iconified",
         [&](bool on) {
             return gui::Run((on ? "xdotool windowminimize --sync " : "xdotool windowactivate --sync ") +
                             std::to_string(mainId)) == 0;
         }},
        {"shaded", [&](bool on) { return AskWindowState(mainId, "_NET_WM_STATE_SHADED", on); }},
    };
    for (const Fold& f : folds) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.set(true));
        EXPECT_TRUE(gui::WaitFor([] { return MainForm->Window()->Folded(); }, 10000)) << "not known as folded";
        gui::ScreenStill();
        gui::TPicture before;
        ASSERT_TRUE(gui::XScreenshot(0, before));
        TOverTheDesktop seen;
        OnDialog([&](TvgMessagePopup* popup) {
            seen = PaintedOverTheDesktop(popup, PopupWindow(popup), before, {},
                                         std::string("box-over-") + f.name + "-main-window");
            AnswerWithEnter(popup);
        });
        MainForm->MessageDialog(1, mbOK, "The connection to the interface was lost.");
        ExpectTheDesktopRound(seen, "round the box");
        ASSERT_TRUE(f.set(false));
        EXPECT_TRUE(gui::WaitFor([] { return !MainForm->Window()->Folded(); }, 10000)) << "still known as folded";
        ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    }
}

// The main window partly past the screen's right edge: the box, kept on the screen, reaches past the
// main window's left side, and there the screen shows the desktop round its panel, not page colour.
TEST_F(BoxOverItsOwner, ABoxKeptOnTheScreenShowsTheDesktopBesideTheMainWindow)
{
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    gui::TPicture before;
    ASSERT_TRUE(gui::XScreenshot(0, before));
    const int left = before.Width - 300, top = 200;
    ASSERT_EQ(gui::Run("xdotool windowmove --sync " + std::to_string(MainForm->Window()->NativeId()) + " " +
                       std::to_string(left) + " " + std::to_string(top)),
              0);
    ASSERT_TRUE(gui::WaitFor([&] {
        return gui::Placed(*MainForm->Window()) && MainForm->Window()->ScreenBounds().Left > before.Width / 2;
    })) << "the main window was not moved";
    gui::ScreenStill();
    ASSERT_TRUE(gui::XScreenshot(0, before));
    const TWinRect main = MainForm->Window()->ScreenBounds();
    TOverTheDesktop seen;
    OnDialog([&](TvgMessagePopup* popup) {
        TWindow* w = PopupWindow(popup);
        ASSERT_NE(w, nullptr);
        EXPECT_LT(w->ScreenBounds().Left, main.Left - 20) << "the box does not reach past the main window";
        seen = PaintedOverTheDesktop(popup, w, before, main, "box-beside-the-main-window");
        AnswerWithEnter(popup);
    });
    MainForm->MessageDialog(2, mbOK, "Saved.");
    ExpectTheDesktopRound(seen, "beside the main window");
}

// The file dialog of "Import configuration from file", opened from the menu page by the keyboard,
// stands above the page, stays there when the user clicks the page beside it, and keeps the
// keyboard (Escape ends it).
TEST_F(BoxOverItsOwner, TheImportFileDialogStaysAboveThePageWhenThePageIsClicked)
{
    FileDialogHook = [](TFileDialogRequest& r) {
        TvgFileDialogOptions o;
        o.Kind = r.Save ? vgFileSave : vgFileOpen;
        o.Filter = r.Filter;
        o.Folder = r.Folder;
        return vgExecuteFileDialog(o).Confirmed;
    };
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    auto dialogWindow = []() -> TWindow* {
        for (TvgForm* f : LiveForms())
            if (f != MainForm && f->Modal() && f->Window() && f->Window()->Visible() &&
                f->Window()->ClientWidth() == 560)
                return f->Window();
        return nullptr;
    };
    bool opened = false, onTop = false, stillOnTop = false, closed = false;
    std::string why, transient;
    // Looked for every 100 ms (the dialog's own loop runs meanwhile), for at most 30 s.
    int polls = 0;
    std::function<void()> onDialog;
    std::function<void()> poll = [&] {
        if (dialogWindow())
            onDialog();
        else if (++polls < 300)
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 100, [&] { poll(); });
    };
    onDialog = [&] {
        opened = true;
        TWindow* w = dialogWindow();
        auto shown = [&] {
            for (int tries = 0; tries < 10; ++tries) {
                gui::ScreenStill(1000);
                const gui::TPicture drawn = gui::Composed(*w);
                const TWinRect box = w->ScreenBounds();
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
        // What a window manager keeps above the main window: a window transient for it.
        if (FILE* p = popen(("xprop -id " + std::to_string(w->NativeId()) + " WM_TRANSIENT_FOR 2>&1").c_str(), "r")) {
            char line[256] = "";
            if (!std::fgets(line, sizeof line, p))
                line[0] = 0;
            pclose(p);
            transient = line;
        }
        const TWinRect main = MainForm->Window()->ScreenBounds();
        XClick(main.Left + 40, main.Bottom - 40);
        gui::ScreenStill();
        stillOnTop = shown();
        gui::TPicture screen;
        if (gui::ScreenRegion(main.Left, main.Top, main.Width(), main.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / ("file-dialog-after-click-beside" + Suffix() + ".png"));
        XKey("Escape");
        // Its loop, further out, ends once this step returns.
        TvgForm* dialog = nullptr;
        for (TvgForm* f : LiveForms())
            if (f->Window() == w)
                dialog = f;
        closed = dialog && gui::WaitFor([dialog] { return dialog->ModalResult() != mrNone; }, 3000);
        if (dialog && !closed)  // ended by the test so that it does not hang
            dialog->SetModalResult(mrCancel);
    };
    // The system configuration sheet, then its import entry.
    TvgVisualObject* fileImport = MenuControl("FileImportButton");
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenCentre(*MenuForm->Scene, *MenuControl("SystemCfgButton"), x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    gui::WaitFor(gui::AnimationsAtRest);
    // Tab to the import entry, then Enter, as a user of the keyboard does.
    for (int tabs = 0; tabs < 12 && MenuForm->Scene->GetFocused() != fileImport; ++tabs) {
        auto* was = MenuForm->Scene->GetFocused();
        XKey("Tab");
        gui::WaitFor([was] { return MenuForm->Scene->GetFocused() != was; }, 3000);
    }
    ASSERT_EQ(MenuForm->Scene->GetFocused(), fileImport);
    poll();
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([&] { return opened && dialogWindow() == nullptr; }, 40000)) << "opened " << opened;
    EXPECT_TRUE(onTop) << why;
    char mainId[32];
    std::snprintf(mainId, sizeof mainId, "# 0x%llx", static_cast<unsigned long long>(MainForm->Window()->NativeId()));
    EXPECT_NE(transient.find(mainId), std::string::npos)
        << "not transient for the main window (" << mainId << "): " << transient;
    EXPECT_TRUE(stillOnTop) << "a click on the page hid the file dialog: " << why;
    EXPECT_TRUE(closed) << "Escape did not reach the file dialog";
}

// Under a window manager: the main window minimised takes an open box with it (and brings it back),
// and the main window activated while the file dialog is open gives the keyboard to the dialog.
TEST_F(BoxOverItsOwner, GoesAndComesWithItsOwnerAndAModalDialogKeepsTheKeyboard)
{
    if (WindowManagerName().empty())
        GTEST_SKIP() << "minimising and activating are a window manager's";
    FileDialogHook = [](TFileDialogRequest& r) {
        TvgFileDialogOptions o;
        o.Kind = r.Save ? vgFileSave : vgFileOpen;
        o.Filter = r.Filter;
        o.Folder = r.Folder;
        return vgExecuteFileDialog(o).Confirmed;
    };
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    const std::string mainId = std::to_string(MainForm->Window()->NativeId());
    ASSERT_EQ(gui::Run("xdotool windowactivate --sync " + mainId), 0);
    // The screen comes to show the window's picture where it stands (shown), or comes not to
    // (!shown), within a bound: the window manager and the repaint take their time.
    auto onScreen = [](TWindow& w, bool shown = true) {
        return gui::WaitFor(
            [&] {
                const gui::TPicture drawn = gui::Composed(w);
                const TWinRect b = w.ScreenBounds();
                gui::TPicture screen;
                const bool same =
                    gui::ScreenRegion(b.Left, b.Top, b.Width(), b.Height(), screen) &&
                    gui::Compare(screen, drawn, gui::kPictureTolerance, size_t(drawn.Cells.size() / 20)).empty();
                return same == shown;
            },
            10000);
    };
    bool shown = false, goneWithOwner = false, back = false;
    OnDialog([&](TvgMessagePopup* popup) {
        TWindow* w = PopupWindow(popup);
        ASSERT_NE(w, nullptr);
        shown = onScreen(*w);
        EXPECT_EQ(gui::Run("xdotool windowminimize --sync " + mainId), 0);
        goneWithOwner = onScreen(*w, false);
        gui::TPicture screen;
        const TWinRect b = w->ScreenBounds();
        if (gui::ScreenRegion(b.Left, b.Top, b.Width(), b.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / "box-with-its-owner-minimised.png");
        EXPECT_EQ(gui::Run("xdotool windowactivate --sync " + mainId), 0);
        back = onScreen(*w);
        XKey("Return");
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 3000, [popup] {
            if (MainForm->MessagePopup() == popup)
                if (IvgMessagePopupHost* h = vgMessagePopupHost())
                    h->Close(*popup);
        });
    });
    EXPECT_EQ(MainForm->MessageDialog(3, mbYes | mbNo, "Continue?"), mrYes) << "Enter did not reach the box";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(goneWithOwner) << "the box stayed on the desktop without its owner";
    EXPECT_TRUE(back) << "the box did not come back with its owner";

    // The file dialog open; the main window activated (as from a task bar): keys reach the dialog.
    std::string typed;
    bool ended = false;
    gui::When([] { return FileDialogForm() != nullptr; },
              [&] {
                  TvgForm* f = FileDialogForm();
                  auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"));
                  gui::RunFor(300);
                  EXPECT_EQ(gui::Run("xdotool windowactivate " + mainId), 0);
                  gui::RunFor(500);
                  EXPECT_EQ(gui::Run("xdotool type --delay 30 abc"), 0);
                  gui::WaitFor([&] { return d->NameBox()->Text() == "abc"; }, 3000);
                  typed = d->NameBox()->Text();
                  gui::SavePng(gui::Composed(*f->Window()),
                               gui::ArtefactDir() / "file-dialog-after-owner-activated.png");
                  XKey("Escape");
                  ended = gui::WaitFor([f] { return f->ModalResult() != mrNone; }, 3000);
                  if (!ended)
                      f->SetModalResult(mrCancel);
              });
    MainForm->ImportXmlDialog();
    EXPECT_EQ(typed, "abc") << "the keys typed after the main window was activated went elsewhere";
    EXPECT_TRUE(ended) << "Escape did not reach the file dialog";
}

class LooksUnderABox : public ShellFixture {};

// Under a question the page is dimmed, and a button disabled there still looks disabled beside an
// enabled one.
TEST_F(LooksUnderABox, DisabledButtonsStayDimmerThanEnabledOnesUnderAQuestion)
{
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    TvgVisualObject& enabled = *MenuControl("SystemCfgButton");
    TvgVisualObject& disabled = *MenuControl("ViewButton");  // no project: nothing to view
    ASSERT_TRUE(enabled.Enabled());
    ASSERT_FALSE(disabled.Enabled());
    gui::WaitFor(gui::AnimationsAtRest);
    const gui::TPicture before = gui::Composed(*MainForm->Window());
    const double ratioBefore = Contrast(before, disabled) / Contrast(before, enabled);
    double ratioUnder = 1;
    OnDialog([&](TvgMessagePopup* popup) {
        gui::RunFor(300);
        gui::WaitFor(gui::AnimationsAtRest);
        const gui::TPicture under = gui::Composed(*MainForm->Window());
        const gui::TPicture shown = WithPopup(popup);
        gui::SavePng(shown, gui::ArtefactDir() / "menu-under-a-question.png");
        ratioUnder = Contrast(under, disabled) / Contrast(under, enabled);
        if (IvgMessagePopupHost* h = vgMessagePopupHost())
            h->Close(*popup);
    });
    MainForm->MessageDialog(3, mbYes | mbNo, "Continue?");
    EXPECT_LT(ratioBefore, 0.9) << "the disabled button stands out as the enabled one";
    // As much fainter than the enabled one as on the page (0.36 and 0.40 when made; 0.68 when the
    // disabled one was dimmed no more than the enabled one).
    EXPECT_LT(ratioUnder, ratioBefore + 0.15)
        << "under the question the disabled button looks nearly enabled (on the page: " << ratioBefore << ")";
}

// The file dialog of "Import configuration from file" in the Italian program: what it draws is in
// Italian (its places, its name label, its buttons and the message for a missing file), no English
// word of its own is drawn.
class ItalianFileDialog : public KeyboardAfterPopups {
protected:
    void TearDown() override
    {
        vgOnTextDrawn = nullptr;
        KeyboardAfterPopups::TearDown();
    }
};

TEST_F(ItalianFileDialog, ShowsItsWordsInItalian)
{
    for (const auto& f : std::filesystem::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/Language"))
        std::filesystem::copy_file(f.path(), dir + "/bin/Language/" + f.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string folder = dir;
    FileDialogHook = [folder](TFileDialogRequest& r) {
        TvgFileDialogOptions o;
        o.Kind = r.Save ? vgFileSave : vgFileOpen;
        o.Filter = r.Filter;
        o.Folder = folder;
        return vgExecuteFileDialog(o).Confirmed;
    };
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_TRUE(TextHandler.SetLanguage("it-IT", true));
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    TvgCustomScene& scene = *MenuForm->Scene;
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenCentre(scene, *MenuControl("SystemCfgButton"), x, y));
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    gui::WaitFor(gui::AnimationsAtRest);
    ASSERT_TRUE(ScreenCentre(scene, *MenuControl("FileImportButton"), x, y));

    std::set<std::string> drawn;
    bool shown = false, refused = false;
    gui::When([] { return FileDialogForm() && FileDialogForm()->Window(); },
              [&] {
                  TvgForm* dialog = FileDialogForm();
                  auto* panel = dynamic_cast<TvgFileDialog*>(dialog->FindComponent("FileDialog"));
                  vgOnTextDrawn = [&](const std::string& text) { drawn.insert(text); };
                  if (!panel) {
                      ADD_FAILURE() << "no file dialog panel";
                      dialog->SetModalResult(mrCancel);
                      return;
                  }
                  panel->Repaint();
                  gui::WaitFor([&] { return drawn.count("Nome:") + drawn.count("Name:") > 0; }, 3000);
                  gui::ScreenStill();
                  gui::WaitFor(gui::AnimationsAtRest);
                  shown = true;
                  gui::SavePng(gui::Composed(*dialog->Window()), gui::ArtefactDir() / "file-dialog-italian.png");
                  // A name that is not there: the message says so in Italian.
                  gui::Run("xdotool type --delay 30 assente.xml");
                  gui::WaitFor([panel] { return panel && panel->NameBox()->Text() == "assente.xml"; }, 3000);
                  XKey("Return");
                  refused = gui::WaitFor([panel] { return panel && !panel->Message().empty(); }, 3000);
                  gui::ScreenStill();
                  gui::WaitFor([&] { return drawn.count(panel->Message()) > 0; }, 3000);
                  gui::SavePng(gui::Composed(*dialog->Window()),
                               gui::ArtefactDir() / "file-dialog-italian-missing.png");
                  vgOnTextDrawn = nullptr;
                  XKey("Escape");
                  if (!gui::WaitFor([dialog] { return dialog->ModalResult() != mrNone; }, 3000))
                      dialog->SetModalResult(mrCancel);  // ended by the test so that it does not hang
              });
    XClick(x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return shown && !FileDialogForm(); }, 40000)) << "the file dialog never showed";
    EXPECT_TRUE(refused) << "no message for a missing file";
    for (const char* italian :
         {"Nome:", "Apri", "Annulla", "Documenti", "File XML (*.xml)", "Il file \"assente.xml\" non esiste."})
        EXPECT_TRUE(drawn.count(italian)) << "not drawn: " << italian;
    for (const char* english :
         {"Name:", "Open", "Cancel", "Documents", "Program folder", "The file \"assente.xml\" does not exist."})
        EXPECT_FALSE(drawn.count(english)) << "drawn in English: " << english;
}

// Left and Right move the ring between a question's buttons as they stand, stopping at the ends;
// Enter then answers with the button the ring is on.
class MessageBoxKeys : public ShellFixture {};

TEST_F(MessageBoxKeys, LeftAndRightMoveTheRingBetweenTheButtons)
{
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    OnDialog([&](TvgMessagePopup* popup) {
        TvgCustomScene* scene = PopupScene(popup);
        TWindow* w = PopupWindow(popup);
        ASSERT_TRUE(scene && w);
        auto ringed = [&] { return scene->GetFocused() ? gui::TextOf(*scene->GetFocused()) : std::string("nothing"); };
        ASSERT_TRUE(gui::WaitFor([&] { return ringed() == "Yes"; }, 3000)) << "the ring starts on " << ringed();
        const struct {
            uint16_t key;
            const char* after;
        } steps[] = {{vk::Right, "No"}, {vk::Right, "Cancel"}, {vk::Right, "Cancel"}, {vk::Left, "No"},
                     {vk::Left, "Yes"}, {vk::Left, "Yes"},     {vk::Right, "No"}};
        for (const auto& step : steps) {
            gui::PressKey(*w, step.key);
            EXPECT_EQ(ringed(), step.after) << (step.key == vk::Left ? "Left" : "Right");
        }
        gui::WaitFor(gui::AnimationsAtRest);
        gui::SaveWindowPng(*scene, gui::ArtefactDir() / "message-box-ring-moved-right.png");
        gui::PressKey(*w, vk::Return);
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 3000, [popup] {
            if (MainForm->MessagePopup() == popup)
                if (IvgMessagePopupHost* h = vgMessagePopupHost())
                    h->Close(*popup);
        });
    });
    EXPECT_EQ(MainForm->MessageDialog(3, mbYes | mbNo | mbCancel, "Continue?"), mrNo);
}

}  // namespace
