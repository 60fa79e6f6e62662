// The module-sets page in the program's shell on a private display: Load of 32 sets of 6 modules to
// the first present (again over the same rows, and into a page that had none), against a repaint of
// the built page; the switch to the grid of 32 tiles; a status tick that turns every icon (also
// once each had turned before), and one that turns none, against a full repaint. Runs inside one
// gtest case, which gives the shell fixture its display and folders.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Config.h"
#include "GuiDriver.h"
#include "Hands.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModuleSetsForm.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "Window.h"
#include "vg_buttons.h"
#include "vg_scene.h"
#include "vg_timer.h"

namespace {

class SetsPageBench : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterScreens();
    }
    void TearDown() override
    {
        ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
    }
    int WatchdogSeconds() const override { return 1800; }
};

// JEK_BENCH_SCALE multiplies the runs of the load and the status tick (for a profiler).
int Iterations(int n)
{
    const char* scale = std::getenv("JEK_BENCH_SCALE");
    return scale && std::atoi(scale) > 0 ? n * std::atoi(scale) : n;
}

void FullRepaint(TModuleSetsForm* page)
{
    page->vgScene->InvalidateWhole();
    gui::Settle();
}

TEST_F(SetsPageBench, Run)
{
    Start({"-nosplash"});
    WaitForMenu();
    TModuleSetsForm* page = ModuleSetsFormInstance();
    ASSERT_NE(page, nullptr);
    page->HintTimer->SetInterval(3600000);
    auto makeSets = [] {
        for (int a = 1; a <= 32; ++a) {
            auto set = std::make_unique<TModuleSet>();
            set->Address = uint8_t(a);
            set->Name = "Set " + std::to_string(a);
            TModuleSet* s = ModuleSets.AddSet(std::move(set));
            for (int32_t type : {22, 30, 35, 22, 30, 35}) {
                auto m = std::make_unique<TModule>();
                m->InitFromModel(ModuleModels.FindByType(type), true);
                s->AddModule(std::move(m));
            }
        }
    };
    makeSets();
    ShellPages.ShowModuleSets(false);
    gui::Settle();
    ASSERT_EQ(MainForm->CurrentPage, page);

    benchmark::RegisterBenchmark("Load32Sets/first-present",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         ShellPages.ShowModuleSets(false);
                                         gui::Settle();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations(5));
    // The first load after the program started, or after a project with no sets: every row and
    // tile is made from its style.
    benchmark::RegisterBenchmark("Load32Sets/into-empty-page",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         while (!ModuleSets.Sets.empty())
                                             ModuleSets.RemoveSet(ModuleSets.Sets.back().get());
                                         ShellPages.ShowModuleSets(false);
                                         gui::Settle();
                                         makeSets();
                                         state.ResumeTiming();
                                         ShellPages.ShowModuleSets(false);
                                         gui::Settle();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations(5));
    benchmark::RegisterBenchmark("Load32Sets/repaint-of-built-page",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state)
                                         FullRepaint(page);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);

    // The switch from the list to the grid of 32 tiles (and back, untimed), to the first present.
    auto* toGrid = hands::Named<TvgPathButton>(*page->vgScene, "GridViewButton");
    auto* toList = hands::Named<TvgPathButton>(*page->vgScene, "ListViewButton");
    ASSERT_TRUE(toGrid && toList);
    benchmark::RegisterBenchmark("SwitchToGrid32Tiles/first-present",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         toGrid->OnClick(toGrid);
                                         gui::Settle();
                                         state.PauseTiming();
                                         toList->OnClick(toList);
                                         gui::Settle();
                                         state.ResumeTiming();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations(10));

    // Online (a port that is not there: the loop only marks the modules), each tick after every
    // module's status turned over, so every icon of both views changes. One run of the library
    // takes every benchmark, so the page goes online in the first that needs it.
    bool isOnline = false;
    auto online = [&] {
        if (isOnline)
            return;
        isOnline = true;
        Preferences.ComPort = "/nonexistent/jek-bench-port";
        ShellPages.ShowModuleSets(true);
        gui::Settle();
    };
    int32_t status = 1;
    auto turnAll = [&] {
        status = 3 - status;
        for (const auto& s : ModuleSets.Sets)
            for (const auto& m : s->Modules)
                m->CommStatus = status;
    };
    // Ticks with every icon turned before each; only the tick is timed.
    auto turningTicks = [&](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            turnAll();
            state.ResumeTiming();
            page->UpdateTimer->OnTimer()(page);
            gui::Settle();
        }
    };
    benchmark::RegisterBenchmark("StatusTick/every-icon-turns",
                                 [&](benchmark::State& state) {
                                     online();
                                     turningTicks(state);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations(10));
    // The same once every icon has turned both ways before (its other look is made at its first
    // turn): what a field that comes and goes costs from then on.
    benchmark::RegisterBenchmark("StatusTick/every-icon-turns-steady",
                                 [&](benchmark::State& state) {
                                     online();
                                     for (int warm = 0; warm < 2; ++warm) {
                                         turnAll();
                                         page->UpdateTimer->OnTimer()(page);
                                         gui::Settle();
                                     }
                                     turningTicks(state);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations(10));
    benchmark::RegisterBenchmark("StatusTick/nothing-turns",
                                 [&](benchmark::State& state) {
                                     online();
                                     for (auto _ : state) {
                                         page->UpdateTimer->OnTimer()(page);
                                         gui::Settle();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("StatusTick/full-repaint",
                                 [&](benchmark::State& state) {
                                     online();
                                     for (auto _ : state)
                                         FullRepaint(page);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::ClearRegisteredBenchmarks();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
