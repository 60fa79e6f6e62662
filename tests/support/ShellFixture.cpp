#include "ShellFixture.h"

#include <condition_variable>
#include <mutex>

#include "../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "Folders.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ModuleSets.h"
#include "SceneDriver.h"
#include "SettingsStore.h"
#include "ShellApp.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

fs::path ShellFixture::Fixtures() { return JEK_FIXTURES; }

void ShellFixture::SetUp()
{
    const std::string error = EnsureVirtualDisplay();
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
    vgStartBackend();
    dir = testfiles::FreshDir();
    // The program's bundle, with the catalogue of the project fixtures as its model table.
    WriteBundle(testfiles::ReadFile(std::string(JEK_SOURCE_DIR) + "/resources/bundle/style.txt"));
    SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
    SetFolderOverride(FolderKind::Documents, dir + "/Documents");
    SetFolderOverride(FolderKind::LocalAppData, dir + "/data");
    SetFolderOverride(FolderKind::Config, dir + "/config");
    SetSettingsRoot(SettingsScope::User, dir + "/config");
    SetSettingsRoot(SettingsScope::Machine, dir + "/etc");
    SetFormsFolder(std::string(JEK_SOURCE_DIR) + "/resources/forms");
    fs::create_directories(dir + "/bin/Language");
    fs::copy_file(std::string(JEK_SOURCE_DIR) + "/resources/Language/common.xml", dir + "/bin/Language/common.xml");
    fs::copy_file(std::string(JEK_SOURCE_DIR) + "/resources/Language/model-names.xml", dir + "/bin/Language/model-names.xml");
    ModuleSets.ClearLinks();
    ModuleSets.Sets.clear();
    ModuleSets.Modified = ModuleSets.LoadedFromFile = ModuleSets.LinksRead = false;
    ProjectData = {};
    CmdLineSwitches = {};
    Config = {};
    ShellPages = {};
    FileDialogHook = nullptr;
    // A dialog that never got its answer would hold its modal loop for ever: after a bound, quit
    // every loop so the test fails instead of hanging.
    watchdog = std::jthread([seconds = WatchdogSeconds()](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, stop, std::chrono::seconds(seconds), [] { return false; })) {
            if (stop.stop_requested()) return;
            ADD_FAILURE() << "the test did not end within " << seconds << " s; every loop was told to quit";
            TEventLoop::Instance().Quit(99);
        }
    });
}

void ShellFixture::TearDown()
{
    watchdog = {};
    // A page test may leave the live loop running; it holds the port and walks the sets.
    ModuleSets.StopVariablesLoop();
    DestroyShellForms();
    FileDialogHook = nullptr;
    ShellPages = {};
    ModuleSets.ClearLinks();
    ModuleSets.Sets.clear();
    ModuleSets.Modified = false;
    TEventLoop::Instance().ProcessPending();
    TEventLoop::Shutdown();
    SetFormsFolder("");
    SetSettingsRoot(SettingsScope::User, "");
    SetSettingsRoot(SettingsScope::Machine, "");
    ClearFolderOverrides();
    vgStopBackend();
}

void ShellFixture::WriteBundle(const std::string& style)
{
    const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
    fs::create_directories(dir + "/bin");
    testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                   {"modeltable.txt", testfiles::ReadFile((Fixtures() / "project-models.txt").string())},
                                                   {"style.txt", style}});
}

void ShellFixture::Start(std::vector<std::string> args)
{
    SetShellArguments(std::move(args));
    CreateShellForms();
    MainForm->Show();
}

void ShellFixture::WaitForMenu()
{
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm && !MainForm->StartTimer->Enabled(); }));
    ASSERT_TRUE(gui::WaitFor([] { return MenuForm->Scene->PassCount() > 0 && MenuForm->Scene->UpdateRects().empty(); }));
    gui::WaitFor(gui::AnimationsAtRest);  // state animations of the entries settle
}

void ShellFixture::OnDialog(std::function<void(TvgMessagePopup* popup)> action)
{
    dialogAction = std::move(action);
    dialogTries = 0;
    // Registered from inside an action: the dialog answered is still there for a while, and the
    // next one is told apart by its message.
    if (!dialogActing) dialogAnswered.clear();
    dialogStep = [this] {
        TvgMessagePopup* popup = MainForm ? MainForm->MessagePopup() : nullptr;
        TvgCustomScene* scene = popup ? PopupScene(popup) : nullptr;
        if (scene && !dialogAnswered.empty() && MessageOf(popup) == dialogAnswered) scene = nullptr;
        // Painted once, and settled if it settles: a running animation may keep queueing rects,
        // so after a while the dialog is taken as it is.
        if (scene && scene->PassCount() > 0 && (scene->UpdateRects().empty() || ++dialogTries > 25)) {
            auto act = std::move(dialogAction);
            dialogAction = nullptr;
            dialogAnswered = MessageOf(popup);
            dialogActing = true;
            act(popup);
            dialogActing = false;
            return;
        }
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, dialogStep);
    };
    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, dialogStep);
}

std::string ShellFixture::MessageOf(TvgMessagePopup* popup)
{
    return gui::Find<TvgLabel>(*PopupScene(popup), "Message")->Text();
}

TvgCustomScene* ShellFixture::PopupScene(TvgMessagePopup* p)
{
    return p->Scene() ? dynamic_cast<TvgCustomScene*>(p->Scene()->GetComponent()) : nullptr;
}

TWindow* ShellFixture::PopupWindow(TvgMessagePopup* p)
{
    TvgCustomScene* scene = PopupScene(p);
    TvgForm* form = scene ? TvgForm::FormOf(scene->Owner()) : nullptr;
    return form ? form->Window() : nullptr;
}

gui::TPicture ShellFixture::WithPopup(TvgMessagePopup* p)
{
    // The page under it repaints as disabled and its focus ring fades out while the default
    // button's fades in, in their own time: on a loaded machine that takes longer than usual.
    TWindow* w = PopupWindow(p);
    const int64_t since = DefaultClock().MonotonicMs();
    gui::WaitFor([&] {
        TvgCustomScene* popupScene = PopupScene(p);
        TvgCustomScene* page = MainForm->CurrentScene;
        return DefaultClock().MonotonicMs() - since >= 300 && w && w->Focused() && popupScene &&
               popupScene->UpdateRects().empty() && (!page || page->UpdateRects().empty());
    });
    gui::TPicture main = gui::Composed(*MainForm->Window());
    if (!w) return main;
    const gui::TPicture over = gui::Composed(*w);
    const TWinRect at = w->ScreenBounds(), under = MainForm->Window()->ScreenBounds();
    for (int y = 0; y < over.Height; ++y)
        for (int x = 0; x < over.Width; ++x) {
            const int mx = x + at.Left - under.Left, my = y + at.Top - under.Top;
            if (mx >= 0 && my >= 0 && mx < main.Width && my < main.Height)
                main.Cells[size_t(my) * main.Width + mx] = over.At(x, y);
        }
    return main;
}
