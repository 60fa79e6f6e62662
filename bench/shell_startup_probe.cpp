// The program's start-up with -nosplash up to the drawn menu page (with every page registered, as
// the program does), then its memory, the time of a page switch to a plain scene, and a walk through
// the program's pages offline, twice, each switch timed and the memory after each walk.
// --write-project <file> writes a project of 32 sets of six modules and ends (shell_startup.sh times
// the start-up with it given by -xml). Ends by itself; shell_startup.sh times the whole run from outside.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "EventLoop.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ProjectFile.h"
#include "PageCalls.h"
#include "Screens.h"
#include "ShellApp.h"
#include "vg_control.h"
#include "vg_scene.h"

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
}  // namespace

int main(int argc, char** argv)
{
    // --shown-only ends as soon as the menu is on screen (the timed start-up run).
    bool shownOnly = false;
    std::string writeProject;
    std::vector<std::string> args{"-nosplash"};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--shown-only")
            shownOnly = true;
        else if (std::string(argv[i]) == "--write-project" && i + 1 < argc)
            writeProject = argv[++i];
        else
            args.emplace_back(argv[i]);
    }
    RegisterScreens();
    SetShellArguments(args);
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows()) return 1;
    CreateShellForms();
    MainForm->Show();
    loop.RunUntil([] { return MainForm->CurrentPage == MenuForm && MenuForm->Scene->PassCount() > 0 &&
                              MenuForm->Scene->UpdateRects().empty(); });
    MainForm->Window()->Update();
    std::printf("shown_rss_kb %ld\n", RssKb());
    size_t loaded = 0;
    for (const auto& set : ModuleSets.Sets) loaded += set->Modules.size();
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
        for (const auto& set : ModuleSets.Sets) modules += set->Modules.size();
        SaveProjectFile(ModuleSets, writeProject);
        std::printf("project_modules %zu\n", modules);
        DestroyShellForms();
        return 0;
    }
    if (shownOnly) {
        DestroyShellForms();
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

    // The program's pages that need no field, in a user's order, twice (the project given by -xml,
    // if any): each switch (shown and drawn) and the memory after each walk.
    struct Step {
        const char* name;
        std::function<void()> go;
    };
    const std::vector<Step> steps = {
        {"module_sets", [] { if (ShellPages.ShowModuleSets) ShellPages.ShowModuleSets(false); }},
        {"modules", [] {
             if (PageCalls.ShowModules && !ModuleSets.Sets.empty()) PageCalls.ShowModules(ModuleSets.Sets.front().get(), false);
         }},
        {"settings", [] { if (ShellPages.ShowSettings) ShellPages.ShowSettings(); }},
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
            const double stepUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s0).count();
            if (walk == 2) std::printf("walk_switch_us %s %.0f\n", step.name, stepUs);
        }
        std::printf("walk_rss_kb %d %ld\n", walk, RssKb());
    }
    MainForm->CurrentPage = nullptr;
    page->SetParentForm(nullptr);
    delete page;
    DestroyShellForms();
    return 0;
}
