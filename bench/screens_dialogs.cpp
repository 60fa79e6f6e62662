// The module list's dialogs on a private Xvfb: the universal state and command dialogs' first
// Execute against later ones (shown, drawn once, closed), and the CPU of one progress event of the
// firmware dialog, alone and with the paint pass it causes. Prints figures; CPU is the process's.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FirmwarePackages.h"
#include "FirmwareUpdaterFactory.h"
#include "FirmwareUpgradeForm.h"
#include "Folders.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Screens.h"
#include "SettingsStore.h"
#include "ShellApp.h"
#include "UnivCommandModuleConfigForm.h"
#include "UnivStateModuleConfigForm.h"
#include "VirtualDisplay.h"
#include "tools/fwsim/FirmwareSimulator.h"
#include "vg_backend.h"
#include "vg_scene.h"

namespace fs = std::filesystem;

namespace {

// Sums the CPU time of all threads of this process; the X server and the zip child processes are
// not in it. Only differences between two readings mean anything.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Uses the monotonic clock, so setting the system time during a run cannot distort a difference.
double WallMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Takes its own copy, so sorting leaves the caller's samples in order. With an even count it
// returns the upper middle value: 60 samples give index 30, the 31st smallest. An empty list gives
// 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Closes the dialog once it is shown and drawn with nothing left to draw.
void CloseWhenDrawn(TvgForm* form, TvgScene* scene, std::function<void()> close)
{
    // The function re-queues itself, so it holds only a weak pointer to itself; a strong one would
    // form a cycle and never be freed. The queued timer's lambda keeps it alive between turns, and
    // once close() has run nothing queues it again.
    auto step = std::make_shared<std::function<void()>>();
    *step = [form, scene, close, weak = std::weak_ptr<std::function<void()>>(step)] {
        auto self = weak.lock();
        if (form->Modal() && form->Window() && scene->PassCount() > 0 && scene->UpdateRects().empty())
            close();
        else if (self)
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 1, [self] { (*self)(); });
    };
    // The first check is queued rather than called, because the caller has not entered Execute
    // yet. The due time is absolute: now plus 1 ms.
    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 1, [step] { (*step)(); });
}

struct Timing {
    double cpu, wall;
};

// Runs f once between two pairs of clock readings, so f must block until the measured work is
// over.
template <class F>
Timing Time(F&& f)
{
    const double c = CpuMs(), w = WallMs();
    f();
    return {CpuMs() - c, WallMs() - w};
}

// The first run uses modes[0] alone and is reported by itself; the later runs go into the medians.
// modes must not be empty. Four modes over 15 rounds give 60 later samples.
template <class Form>
void ExecuteFirstAndLater(const char* what, Form* form, const std::vector<int>& modes)
{
    auto run = [&](int mode) {
        // Must come before Execute, which holds this thread until the dialog closes; the queued
        // check then runs from the event loop and ends it.
        CloseWhenDrawn(form, form->vgScene, [form] { form->SetModalResult(mrCancel); });
        return Time([&] { form->Execute(mode); });
    };
    const Timing first = run(modes[0]);
    std::vector<double> cpu, wall;
    // The modes alternate inside each round, so with several different modes no run repeats the
    // mode just before it.
    for (int round = 0; round < 15; ++round)
        for (int mode : modes) {
            const Timing t = run(mode);
            cpu.push_back(t.cpu);
            wall.push_back(t.wall);
        }
    std::printf("%s Execute: first %.1f ms CPU (%.1f ms wall); later, median of %zu: %.1f ms CPU (%.1f ms wall)\n",
                what, first.cpu, first.wall, cpu.size(), Median(cpu), Median(wall));
}

}  // namespace

