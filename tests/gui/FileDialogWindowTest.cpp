// The file dialog and the memo in a real window: choosing with the mouse, refusing to replace a
// file without a yes, and typing into a memo through the window layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_combo.h"
#include "vg_combos.h"
#include "vg_filedialog.h"
#include "vg_form.h"
#include "vg_memo.h"
#include "vg_popup.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_scrollclasses.h"

namespace fs = std::filesystem;

namespace {

// Runs the file dialog, the memo and the combo box in real windows on a virtual display and checks
// them by state, result and pixels. The fixture brings up display, backend and control classes,
// and fills a folder of its own with three small files that the dialog tests work on. Some tests
// put the controls into a form of their own and drive its scene directly. The others call a
// function that returns only when the dialog is answered, so they must queue their answer on the
// event loop first; it then runs inside that call.
class FileDialogWindow : public ::testing::Test {
protected:
    // The display comes first, since the window layer and the backend are started on top of it. A
    // failed ASSERT leaves SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterComboClasses();
        vgRegisterMemoClasses();
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        // The process id keeps test processes that run side by side out of each other's folder.
        // The removal that follows clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("jek-filedialog-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // One letter is enough as content, because these tests choose files by name and never
        // decode them. In the dialog's list the three become File0, File1 and File2, in this
        // order.
        for (const char* f : {"garden.png", "hall.png", "kitchen.png"})
            std::ofstream(dir / f) << "x";
    }
    // Events still queued are handled while the loop exists; after that the loop goes, and the
    // backend it ran on stops last.
    void TearDown() override
    {
        fs::remove_all(dir);
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // Scene and dialog are created with the form as owner, so the returned pointer and the one in
    // scene are good only as long as the caller's form lives. The form is not shown yet: the
    // caller does that and waits for the first paint before clicking.
    TvgFileDialog* FormWithDialog(TvgForm& form, TvgScene*& scene, TvgFileDialogKind Kind)
    {
        form.SetBounds(40, 40, 560, 380);
        form.SetBorderStyle(bsNone);
        scene = new TvgScene(&form);
        scene->SetAlign(alClient);
        auto* dialog = new TvgFileDialog(&form);
        dialog->SetAlign(vaClient);
        scene->AddObject(dialog);
        dialog->SetKind(Kind);
        // Captions and patterns alternate, so this makes two filters: "Pictures" with *.png and
        // "All files" with *. The first is the one in force, and all three files of the folder
        // match it.
        dialog->SetFilter("Pictures|*.png|All files|*");
        // EXPECT, not ASSERT: a gtest ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(dialog->OpenFolder(dir.string()));
        return dialog;
    }
    fs::path dir;
};

TEST_F(FileDialogWindow, OpenChoosesTheClickedFile)
{
    TvgForm form(nullptr);
    TvgScene* scene = nullptr;
    TvgFileDialog* dialog = FormWithDialog(form, scene, vgFileOpen);
    form.Show();
    // Before the first paint pass the rows may have no place yet, and a click by name needs one.
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    ASSERT_TRUE(gui::ClickObject(*scene, "File2"));  // kitchen.png
    // A single click only puts the name into the box. The dialog is not done until OK is clicked,
    // which is why the two are waited for separately.
    ASSERT_TRUE(gui::WaitFor([&] { return dialog->NameBox()->Text() == "kitchen.png"; })) << dialog->NameBox()->Text();
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "file-dialog-open.png");
    ASSERT_TRUE(gui::ClickObject(*scene, "OkButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return dialog->Done(); }));
    EXPECT_TRUE(dialog->Result().Confirmed);
    EXPECT_EQ(dialog->Result().FileName, (dir / "kitchen.png").string());
}

// Walks both answers to the replace question: No must take the question away and leave the dialog
// open, so that the same OK can ask again, and only Yes ends it with the existing file's name.
TEST_F(FileDialogWindow, SaveRefusesToReplaceWithoutAYes)
{
    TvgForm form(nullptr);
    TvgScene* scene = nullptr;
    TvgFileDialog* dialog = FormWithDialog(form, scene, vgFileSave);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    ASSERT_TRUE(gui::TypeInto(*scene, "NameBox", "hall.png"));
    ASSERT_TRUE(gui::WaitFor([&] { return dialog->NameBox()->Text() == "hall.png"; })) << dialog->NameBox()->Text();
    ASSERT_TRUE(gui::ClickObject(*scene, "OkButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return dialog->Asking(); }));
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "file-dialog-replace.png");
    ASSERT_TRUE(gui::ClickObject(*scene, "ReplaceNo"));
    ASSERT_TRUE(gui::WaitFor([&] { return !dialog->Asking(); }));
    // After No the typed name is still in the box, so the next click on OK needs no new typing to
    // raise the question again.
    EXPECT_FALSE(dialog->Done());
    ASSERT_TRUE(gui::ClickObject(*scene, "OkButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return dialog->Asking(); }));
    ASSERT_TRUE(gui::ClickObject(*scene, "ReplaceYes"));
    ASSERT_TRUE(gui::WaitFor([&] { return dialog->Done(); }));
    EXPECT_EQ(dialog->Result().FileName, (dir / "hall.png").string());
}

// The image control's hook runs the dialog in a window of its own until the user answers.
TEST_F(FileDialogWindow, ImageControlHookRunsTheDialogModally)
{
    vgInstallFileDialog();
    int tries = 0;
    // Looks for the dialog among the live forms and posts itself again while there is none. It
    // captures the test's locals by reference, itself included, so a posted copy must not run
    // after the test has ended.
    std::function<void()> answer = [&] {
        for (TvgForm* f : LiveForms())
            if (auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"))) {
                // The break leaves only the search through the forms; control then reaches the
                // retry below, so a folder that did not open is tried again on a later turn.
                if (!d->OpenFolder(dir.string()))
                    break;
                d->SetFileName("garden.png");
                d->Accept();
                return;
            }
        // Bounds the polling: the first run and 499 repeats, then no more posts. A successful
        // answer returns earlier and posts nothing.
        if (++tries < 500)
            TEventLoop::Instance().Post(answer);
    };
    // Posted before the dialog is opened, because the next call does not return until somebody has
    // answered.
    TEventLoop::Instance().Post(answer);
    const TvgOpenDialogResult r = vgOpenFileDialog("*.png;*.jpg");
    // The hook is global to the process, so it is cleared here and does not reach tests that run
    // later.
    vgSetOpenDialogProc(nullptr);
    EXPECT_TRUE(r.Confirmed);
    EXPECT_EQ(r.FileName, (dir / "garden.png").string());
}

// The library's file dialog is a dialog of this program: it opens centred over the form it was
// opened from.
TEST_F(FileDialogWindow, OpensCentredOverItsOwner)
{
    // The rectangle starts at (200, 150) and is 800 by 600, which puts the centre the dialog has
    // to meet at (600, 450).
    TvgForm owner(nullptr);
    owner.SetBorderStyle(bsNone);
    owner.SetBounds(200, 150, 800, 600);
    auto* scene = new TvgScene(&owner);
    scene->SetAlign(alClient);
    auto* back = new TvgBackground(&owner);
    scene->AddObject(back);
    owner.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && owner.Window() && owner.Window()->Visible(); }));
    // The dialog's options below name no owner; the form with the keyboard focus is the one the
    // dialog is expected to open over.
    owner.Window()->SetFocus();
    gui::Settle();
    TWinRect shown{};
    bool seen = false;
    int tries = 0;
    std::function<void()> answer = [&] {
        for (TvgForm* f : LiveForms())
            if (auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"));
                d && f->Window() && f->Window()->Visible()) {
                // Measured anew on every turn, so the check at the end uses the last position,
                // after the window has been placed, and not the first one seen.
                shown = f->Window()->ScreenBounds();
                // A few turns of the loop for its first picture, then a look at the screen.
                if (!seen)
                    tries = 0;
                seen = true;
                // The counter was set back when the dialog was first seen, so it now counts turns
                // since then: 1 to 39 post again, the 40th takes the picture and cancels.
                if (++tries < 40) {
                    TEventLoop::Instance().Post(answer);
                    return;
                }
                gui::TPicture shot;
                // Takes the owner's rectangle from the screen itself, so the picture shows the
                // dialog lying over the form. It is kept for a person to look at; no check depends
                // on it.
                if (gui::ScreenRegion(200, 150, 800, 600, shot))
                    gui::SavePng(shot, gui::ArtefactDir() / "file-dialog-over-its-owner.png");
                d->Cancel();
                return;
            }
        // Reached only while no visible dialog was found; a dialog that has been seen returns
        // above.
        if (++tries < 500)
            TEventLoop::Instance().Post(answer);
    };
    TEventLoop::Instance().Post(answer);
    TvgFileDialogOptions o;
    o.Folder = dir.string();
    const TvgOpenDialogResult r = vgExecuteFileDialog(o);
    EXPECT_FALSE(r.Confirmed);
    // Without a sighting the rectangle would still be all zeros and the centre below would mean
    // nothing.
    ASSERT_TRUE(seen);
    // The middle of the window on the screen: edges at 320 and 880, for example, give (320 + 880)
    // / 2 = 600.
    const int cx = (shown.Left + shown.Right) / 2, cy = (shown.Top + shown.Bottom) / 2;
    EXPECT_NEAR(cx, 200 + 400, 2) << shown.Left << "," << shown.Top;
    EXPECT_NEAR(cy, 150 + 300, 30) << shown.Left << "," << shown.Top;  // a frame may add a title bar
}

// Keys typed on the display's keyboard (xdotool): the name box has the keyboard when the dialog
// opens and Enter opens; Tab and Shift+Tab reach the lists, the arrows move in them, Enter opens a
// folder. What the keys did is read on the dialog's pixels.
TEST_F(FileDialogWindow, KeyboardAloneChoosesAFile)
{
    fs::create_directories(dir / "photos");
    std::ofstream(dir / "photos" / "roof.png") << "x";
    const auto dialogForm = [] {
        for (TvgForm* f : LiveForms())
            if (auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"));
                d && f->Window() && f->Window()->Visible())
                return f;
        return static_cast<TvgForm*>(nullptr);
    };
    // The form's components include more than the scene; the loop stops at the first one that is a
    // scene and gives nullptr if there is none.
    const auto sceneOf = [](TvgForm& f) {
        TvgCustomScene* s = nullptr;
        for (int i = 0; i < f.ComponentCount() && !s; ++i)
            s = dynamic_cast<TvgCustomScene*>(f.Component(i));
        return s;
    };
    // The window gets the display's keyboard once the server shows it.
    const auto focusOn = [](TvgForm& f) {
        // xdotool fails while the server does not know the window as shown, so the command is
        // repeated for up to three seconds until it exits with 0. The messages of the failed tries
        // are dropped.
        const std::string id = std::to_string(f.Window()->NativeId());
        return gui::WaitFor([&] { return gui::Run("xdotool windowfocus --sync " + id + " 2>/dev/null") == 0; }, 3000);
    };
    const auto keys = [](const std::string& k) { return gui::Run("xdotool key --delay 30 " + k) == 0; };
    // Takes a point in the object's own coordinates, moves it to the window's and reads that pixel
    // of the composed picture as 0xAARRGGBB. Points outside the object are allowed, which the
    // accent check on the list's field uses.
    const auto pixelOf = [](TvgForm& f, TvgVisualObject& o, float X, float Y) {
        const TvgPoint p = o.LocalToAbsolute(vgPoint(X, Y));
        return gui::Composed(*f.Window()).At(int(p.X), int(p.Y));
    };
    TvgFileDialogOptions o;
    o.Folder = dir.string();
    o.Filter = "Pictures|*.png";

    // Typed name and Enter.
    gui::When([&] { return dialogForm() != nullptr; },
              [&] {
                  TvgForm& f = *dialogForm();
                  auto* d = dynamic_cast<TvgFileDialog*>(f.FindComponent("FileDialog"));
                  EXPECT_TRUE(gui::WaitFor([&] { return gui::AnimationsAtRest(); }));
                  // Checked before the window is given the display's keyboard: the focus inside
                  // the scene must be set by opening the dialog, not by the test.
                  EXPECT_TRUE(d->NameBox()->IsFocused());
                  EXPECT_TRUE(focusOn(f));
                  // Open carries the accent.
                  auto* ok = dynamic_cast<TvgVisualObject*>(f.FindComponent("OkButton"));
                  EXPECT_EQ(pixelOf(f, *ok, 4, ok->Height() / 2), 0xFF1F6FD1u);
                  EXPECT_EQ(gui::Run("xdotool type --delay 30 hall.png"), 0);
                  EXPECT_TRUE(gui::WaitFor([&] { return d->NameBox()->Text() == "hall.png"; })) << d->NameBox()->Text();
                  gui::Settle();
                  gui::SaveWindowPng(*sceneOf(f), gui::ArtefactDir() / "file-dialog-typed.png");
                  EXPECT_TRUE(keys("Return"));
              });
    TvgOpenDialogResult r = vgExecuteFileDialog(o);
    EXPECT_TRUE(r.Confirmed);
    EXPECT_EQ(r.FileName, (dir / "hall.png").string());

    // The lists by keyboard: Shift+Tab from the name box reaches the files, Down the second file;
    // Shift+Tab the folders, Down and Enter open "photos", Tab its files, Enter opens the file.
    gui::When([&] { return dialogForm() != nullptr; },
              [&] {
                  TvgForm& f = *dialogForm();
                  auto* d = dynamic_cast<TvgFileDialog*>(f.FindComponent("FileDialog"));
                  auto* files = dynamic_cast<TvgVisualObject*>(f.FindComponent("FileList"));
                  auto* folders = dynamic_cast<TvgVisualObject*>(f.FindComponent("FolderList"));
                  EXPECT_TRUE(focusOn(f));
                  // Focus moves back from the name box to the files, whose current row is
                  // garden.png; Down goes on to hall.png, and the name box follows the row.
                  EXPECT_TRUE(keys("shift+Tab Down"));
                  EXPECT_TRUE(gui::WaitFor([&] { return files->IsFocused() && d->NameBox()->Text() == "hall.png"; }))
                      << d->NameBox()->Text();
                  gui::Settle();
                  gui::SaveWindowPng(*sceneOf(f), gui::ArtefactDir() / "file-dialog-keyboard.png");
                  // The second row carries the selection fill, the first not; the list's field the accent.
                  const uint32_t first = pixelOf(f, *files, 150, 2 + 10), second = pixelOf(f, *files, 150, 24 + 10);
                  EXPECT_EQ(first, 0xFFFFFFFFu);
                  EXPECT_NE(second, 0xFFFFFFFFu);
                  // The lowest byte is blue and bits 16 to 23 are red. The accent 0xFF1F6FD1, for
                  // example, has blue 0xD1 above red 0x1F and would pass as bluish.
                  EXPECT_GT(second & 0xFF, (second >> 16) & 0xFF) << std::hex << second;  // bluish
                  // One unit above the list's own top edge, so the pixel belongs to the field
                  // around the list, not to a row.
                  EXPECT_EQ(pixelOf(f, *files, files->Width() / 2, -1), 0xFF1F6FD1u);
                  // From the files back to the folders, where the first row is ".. (up)" and Down
                  // reaches "photos/", which Return opens.
                  EXPECT_TRUE(keys("shift+Tab Down Return"));
                  EXPECT_TRUE(gui::WaitFor([&] {
                      return folders->IsFocused() && d->Model().Folder() == (dir / "photos").string();
                  })) << d->Model().Folder();
                  EXPECT_TRUE(keys("Tab"));
                  // With the keyboard in the list its only file is current, so the name box
                  // already holds roof.png and Return can confirm it.
                  EXPECT_TRUE(gui::WaitFor([&] { return files->IsFocused() && d->NameBox()->Text() == "roof.png"; }))
                      << d->NameBox()->Text();
                  EXPECT_TRUE(keys("Return"));
              });
    r = vgExecuteFileDialog(o);
    EXPECT_TRUE(r.Confirmed);
    EXPECT_EQ(r.FileName, (dir / "photos" / "roof.png").string());
}

// A folder's name typed and Enter open the folder, as a double click on it does; the places list
// marks the place whose folder is shown, and none for another folder.
TEST_F(FileDialogWindow, TypedFolderOpensAndThePlacesFollowTheFolder)
{
    fs::create_directories(dir / "photos");
    std::ofstream(dir / "photos" / "roof.png") << "x";
    const char* home = std::getenv("HOME");
    // The test types this path and compares folders with it, so it needs a home that really
    // exists.
    ASSERT_TRUE(home && *home && fs::is_directory(home));
    // Set only after the steps below have run. An unconfirmed result alone would also come from a
    // dialog that closed before anything was checked.
    bool walked = false;
    gui::When(
        [] {
            return LiveForms().size() > 0 && LiveForms().back()->FindComponent("FileDialog") &&
                   LiveForms().back()->Window() && LiveForms().back()->Window()->Visible();
        },
        [&] {
            TvgForm& f = *LiveForms().back();
            auto* d = dynamic_cast<TvgFileDialog*>(f.FindComponent("FileDialog"));
            auto* places = dynamic_cast<TvgVisualObject*>(f.FindComponent("Places"));
            // A place's row (the first is Home), a little right of its text.
            const auto placeRow = [&](int index) {
                gui::Settle();
                // Rows are 22 high and the first one's middle is near y = 12, so index 0 is read
                // at 12 and index 1 at 34.
                const TvgPoint p = places->LocalToAbsolute(vgPoint(100, 12 + 22 * float(index)));
                return gui::Composed(*f.Window()).At(int(p.X), int(p.Y));
            };
            const auto homeRow = [&] { return placeRow(0); };
            const std::string id = std::to_string(f.Window()->NativeId());
            EXPECT_TRUE(
                gui::WaitFor([&] { return gui::Run("xdotool windowfocus --sync " + id + " 2>/dev/null") == 0; }, 3000));
            EXPECT_TRUE(gui::WaitFor([] { return gui::AnimationsAtRest(); }));
            // The dialog starts in the test's temporary folder, which is not one of the places, so
            // the row must be plain white.
            EXPECT_EQ(homeRow(), 0xFFFFFFFFu) << "a place marked for a folder that is none";
            EXPECT_EQ(gui::Run("xdotool type --delay 30 photos"), 0);
            EXPECT_EQ(gui::Run("xdotool key Return"), 0);
            EXPECT_TRUE(gui::WaitFor([&] { return d->Model().Folder() == (dir / "photos").string(); }, 3000))
                << d->Model().Folder();
            // The box has to be empty after the folder opens, or the path typed next would be
            // added to the old text.
            EXPECT_EQ(d->NameBox()->Text(), "");
            EXPECT_EQ(d->Message(), "");
            // The single quotes keep the shell from splitting a home path that has spaces in it.
            EXPECT_EQ(gui::Run(std::string("xdotool type --delay 30 '") + home + "'"), 0);
            EXPECT_EQ(gui::Run("xdotool key Return"), 0);
            EXPECT_TRUE(gui::WaitFor([&] { return d->Model().Folder() == home; }, 3000)) << d->Model().Folder();
            const uint32_t marked = homeRow();
            gui::SavePng(gui::Composed(*f.Window()), gui::ArtefactDir() / "file-dialog-typed-folder.png");
            EXPECT_NE(marked, 0xFFFFFFFFu) << "the Home place is not marked while its folder is shown";
            EXPECT_GT(marked & 0xFF, (marked >> 16) & 0xFF) << std::hex << marked;  // bluish
            // Without a documents folder of its own, Documents is the home folder too: one mark.
            const std::vector<TvgFilePlace>& shown = d->Model().Places();
            ASSERT_GE(shown.size(), 2u);
            // A condition on the surroundings: only if both places lead to the same folder does
            // the next check show that just one of them is marked.
            EXPECT_EQ(shown[1].Folder, home) << "the test's documents are the home folder";
            EXPECT_EQ(placeRow(1), 0xFFFFFFFFu) << "Documents marked beside Home";
            walked = true;
            // Escape cancels the dialog, which ends the modal call with an unconfirmed result.
            EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
        });
    TvgFileDialogOptions o;
    o.Folder = dir.string();
    o.Filter = "Pictures|*.png";
    EXPECT_FALSE(vgExecuteFileDialog(o).Confirmed);
    EXPECT_TRUE(walked);
}

// Clicks of the display's pointer (xdotool): a double click on a folder opens it, on ".. (up)" goes
// back, on a file opens the file. Opening a folder refills the lists, which frees the row that took
// the double click while its press is still being handled. A third click is a click of its own, as
// it is everywhere: a triple click on ".. (up)" goes up one folder, not two. What opened is read on
// the pixels.
TEST_F(FileDialogWindow, DoubleClicksOpenFoldersAndAFile)
{
    fs::create_directories(dir / "photos" / "old");
    std::ofstream(dir / "photos" / "roof.png") << "x";
    const auto dialogForm = [] {
        for (TvgForm* f : LiveForms())
            if (auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"));
                d && f->Window() && f->Window()->Visible())
                return f;
        return static_cast<TvgForm*>(nullptr);
    };
    // The dark text cells of a row at its place in the window's picture; -1: no such row.
    const auto inkOfRow = [](TvgForm& f, const std::string& row) {
        auto* r = dynamic_cast<TvgVisualObject*>(f.FindComponent(row));
        if (!r)
            return -1;
        const TvgRect b = r->AbsoluteRect();
        const gui::TPicture p = gui::Composed(*f.Window());
        int n = 0;
        // A pixel counts as ink when both blue and red are below 100. Black text does; the accent
        // 0xFF1F6FD1 does not, because its blue is 209 although its red is only 31.
        for (int y = int(b.Top); y < int(b.Bottom); ++y)
            for (int x = int(b.Left); x < int(b.Right); ++x)
                n += (p.At(x, y) & 0xFF) < 100 && ((p.At(x, y) >> 16) & 0xFF) < 100;
        return n;
    };
    // Turns the row's place in the window into screen coordinates, 20 in from its left edge and at
    // half its height, and sends all clicks in one command, 80 ms apart. A row that does not exist
    // gives false and no click is sent.
    const auto clicks = [](TvgForm& f, const std::string& row, int count) {
        auto* r = dynamic_cast<TvgVisualObject*>(f.FindComponent(row));
        const TvgRect b = r ? r->AbsoluteRect() : TvgRect{};
        const TWinRect w = f.Window()->ScreenBounds();
        const int x = w.Left + int(b.Left) + 20, y = w.Top + int((b.Top + b.Bottom) / 2);
        return r && gui::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
                             std::to_string(count) + " --delay 80 1") == 0;
    };
    TvgFileDialogOptions o;
    o.Folder = dir.string();
    o.Filter = "Pictures|*.png";
    gui::When([&] { return dialogForm() != nullptr; },
              [&] {
                  TvgForm& f = *dialogForm();
                  auto* d = dynamic_cast<TvgFileDialog*>(f.FindComponent("FileDialog"));
                  // Waits for the folder instead of comparing at once, as the clicks reach the
                  // dialog through the event loop.
                  const auto in = [&](const fs::path& folder) {
                      return gui::WaitFor([&] { return d->Model().Folder() == folder.string(); });
                  };
                  EXPECT_TRUE(gui::WaitFor([&] { return gui::AnimationsAtRest(); }));
                  // ".. (up)" and "photos/"; three pictures.
                  EXPECT_GT(inkOfRow(f, "Folder1"), 20);
                  EXPECT_GT(inkOfRow(f, "File2"), 20);
                  EXPECT_TRUE(clicks(f, "Folder1", 2));
                  EXPECT_TRUE(in(dir / "photos")) << d->Model().Folder();
                  gui::Settle();
                  gui::SavePng(gui::Composed(*f.Window()),
                               gui::ArtefactDir() / "file-dialog-double-clicked-folder.png");
                  // ".. (up)" and "old/"; one picture, roof.png.
                  EXPECT_GT(inkOfRow(f, "Folder1"), 20);
                  EXPECT_GT(inkOfRow(f, "File0"), 20);
                  // The old rows must be gone after the refill: "photos" has a single picture, so
                  // File1 may not be found any more.
                  EXPECT_EQ(inkOfRow(f, "File1"), -1);
                  EXPECT_TRUE(clicks(f, "Folder1", 2));
                  EXPECT_TRUE(in(dir / "photos" / "old")) << d->Model().Folder();
                  // The first two clicks go from "old" up to "photos". Were the third taken as
                  // another double click, the dialog would end in the folder above.
                  EXPECT_TRUE(clicks(f, "Folder0", 3));
                  EXPECT_TRUE(in(dir / "photos")) << d->Model().Folder();
                  gui::Settle();
                  EXPECT_GT(inkOfRow(f, "Folder1"), 20);
                  // Also confirms the triple click: one folder higher, File0 would be garden.png
                  // and the file name checked at the end would differ.
                  EXPECT_TRUE(clicks(f, "File0", 2));
              });
    const TvgOpenDialogResult r = vgExecuteFileDialog(o);
    EXPECT_TRUE(r.Confirmed);
    EXPECT_EQ(r.FileName, (dir / "photos" / "roof.png").string());
}

TEST_F(FileDialogWindow, MemoTakesTypingThroughTheWindow)
{
    TvgForm form(nullptr);
    form.SetBounds(40, 40, 260, 120);
    form.SetBorderStyle(bsNone);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* memo = new TvgMemo(&form);
    memo->SetName("Notes");
    memo->SetBounds(10, 10, 240, 100);
    scene->AddObject(memo);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    ASSERT_TRUE(gui::TypeInto(*scene, "Notes", "Zone \xC3\xA9 \xF0\x9F\x98\x80"));
    // The text is 12 bytes of UTF-8 but 8 characters: "Zone", a space, the accented letter, a
    // space and the emoji. The length counts characters, not bytes.
    ASSERT_TRUE(gui::WaitFor([&] { return memo->TextLength() == 8; })) << memo->Text();
    gui::PressKey(*form.Window(), vk::Return);
    ASSERT_TRUE(gui::WaitFor([&] { return memo->Lines().Count() == 2; })) << memo->Text();
    // The first Back takes the line break away and joins the lines, the second removes the emoji
    // as one character, which leaves 7.
    gui::PressKey(*form.Window(), vk::Back);
    gui::PressKey(*form.Window(), vk::Back);
    ASSERT_TRUE(gui::WaitFor([&] { return memo->TextLength() == 7; })) << memo->Text();
    EXPECT_EQ(memo->Text(), "Zone \xC3\xA9 ");
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "memo-typed.png");
}

