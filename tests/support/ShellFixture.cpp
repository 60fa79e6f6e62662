#include "ShellFixture.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "Folders.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "SceneDriver.h"
#include "SettingsStore.h"
#include "ShellApp.h"
#include "UiTextHandler.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

fs::path ShellFixture::Fixtures()
{
    return JEK_FIXTURES;
}

void ShellFixture::SetUp()
{
    // A test without windows before this one may have left the loop, made before the display or
    // while a fake timer queue stood in (and with no queue once it was gone): this test's is its own.
    TEventLoop::Shutdown();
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
    fs::copy_file(std::string(JEK_SOURCE_DIR) + "/resources/Language/model-names.xml",
                  dir + "/bin/Language/model-names.xml");
    ModuleSets.ClearLinks();
    ModuleSets.Sets.clear();
    ModuleSets.Modified = ModuleSets.LoadedFromFile = ModuleSets.LinksRead = false;
    // The start sequence adds the bundle's model table to the catalogue: only this test's.
    ModuleModels.Clear();
    ProjectData = {};
    CmdLineSwitches = {};
    Config = {};
    ShellPages = {};
    FileDialogHook = nullptr;
    ArmWatchdog(WatchdogSeconds());
}

void ShellFixture::ArmWatchdog(int seconds)
{
    // A dialog that never got its answer would hold its modal loop for ever: after a bound, quit
    // every loop so the test fails instead of hanging, saying which box stood open.
    watchdog = std::jthread([seconds](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, stop, std::chrono::seconds(seconds), [] { return false; })) {
            if (stop.stop_requested())
                return;
            ADD_FAILURE() << "the test did not end within " << seconds << " s: " << AskWhatStandsOpen(stop)
                          << "; every loop was told to quit";
            TEventLoop::Instance().Quit(99);
        }
    });
}

std::string ShellFixture::WhatStandsOpen()
{
    std::string open;
    auto say = [&](const std::string& what) { open += (open.empty() ? "" : "; ") + what; };
    if (TvgMessagePopup* popup = MainForm ? MainForm->MessagePopup() : nullptr) {
        TvgCustomScene* scene = PopupScene(popup);
        auto* title = scene ? gui::Find<TvgLabel>(*scene, "Title") : nullptr;
        auto* message = scene ? gui::Find<TvgLabel>(*scene, "Message") : nullptr;
        say("the box \"" + (title ? title->Text() : std::string()) + "\" stood open, saying \"" +
            (message ? message->Text() : std::string()) + "\" (answer it with OnDialog)");
    }
    for (TvgForm* f : LiveForms())
        if (f->Modal() && f->Visible() && !dynamic_cast<TvgPopupForm*>(f))
            say("the modal form " + f->Name() + " stood open");
    if (open.empty())
        say(std::string("no box stood open; the page shown was ") +
            (MainForm && MainForm->CurrentPage ? MainForm->CurrentPage->Name() : "none"));
    return open;
}