int main()
{
    if (const std::string error = EnsureVirtualDisplay(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows())
        return 1;
    vgStartBackend();
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/jek-bench-dialogs-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string dir = tmpl;
    const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/";
    // Also makes bin, which must exist before zip writes the bundle there.
    fs::create_directories(dir + "/bin/Language");
    // The program's bundle beside its path.
    if (std::system(
            ("cd '" + src + "bundle' && zip -q -X '" + dir + "/bin/jekcfgR.res' strings.txt modeltable.txt style.txt")
                .c_str()) != 0)
        return 1;
    fs::copy_file(src + "Language/common.xml", dir + "/bin/Language/common.xml");
    // Folders and settings roots are redirected before any form is created, so the forms start
    // with the temporary tree in place.
    SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
    SetFolderOverride(FolderKind::Documents, dir + "/Documents");
    SetFolderOverride(FolderKind::LocalAppData, dir + "/data");
    SetFolderOverride(FolderKind::Config, dir + "/config");
    SetSettingsRoot(SettingsScope::User, dir + "/config");
    SetSettingsRoot(SettingsScope::Machine, dir + "/etc");
    SetFormsFolder(src + "forms");

    auto sim = std::make_shared<fwsim::Bench>();
    SetFirmwareUpdaterFactory(fwsim::FactoryOf(sim));
    ResetScreenSlots();
    RegisterUnivModuleDialogs();
    RegisterFirmwareUpgradeDialog();
    InstallScreenSlots();
    SetShellArguments({"-nosplash"});
    CreateShellForms();
    MainForm->Show();
    // Waits until the menu page is drawn and has nothing left to draw, so that start-up painting
    // is not charged to the first dialog.
    loop.RunUntil([] {
        return MainForm->CurrentPage == MenuForm && MenuForm->Scene->PassCount() > 0 &&
               MenuForm->Scene->UpdateRects().empty();
    });

    auto* state = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    auto* command = dynamic_cast<TUnivCommandModuleConfigForm*>(ScreenForm(TScreenSlot::UnivCommandModuleConfig));
    auto* firmware = dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
    // A cast gives null when the slot holds no form or one of another type.
    if (!state || !command || !firmware)
        return 1;
    ExecuteFirstAndLater("state dialog", state, {12, 255, 7, 0});
    ExecuteFirstAndLater("command dialog", command, {7, 255, 15, 3});

    // One firmware whose action reports nothing by itself: the progress events come from here.
    const fs::path stage = fs::path(dir) / "stage";
    fs::create_directories(stage);
    // The 65536 bytes match the size given in the list entry below.
    std::ofstream(stage / "app.hex", std::ios::binary) << std::string(65536, 'x');
    const std::string package = dir + "/meter.fwz";
    if (std::system(("cd '" + stage.string() + "' && zip -q -X '" + package + "' app.hex").c_str()) != 0)
        return 1;
    std::ofstream(dir + "/port") << "";
    Preferences.ComPort = dir + "/port";
    Config.AppDataDir = dir + "/data";
    fwsim::ActionScript silent;
    silent.Packs = 0;
    silent.End = fwsim::ActionScript::Outcome::None;
    sim->Plan.Actions = {silent};
    std::vector<TFirmwareUpgradeForm::TFirmwareToUpgrade> list(1);
    list[0].modelName = "Meter";
    list[0].address = 3;
    list[0].kind = 0x11;
    list[0].package = package;
    list[0].entry = "app.hex";
    list[0].size = 65536;
    // Answers yes to every question, so nobody has to be there to reply.
    firmware->Ask = [](int, uint16_t, const std::string&) { return int(mrYes); };
    firmware->InitUpgrade(list);
    firmware->Show();
    loop.RunUntil([&] { return sim->Actions.size() == 1 && firmware->vgScene->PassCount() > 0; });
    // The opening paint is finished before the clock is read.
    loop.RunUntil([&] { return firmware->vgScene->UpdateRects().empty(); });
    const int events = 2000;
    const double c0 = CpuMs();
    // The event loop does not turn here, so this loop times the handler calls without the paint
    // pass.
    for (int i = 1; i <= events; ++i)
        firmware->UpgradeProgress(nullptr, i, events);
    const double handlerOnly = (CpuMs() - c0) / events;
    const int painted = 200;
    const double c1 = CpuMs();
    for (int i = 1; i <= painted; ++i) {
        firmware->UpgradeProgress(nullptr, i, painted);
        // Drains the redraw after each event, so each one pays for its own painting instead of
        // sharing a pass with the next.
        loop.RunUntil([&] { return firmware->vgScene->UpdateRects().empty(); });
    }
    const double withPaint = (CpuMs() - c1) / painted;
    // The averages are in milliseconds; times 1000 gives microseconds.
    std::printf("firmware dialog progress event: %.1f us CPU (handler), %.1f us CPU with its paint pass\n",
                handlerOnly * 1000, withPaint * 1000);
    firmware->Hide();
    firmware->FormHide(nullptr);

    // The forms go first and pending events are processed, and only then are the factory, the
    // folder overrides and the temporary tree taken away.
    DestroyShellForms();
    loop.ProcessPending();
    SetFirmwareUpdaterFactory(nullptr);
    SetFormsFolder("");
    ClearFolderOverrides();
    fs::remove_all(dir);
    return 0;
}
