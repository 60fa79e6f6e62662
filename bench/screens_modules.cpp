// The modules page: an online save of the outputs editor (through the page, each store on the busy
// wait) against the same writes through the live loop's slot without the page; selecting a module
// and filling its editor, per model type. Runs inside one gtest case, which gives the shell fixture
// its display and folders.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Config.h"
#include "FieldBench.h"
#include "GuiDriver.h"
#include "ModulesSupport.h"
#include "vg_boxes.h"
#include "vg_combos.h"
#include "vg_spinbox.h"

namespace {

class ModulesBench : public ModulesFixture {
protected:
    int WatchdogSeconds() const override { return 1800; }
};

bool ReadByLoop(TModule* m)
{
    return gui::WaitFor(
        [m] {
            for (const char* n : {"Options 1", "Options 2", "Time 1", "Time 2", "Delay 1", "Delay 2"})
                if (!m->FindVariable(n)->Snapshot().Valid)
                    return false;
            return true;
        },
        30000);
}

TEST_F(ModulesBench, Run)
{
    // ---- online: the generic command module of the scenario (group 17)
    auto field = std::make_unique<FieldBench>("editors.json");
    TModuleSet* board = AddSetOf(ModuleSets, 17, "Set 17", {30}, true);
    TModule* command = board->Modules[0].get();
    for (auto& v : command->Variables)
        v->Valid = false;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    Open(board, true);
    ASSERT_TRUE(ReadByLoop(command));
    Select(command);
    Named<TvgStringComboBox>("Gc1ActivationComboBox")->SetItemIndex(0);  // Impulsive: the time is stored too
    Named<TvgStringComboBox>("Gc2ActivationComboBox")->SetItemIndex(0);
    TvgSpinBox* delay = Named<TvgSpinBox>("Gc1DelaySpinBox");

    int flips = 0;
    benchmark::RegisterBenchmark("OutputsSave/page",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         // The edit is the user's, not the save's.
                                         state.PauseTiming();
                                         delay->SetValue(float(++flips % 50));
                                         gui::Settle();
                                         state.ResumeTiming();
                                         page->SaveSelected();
                                     }
                                 })
        ->Iterations(20)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "OutputsSave/loop",
        [&](benchmark::State& state) {
            // The page's writes in its order: options under 0x0F, activation time, delay, per output.
            for (auto _ : state) {
                ++flips;
                for (int n = 1; n <= 2; ++n) {
                    const std::string s = std::to_string(n);
                    const uint32_t o = command->FindVariable("Options " + s)->AsUInt() & 0x0F;
                    if (!command->FindVariable("Options " + s)->WriteUInt(o, 0x0F) ||
                        !command->FindVariable("Time " + s)
                             ->WriteFloat(command->FindVariable("Time " + s)->AsFloat()) ||
                        !command->FindVariable("Delay " + s)
                             ->WriteFloat(n == 1 ? flips % 50 : command->FindVariable("Delay " + s)->AsFloat()))
                        state.SkipWithError("a write failed");
                }
            }
        })
        ->Iterations(20)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

    // ---- offline: selecting a module of each editor type and filling its editor (the field and
    // the loop are gone by then: one run of the library takes every benchmark)
    // The sets are made only then, so the loop never walks groups the field lacks.
    const std::vector<std::vector<int32_t>> groups = {{22, 30, 31, 32, 33, 34}, {35, 36, 37, 44, 49, 50}, {54}};
    std::vector<TModuleSet*> sets;
    auto offline = [&] {
        if (!field)
            return;
        ModuleSets.StopVariablesLoop();
        field.reset();
        for (size_t g = 0; g < groups.size(); ++g)
            sets.push_back(AddSetOf(ModuleSets, uint8_t(20 + g), "Bench " + std::to_string(g), groups[g], true));
    };
    for (size_t g = 0; g < groups.size(); ++g)
        for (int32_t type : groups[g]) {
            benchmark::RegisterBenchmark(
                ("SelectAndFill/" + std::to_string(type)).c_str(),
                [this, g, type, &offline, &sets](benchmark::State& state) {
                    offline();
                    TModuleSet* set = sets[g];
                    if (page->ModuleSet() != set || MainForm->CurrentPage != page || page->Online())
                        Open(set);
                    TModule* m = set->FindByType(type);
                    const int index = IndexOf(m);
                    TvgListBox* list = List();
                    for (auto _ : state) {
                        list->SetItemIndex(-1);
                        list->SetItemIndex(index);
                        gui::Settle();
                    }
                    if (page->SelectedModule() != m)
                        state.SkipWithError("not selected");
                })
                ->Unit(benchmark::kMicrosecond);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::ClearRegisteredBenchmarks();
    offline();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