std::string ShellFixture::AskWhatStandsOpen(std::stop_token stop)
{
    // Asked on the GUI thread, whose loop (a modal box's, most often) still turns.
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> said = answer->get_future();
    TEventLoop::Instance().Post([answer] { answer->set_value(WhatStandsOpen()); });
    for (int tries = 0; tries < 50 && !stop.stop_requested(); ++tries)
        if (said.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
            return said.get();
    return "the GUI thread did not turn its loop to say what stood open";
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
    // A test that chose a language would leave its texts to the tests after it, and the hooks
    // point into the forms just destroyed: the next start reads the language anew.
    TextHandler = {};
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
    testfiles::WriteZip(dir + "/bin/jekcfgR.res",
                        {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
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
    ASSERT_TRUE(
        gui::WaitFor([] { return MenuForm->Scene->PassCount() > 0 && MenuForm->Scene->UpdateRects().empty(); }));
    gui::WaitFor(gui::AnimationsAtRest);  // state animations of the entries settle
}

void ShellFixture::OnDialog(std::function<void(TvgMessagePopup* popup)> action)
{
    dialogAction = std::move(action);
    dialogTries = 0;
    // Registered from inside an action: the dialog answered is still there for a while, and the
    // next one is told apart by its message.
    if (!dialogActing)
        dialogAnswered.clear();
    dialogStep = [this] {
        TvgMessagePopup* popup = MainForm ? MainForm->MessagePopup() : nullptr;
        TvgCustomScene* scene = popup ? PopupScene(popup) : nullptr;
        if (scene && !dialogAnswered.empty() && MessageOf(popup) == dialogAnswered)
            scene = nullptr;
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

namespace {
// The page under it repaints as disabled and its focus ring fades out while the default button's
// fades in, in their own time: on a loaded machine that takes longer than usual.
void WaitForPopupAtRest(TvgCustomScene* popupScene, TWindow* w)
{
    const int64_t since = DefaultClock().MonotonicMs();
    gui::WaitFor([&] {
        TvgCustomScene* page = MainForm->CurrentScene;
        return DefaultClock().MonotonicMs() - since >= 300 && w && w->Focused() && popupScene &&
               popupScene->UpdateRects().empty() && (!page || page->UpdateRects().empty());
    });
}

// Text ink: the body text's dark colour and its anti-aliased edges, not the accent, the icons or
// the light surfaces.
bool IsInk(uint32_t c)
{
    return std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}) < 110;
}

TvgRect RectOf(TvgVisualObject& o)
{
    return o.AbsoluteRect();
}
}  // namespace

std::string ShellFixture::MessageBoxStrays(TvgMessagePopup* p)
{
    TWindow* w = PopupWindow(p);
    TvgCustomScene* scene = PopupScene(p);
    if (!w || !scene)
        return "no box on screen";
    WaitForPopupAtRest(PopupScene(p), w);
    const gui::TPicture shown = gui::Composed(*w);
    auto* title = gui::Find<TvgLabel>(*scene, "Title");
    auto* message = gui::Find<TvgLabel>(*scene, "Message");
    auto* row = gui::Find<TvgVisualObject>(*scene, "ButtonRow");
    auto* titleText = title ? dynamic_cast<TvgText*>(title->FindResource("text")) : nullptr;
    auto* messageText = message ? dynamic_cast<TvgText*>(message->FindResource("text")) : nullptr;
    if (!titleText || !messageText || !row)
        return "the box lacks its title, message or button row";
    const TvgRect box = RectOf(*p), titleInk = gui::InkOf(*titleText), bar = RectOf(*row);
    // A message that scrolls shows its lines in its scroll box; one that fits, all of them.
    auto* scroll = gui::Find<TvgVisualObject>(*scene, "MessageScrollBox");
    const TvgRect lines = scroll ? RectOf(*scroll) : gui::InkOf(*messageText);
    float buttonsLeft = bar.Right;
    for (int i = 0; i < row->ChildrenCount(); ++i)
        if (auto* b = dynamic_cast<TvgVisualObject*>(row->GetChild(i)); b && b->Visible())
            buttonsLeft = std::min(buttonsLeft, RectOf(*b).Left);
    std::string strays;
    auto inkIn = [&](float left, float top, float right, float bottom) {
        size_t n = 0;
        for (int y = std::max(0, int(std::ceil(top))); y < std::min(shown.Height, int(bottom)); ++y)
            for (int x = std::max(0, int(std::ceil(left))); x < std::min(shown.Width, int(right)); ++x)
                n += IsInk(shown.At(x, y));
        return n;
    };
    auto say = [&](const std::string& what) { strays += (strays.empty() ? "" : "; ") + what; };
    if (lines.Left < box.Left || lines.Right > box.Right || lines.Top < titleInk.Bottom || lines.Bottom > bar.Top)
        say("the message's lines (" + std::to_string(int(lines.Top)) + " to " + std::to_string(int(lines.Bottom)) +
            ") leave the band between the title (" + std::to_string(int(titleInk.Bottom)) + ") and the buttons (" +
            std::to_string(int(bar.Top)) + ")");
    if (size_t n = inkIn(titleInk.Right + 4, box.Top + 1, box.Right - 1, titleInk.Bottom); n > 0)
        say(std::to_string(n) + " ink pixels beside the title");
    if (size_t n = inkIn(box.Left + 1, bar.Top, buttonsLeft - 6, bar.Bottom); n > 0)
        say(std::to_string(n) + " ink pixels beside the buttons");
    if (size_t n = inkIn(box.Left + 1, bar.Bottom + 1, box.Right - 1, box.Bottom - 1); n > 0)
        say(std::to_string(n) + " ink pixels below the buttons");
    if (inkIn(lines.Left, lines.Top, lines.Right, lines.Bottom) == 0)
        say("no text drawn in the message's place");
    for (int i = 0; i < row->ChildrenCount(); ++i) {
        auto* b = dynamic_cast<TvgControl*>(row->GetChild(i));
        auto* caption = b ? dynamic_cast<TvgText*>(b->FindResource("text")) : nullptr;
        if (!caption)
            continue;
        const TvgRect ink = gui::InkOf(*caption), r = RectOf(*b);
        if (ink.Left < r.Left || ink.Right > r.Right)
            say("the caption of " + b->Name() + " is wider than its button");
        if (r.Left < box.Left || r.Right > box.Right)
            say(b->Name() + " stands out of the box");
    }
    return strays;
}

gui::TPicture ShellFixture::WithPopup(TvgMessagePopup* p)
{
    TWindow* w = PopupWindow(p);
    WaitForPopupAtRest(PopupScene(p), w);
    gui::TPicture main = gui::Composed(*MainForm->Window());
    if (!w)
        return main;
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
