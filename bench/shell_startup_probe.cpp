// The program's start-up with -nosplash up to the drawn menu page (with every page registered, as
// the program does), then its memory, the time of a page switch to a plain scene, and a walk through
// the program's pages offline, twice, each switch timed and the memory after each walk.
// --write-project <file> writes a project of 32 sets of six modules and ends (shell_startup.sh times
// the start-up with it given by -xml). --field <port> walks the pages that need a field instead, as a
// user does through the buttons, against the Interface on <port>. Ends by itself; shell_startup.sh
// times the whole run from outside. --walks <n> walks n times instead of twice.
#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageCalls.h"
#include "ProjectFile.h"
#include "ScreenRegistry.h"
#include "Screens.h"
#include "SettingsForm.h"
#include "ShellApp.h"
#include "Window.h"
#include "vg_animation.h"
#include "vg_control.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_text_controls.h"

namespace {
long RssKb()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        std::getline(in, key);
    }
    return 0;
}

// Bytes the program holds on the heap (RSS also counts pages the allocator keeps after frees).
long HeapKb()
{
    return long(mallinfo2().uordblks / 1024);
}

TvgObject* FindIn(TvgObject& o, const std::string& name)
{
    if (o.Name() == name)
        return &o;
    for (int i = 0; i < o.ChildrenCount(); ++i)
        if (TvgObject* c = o.GetChild(i))
            if (TvgObject* f = FindIn(*c, name))
                return f;
    return nullptr;
}

TvgObject* FindObject(TvgCustomScene& scene, const std::string& name)
{
    for (int i = 0; i < scene.Count(); ++i)
        if (TvgObject* f = FindIn(*scene.Children(i), name))
            return f;
    return nullptr;
}

// A click in the middle of the named object of the shown page, as the window system delivers one.
bool Press(const std::string& name)
{
    TvgCustomScene* scene = MainForm->CurrentScene;
    auto* v = scene ? dynamic_cast<TvgVisualObject*>(FindObject(*scene, name)) : nullptr;
    TWindow* w = scene ? scene->Window() : nullptr;
    if (!v || !w || !v->Visible() || !v->Enabled()) {
        std::fprintf(stderr, "cannot press %s\n", name.c_str());
        return false;
    }
    const TvgRect r = v->AbsoluteRect();
    const int x = scene->Left() + int((r.Left + r.Right) / 2), y = scene->Top() + int((r.Top + r.Bottom) / 2);
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectMouseMove(*w, x, y);
    ws.InjectMouseButton(*w, mbLeft, true, x, y);
    ws.InjectMouseButton(*w, mbLeft, false, x, y);
    return true;
}

// The shown page drawn whole with no job running (and, before the next press, no animation under way).
bool Drawn()
{
    TvgCustomScene* shown = MainForm->CurrentScene;
    return shown && shown->PassCount() > 0 && shown->UpdateRects().empty() && BusyDepth() == 0;
}

bool Rested()
{
    return Drawn() && (!AniThread || !AniThread->Enabled() || AniThread->Interval() == TvgAniThread::kCaretInterval);
}

