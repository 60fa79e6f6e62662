#include "ShellApp.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <memory>
#include <stdexcept>

#include "EventLoop.h"
#include "Folders.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "QuitSignals.h"
#include "SettingsForm.h"
#include "SplashForm.h"
#include "UiTextHandler.h"
#include "Window.h"
#include "vg_backend.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_layouts.h"
#include "vg_registration.h"
#include "vg_registry.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> args;
    return args;
}
std::vector<TvgForm*>& Created()
{
    static std::vector<TvgForm*> forms;
    return forms;
}
}  // namespace

const std::vector<std::string>& ShellArguments() { return Arguments(); }
void SetShellArguments(std::vector<std::string> Args) { Arguments() = std::move(Args); }

void PrepareStartHeap()
{
    static bool done = false;
    if (done) return;
    done = true;
    // The pages' objects and looks are tens of thousands of small blocks. Taking their memory a
    // small page at a time costs a fault each, in all about a third of the start's CPU; huge
    // pages take it in a few hundred. The step stays the top pad, so the heap's top keeps up to
    // that much freed memory instead of giving it back at once.
    constexpr size_t kStep = size_t(32) << 20, kHuge = size_t(2) << 20, kBlock = 96 << 10;
    mallopt(M_TOP_PAD, int(kStep));
    char* const before = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1)) return;
    // Blocks below the mapping threshold come from the heap: a few of them outgrow its top.
    std::vector<void*> blocks;
    char* after = before;
    for (int i = 0; i < 8 && after == before; ++i) {
        blocks.push_back(malloc(kBlock));
        after = static_cast<char*>(sbrk(0));
    }
    for (void* b : blocks) free(b);
    if (after <= before) return;  // the allocator does not take its memory from the heap
    const uintptr_t from = (reinterpret_cast<uintptr_t>(before) + kHuge - 1) & ~uintptr_t(kHuge - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(after) & ~uintptr_t(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void RegisterShellClasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    vgStartBackend();
    vgRegisterSceneWindowClasses();
    vgRegisterControlClasses();
    vgRegisterControls();
    // Families the palette's table does not list yet are registered for streaming all the same.
    for (auto* list :
         {&vgTextControlClasses(), &vgButtonClasses(), &vgBoxClasses(), &vgTabControlClasses(), &vgLayoutClasses()})
        for (const TClassInfo* c : *list) RegisterClass(*c);
    RegisterClass(TMainForm::StaticClassInfo());
    RegisterClass(TSplashForm::StaticClassInfo());
    RegisterClass(TMenuForm::StaticClassInfo());
    RegisterClass(TSettingsForm::StaticClassInfo());
    RegisterFormClass<TMainForm>();
    RegisterFormClass<TSplashForm>();
    RegisterFormClass<TMenuForm>();
    RegisterFormClass<TSettingsForm>();
    // The controls' own sentences come in the user's language from the common texts; every other
    // text the controls hand over stays as the pages set it.
    SetTranslateProc([](const std::string& Text, std::string& Result) {
        if (Text == vgValueRangeText) Result = TextHandler.GetText("Common", "ValueOutOfRange", Text);
    });
}

void CreateShellForms()
{
    RegisterShellClasses();
    auto& forms = Created();
    forms.push_back(CreateForm<TMainForm>(nullptr));
    forms.push_back(CreateForm<TSplashForm>(nullptr));
    forms.push_back(CreateForm<TMenuForm>(nullptr));
    forms.push_back(CreateForm<TSettingsForm>(nullptr));
    // Every entry from outside asks the updater for a fresh check.
    if (!ShellPages.ShowSettings)
        ShellPages.ShowSettings = [] {
            if (!SettingsForm || !MainForm) return;
            SettingsForm->ShowTab(0, false);
            MainForm->ShowPage(SettingsForm->Scene);
        };
    // The pages of the field, monitoring and link screens follow in their order as they are built.
    for (const auto& make : ShellPages.CreateForms)
        if (TvgForm* f = make(nullptr)) forms.push_back(f);
}

void DestroyShellForms()
{
    auto& forms = Created();
    if (MainForm) {
        MainForm->CurrentPage = nullptr;
        MainForm->CurrentScene = nullptr;
    }
    // Last made, first gone: the pages go before the main window, each taking its child surface out of
    // it. Taking them out with SetParentForm(nullptr) instead would make the shown page a window of its
    // own just before it goes.
    while (!forms.empty()) {
        delete forms.back();
        forms.pop_back();
    }
    MainForm = nullptr;
    MenuForm = nullptr;
    SplashForm = nullptr;
}

bool RestartProgram()
{
    const std::string program = KnownFolder(FolderKind::ProgramFile);
    if (program.empty()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The new instance runs in a session of its own from the program's folder, so closing this
    // one's terminal or process group does not take it along.
    const std::string dir = ProgramDir();
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

int WinMain(const std::vector<std::string>& Args)
{
    PrepareStartHeap();
    SetShellArguments(Args);
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows()) throw std::runtime_error("No display: " + loop.DisplayError());
    loop.ResetQuit();
    struct Cleanup {
        ~Cleanup() { DestroyShellForms(); }
    } cleanup;
    // SIGTERM and SIGINT close the program as its window's close button does; during a field job,
    // once the job has stopped at a safe point, as the window manager's close then does too.
    TQuitSignals quitSignals(loop, [&loop](int) {
        if (MainForm)
            MainForm->CloseFromOutside();
        else
            loop.Quit(0);
    });
    loop.Windows()->CloseWhileBusy = [](TWindow* w) {
        if (MainForm && w == MainForm->Window()) MainForm->CloseFromOutside();
    };
    struct Unhook {
        ~Unhook()
        {
            if (TWindowSystem* ws = TEventLoop::Instance().Windows()) ws->CloseWhileBusy = nullptr;
        }
    } unhook;
    CreateShellForms();
    MainForm->Show();
    int code = loop.Quitting() ? loop.ExitCode() : loop.Run();
    // A start-up error ends the program with 1 however its dialog went away, also when the main
    // window was closed while the dialog was shown.
    if (MainForm && !MainForm->StartupError.empty() && code == 0) code = 1;
    const bool restart = MainForm && MainForm->RestartPending;
    DestroyShellForms();
    if (restart) RestartProgram();
    return code;
}