TEST_F(FileDialogWindow, MemoMenuUndoesAndComboListChooses)
{
    TvgForm form(nullptr);
    form.SetBounds(40, 40, 300, 160);
    form.SetBorderStyle(bsNone);
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* memo = new TvgMemo(&form);
    memo->SetName("Notes");
    memo->SetBounds(10, 10, 160, 80);
    scene->AddObject(memo);
    auto* combo = new TvgComboTextBox(&form);
    combo->SetName("Room");
    combo->SetBounds(180, 10, 110, 22);
    for (const char* s : {"Kitchen", "Hallway", "Garage"})
        combo->Items().Add(s);
    scene->AddObject(combo);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    ASSERT_TRUE(gui::TypeInto(*scene, "Notes", "abc"));
    ASSERT_TRUE(gui::WaitFor([&] { return memo->Text() == "abc"; })) << memo->Text();
    ASSERT_TRUE(gui::ClickObject(*scene, "Notes", mbRight));
    // The menu is found as an open popup among the memo's components; closed ones are passed over.
    // It gives nullptr until the right click has been handled, so it can be polled.
    auto openMenu = [&]() -> TvgPopup* {
        for (int i = 0; i < memo->ComponentCount(); ++i)
            if (auto* popup = dynamic_cast<TvgPopup*>(memo->Component(i)); popup && popup->IsOpen())
                return popup;
        return nullptr;
    };
    ASSERT_TRUE(gui::WaitFor([&] { return openMenu() != nullptr; }));
    TvgPopup* menu = openMenu();
    // A popup may have a scene of its own or be shown in the form's scene; clicks and pictures
    // must go to the one that holds it.
    TvgCustomScene* menuScene = menu->PopupScene() ? menu->PopupScene() : scene;
    gui::Settle();
    gui::SaveWindowPng(*menuScene, gui::ArtefactDir() / "memo-menu.png");
    ASSERT_TRUE(gui::ClickObject(*menuScene, "Row0"));  // Undo
    // One Undo takes back the whole typed "abc", not just its last letter.
    ASSERT_TRUE(gui::WaitFor([&] { return memo->Text().empty(); })) << memo->Text();

    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *combo, x, y));
    // The box is 110 wide, so its right edge is 55 from the centre and this click lands 5 inside
    // it.
    gui::Click(*form.Window(), x + 50, y);  // the arrow
    ASSERT_TRUE(gui::WaitFor([&] { return combo->DropDownPopup() && combo->DropDownPopup()->IsOpen(); }));
    TvgCustomScene* listScene = combo->DropDownPopup()->PopupScene() ? combo->DropDownPopup()->PopupScene() : scene;
    gui::Settle();
    gui::SaveWindowPng(*listScene, gui::ArtefactDir() / "combo-list.png");
    ASSERT_NE(combo->ListBox()->ItemByIndex(1), nullptr);
    ASSERT_TRUE(gui::CentreOf(*listScene, *combo->ListBox()->ItemByIndex(1), x, y));
    // The click goes to the window of the scene holding the list, as the item's centre was worked
    // out in that scene's coordinates.
    gui::Click(*listScene->Window(), x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return combo->ItemIndex() == 1; }));
    EXPECT_EQ(combo->Text(), "Hallway");
    // Choosing an item must also close the list, which may happen a little after the index has
    // changed.
    ASSERT_TRUE(gui::WaitFor([&] { return !combo->DroppedDown(); }));
}

}  // namespace