// The pages that need a field, twice, as a user goes through them by the buttons: each switch from
// the press to the new page drawn with its jobs done, and the memory after each walk. A message
// nobody expected is told and answered; a step that does not end within its bound ends the run.
// Pages are left by their own buttons, never shown by code: Home and Back stop the live loop, and a
// page read while it runs is refused.
int FieldWalk(const std::string& port, int walks)
{
    TEventLoop& loop = TEventLoop::Instance();
    Preferences.ComPort = port;
    int failures = 0;
    uint64_t watching = 0;
    std::function<void()> watchMessages = [&] {
        if (TvgMessagePopup* popup = MainForm->MessagePopup()) {
            auto* scene = popup->Scene() ? dynamic_cast<TvgCustomScene*>(popup->Scene()->GetComponent()) : nullptr;
            if (scene && scene->PassCount() > 0) {
                auto* text = dynamic_cast<TvgLabel*>(FindObject(*scene, "Message"));
                std::fprintf(stderr, "unexpected message: %s\n", text ? text->Text().c_str() : "?");
                ++failures;
                TWindowSystem& ws = *loop.Windows();
                ws.InjectKey(*scene->Window(), vk::Return, true);
                ws.InjectKey(*scene->Window(), vk::Return, false);
            }
        }
        watching = loop.Add(DefaultClock().MonotonicMs() + 100, watchMessages);
    };
    watching = loop.Add(DefaultClock().MonotonicMs() + 100, watchMessages);
    std::atomic<const char*> current{"start"};
    std::atomic<int64_t> deadline{0};
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        while (!done) {
            const int64_t due = deadline;
            if (due && DefaultClock().MonotonicMs() > due) {
                std::fprintf(stderr, "step %s did not end within its bound; the live loop %s\n", current.load(),
                             ModuleSets.LoopRunning() ? "runs" : "is stopped");
                std::fflush(nullptr);
                _exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto form = [](TScreenSlot slot) { return ScreenForm(slot); };
    struct Step {
        const char* name;
        const char* sheet;  // the menu's sheet pressed before, not timed
        const char* button;
        std::function<TvgForm*()> target;
        std::function<void()> before;  // untimed preparation on the page shown
        bool reads = false;            // the page reads the field once shown
    };
    TvgForm* menu = MenuForm;
    const std::vector<Step> steps = {
        {"read_from_usb", "SystemCfgButton", "UsbImportButton", [&] { return form(TScreenSlot::ModuleList); }, nullptr},
        {"continue", nullptr, "UsbImportContinueButton", [&] { return form(TScreenSlot::ModuleSets); }, nullptr},
        {"module_sets_grid", nullptr, "GridViewButton", [&] { return form(TScreenSlot::ModuleSets); }, nullptr},
        {"module_sets_list", nullptr, "ListViewButton", [&] { return form(TScreenSlot::ModuleSets); }, nullptr},
        {"modules", nullptr, "ModulesButton", [&] { return form(TScreenSlot::Modules); },
         [] {
             auto* list = dynamic_cast<TvgListBox*>(FindObject(*MainForm->CurrentScene, "ListBox"));
             if (list)
                 list->SetItemIndex(0);
         }},
        {"module_sets", nullptr, "BackButton", [&] { return form(TScreenSlot::ModuleSets); }, nullptr},
        {"live_view", nullptr, "ViewButton", [&] { return form(TScreenSlot::View); }, nullptr},
        {"grid_view", nullptr, "GridViewButton", [&] { return form(TScreenSlot::ViewGrid); }, nullptr},
        {"live_view_again", nullptr, "ListViewButton", [&] { return form(TScreenSlot::View); }, nullptr},
        {"menu_from_live_view", nullptr, "HomeButton", [&] { return menu; }, nullptr},
        {"links", "SystemCfgButton", "LinksConfigButton", [&] { return form(TScreenSlot::Links); }, nullptr, true},
        {"menu_from_links", nullptr, "HomeButton", [&] { return menu; }, nullptr},
        {"alarms", nullptr, "AlarmsButton", [&] { return form(TScreenSlot::Alarms); }, nullptr, true},
        {"menu_from_alarms", nullptr, "HomeButton", [&] { return menu; }, nullptr},
        // The live view from the menu, left from its grid view by Home, and the links read again.
        {"live_view_from_menu", nullptr, "ViewButton", [&] { return form(TScreenSlot::View); }, nullptr},
        {"grid_view_again", nullptr, "GridViewButton", [&] { return form(TScreenSlot::ViewGrid); }, nullptr},
        {"menu_from_grid_view", nullptr, "HomeButton", [&] { return menu; }, nullptr},
        {"links_after_grid_view", "SystemCfgButton", "LinksConfigButton", [&] { return form(TScreenSlot::Links); },
         nullptr, true},
        {"menu_from_links_again", nullptr, "HomeButton", [&] { return menu; }, nullptr},
        {"settings", nullptr, "SoftwareCfgButton", [] { return static_cast<TvgForm*>(SettingsForm); }, nullptr},
        {"menu", nullptr, "HomeButton", [&] { return menu; }, nullptr},
    };
    auto settle = [&](int64_t boundMs) {
        deadline = DefaultClock().MonotonicMs() + boundMs;
        loop.RunUntil(Rested);
        loop.ProcessPending();
        MainForm->Window()->Update();
    };
    for (int walk = 1; walk <= walks && failures == 0; ++walk) {
        for (const Step& step : steps) {
            current = step.name;
            if (step.sheet) {
                if (!Press(step.sheet))
                    ++failures;
                settle(10000);
            }
            if (step.before) {
                step.before();
                settle(10000);
            }
            settle(30000);
            const int begun = BusyWaitsBegun();
            const auto s0 = std::chrono::steady_clock::now();
            if (!Press(step.button)) {
                ++failures;
                break;
            }
            deadline = DefaultClock().MonotonicMs() + 120000;
            loop.RunUntil([&] {
                TvgForm* target = step.target();
                return target && MainForm->CurrentPage == target && (!step.reads || BusyWaitsBegun() > begun) &&
                       Drawn();
            });
            loop.ProcessPending();
            MainForm->Window()->Update();
            const double stepUs =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s0).count();
            std::printf("field_switch_us %d %s %.0f\n", walk, step.name, stepUs);
            std::fflush(stdout);
        }
        std::printf("field_rss_kb %d %ld\n", walk, RssKb());
        std::printf("field_heap_kb %d %ld\n", walk, HeapKb());
    }
    done = true;
    watchdog.join();
    loop.Remove(watching);
    if (ModuleSets.LoopRunning()) {
        std::fprintf(stderr, "the live loop still runs after the walk\n");
        ++failures;
    }
    return failures ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // --shown-only ends as soon as the menu is on screen (the timed start-up run).
    bool shownOnly = false;
    std::string writeProject, fieldPort;
    int walks = 2;
    std::vector<std::string> args{"-nosplash"};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--shown-only")
            shownOnly = true;
        else if (std::string(argv[i]) == "--write-project" && i + 1 < argc)
            writeProject = argv[++i];
        else if (std::string(argv[i]) == "--field" && i + 1 < argc)
            fieldPort = argv[++i];
        else if (std::string(argv[i]) == "--walks" && i + 1 < argc)
            walks = std::max(1, std::atoi(argv[++i]));
        else
            args.emplace_back(argv[i]);
    }
    // JEK_LAPS=1 tells on stderr the milliseconds since main() at each step of the start.
    const auto start = std::chrono::steady_clock::now();
    const bool laps = std::getenv("JEK_LAPS") != nullptr;
    auto lap = [&](const char* step) {
        if (laps)
            std::fprintf(stderr, "lap %s %.1f\n", step,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    PrepareStartHeap();  // as the program's start does first
    RegisterScreens();
    SetShellArguments(args);
    lap("registered");
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows())
        return 1;
    lap("windows");
    CreateShellForms();
    lap("forms");
    MainForm->Show();
    lap("show");
    loop.RunUntil([] {
        return MainForm->CurrentPage == MenuForm && MenuForm->Scene->PassCount() > 0 &&
               MenuForm->Scene->UpdateRects().empty();
    });
    lap("painted");
    MainForm->Window()->Update();
    lap("updated");
    std::printf("shown_rss_kb %ld\n", RssKb());
    std::printf("shown_heap_kb %ld\n", HeapKb());
    size_t loaded = 0;
    for (const auto& set : ModuleSets.Sets)
        loaded += set->Modules.size();
    std::printf("shown_modules %zu\n", loaded);
    if (!writeProject.empty()) {
        // Breaker with protection, breaker command, contactor, inputs, pulse counter, meter.
        for (int i = 0; i < 32; ++i) {
            auto set = std::make_unique<TModuleSet>();
            set->Address = uint8_t(1 + i);
            set->Name = "Set " + std::to_string(i + 1);
            TModuleSet* added = ModuleSets.AddSet(std::move(set));
            for (int32_t type : {1011, 31, 33, 22, 34, 35}) {
                auto module = std::make_unique<TModule>();
                if (TModuleModel* model = ModuleModels.FindByType(type); model && module->InitFromModel(model, true))
                    added->AddModule(std::move(module));
            }
        }
        size_t modules = 0;
        for (const auto& set : ModuleSets.Sets)
            modules += set->Modules.size();
        SaveProjectFile(ModuleSets, writeProject);
        std::printf("project_modules %zu\n", modules);
        DestroyShellForms();
        return 0;
    }
    if (shownOnly) {
        DestroyShellForms();
        lap("destroyed");
        return 0;
    }

    // A second page to switch to: a plain scene like every page's.
    auto* page = new TvgForm(nullptr);
    auto* scene = new TvgScene(page);
    scene->SetAlign(alClient);
    scene->SetStyle(MainForm->vgResources);
    auto* root = new TvgBackground(page);
    root->SetResource("RootDefaultStyle");
    scene->AddObject(root);
    const int rounds = 50;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        TvgCustomScene* next = (i % 2 == 0) ? static_cast<TvgCustomScene*>(scene) : MenuForm->Scene;
        MainForm->ShowPage(next);
        loop.RunUntil([&] { return next->PassCount() > 0 && next->UpdateRects().empty(); });
        loop.ProcessPending();
        MainForm->Window()->Update();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
    std::printf("page_switch_us %.0f\n", us);

    if (!fieldPort.empty()) {
        const int failed = FieldWalk(fieldPort, walks);
        MainForm->CurrentPage = nullptr;
        page->SetParentForm(nullptr);
        delete page;
        DestroyShellForms();
        return failed;
    }

    // The program's pages that need no field, in a user's order, twice (the project given by -xml,
    // if any): each switch (shown and drawn) and the memory after each walk.
    struct Step {
        const char* name;
        std::function<void()> go;
    };
    const std::vector<Step> steps = {
        {"module_sets",
         [] {
             if (ShellPages.ShowModuleSets)
                 ShellPages.ShowModuleSets(false);
         }},
        {"modules",
         [] {
             if (PageCalls.ShowModules && !ModuleSets.Sets.empty())
                 PageCalls.ShowModules(ModuleSets.Sets.front().get(), false);
         }},
        {"settings",
         [] {
             if (ShellPages.ShowSettings)
                 ShellPages.ShowSettings();
         }},
        {"menu", [] { MainForm->ShowMenu(); }},
    };
    for (int walk = 1; walk <= 2; ++walk) {
        for (const Step& step : steps) {
            const auto s0 = std::chrono::steady_clock::now();
            step.go();
            loop.RunUntil([] {
                TvgCustomScene* shown = MainForm->CurrentScene;
                return shown && shown->PassCount() > 0 && shown->UpdateRects().empty();
            });
            loop.ProcessPending();
            MainForm->Window()->Update();
            const double stepUs =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s0).count();
            if (walk == 2)
                std::printf("walk_switch_us %s %.0f\n", step.name, stepUs);
        }
        std::printf("walk_rss_kb %d %ld\n", walk, RssKb());
        std::printf("walk_heap_kb %d %ld\n", walk, HeapKb());
    }
    MainForm->CurrentPage = nullptr;
    page->SetParentForm(nullptr);
    delete page;
    DestroyShellForms();
    return 0;
}
