// The program's start-up with -nosplash up to the drawn menu page, then its memory and the time of a
// page switch. Ends by itself; shell_startup.sh times the whole run from outside.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "EventLoop.h"
#include "MainForm.h"
#include "MenuForm.h"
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
    std::vector<std::string> args{"-nosplash"};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--shown-only")
            shownOnly = true;
        else
            args.emplace_back(argv[i]);
    }
    SetShellArguments(args);
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows()) return 1;
    CreateShellForms();
    MainForm->Show();
    loop.RunUntil([] { return MainForm->CurrentPage == MenuForm && MenuForm->Scene->PassCount() > 0 &&
                              MenuForm->Scene->UpdateRects().empty(); });
    MainForm->Window()->Update();
    std::printf("shown_rss_kb %ld\n", RssKb());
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
    MainForm->CurrentPage = nullptr;
    page->SetParentForm(nullptr);
    delete page;
    DestroyShellForms();
    return 0;
}
