// The live view's form without a display, its layout and the program's style read, painting into
// the scene's own buffer. Every value of the set is valid and changes before each refresh, as the
// live loop would change it within a second, so a refresh sets every cell it covers.
//  - BM_RefreshLeaf/<n>: one refresh (UpdateTimerTimer) with leaf n on screen, then the repaint it
//    asked for, for a set of six modules (breaker with protection, breaker command, contactor,
//    inputs, pulse counter, meter); the counter "rects" is the number of areas it asked for.
//  - BM_HarmonicsRefreshWithoutPaint: the same refresh with the scene's updates off (what the page
//    computes and sets, without the drawing).
//  - BM_FullRepaint: the whole page drawn once with the Harmonics leaf on screen; the harmonics
//    refresh (BM_RefreshLeaf of that leaf) is measured against it.
//  - BM_HarmonicsRefreshShare: that refresh and a full repaint in turn, the refresh's share of the
//    repaint (counter "share_pct") from the same stretch of time.
//  - BM_ShowView32: TViewForm::ShowView over 32 sets (filter, rows, tabs and the first leaf's mask,
//    the live loop started on a port that is not there; stopping it is not counted).
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "Config.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ShellApp.h"
#include "ViewForm.h"
#include "vg_combos.h"
#include "vg_form.h"
#include "vg_lists.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_tabs.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TModuleSet* AddSet(uint8_t address, const std::string& name, std::initializer_list<int32_t> types)
{
    auto set = std::make_unique<TModuleSet>();
    set->Address = address;
    set->Name = name;
    TModuleSet* added = ModuleSets.AddSet(std::move(set));
    for (int32_t type : types) {
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.FindByType(type), false);
        added->AddModule(std::move(module));
    }
    return added;
}

// Every variable of the set read, its value moved by one at each call, as measures move within a
// second; flags stay true (states change seldom), so the state leaves set only what moved.
void MoveValues(TModuleSet& set, int step)
{
    for (const auto& m : set.Modules)
        for (const auto& v : m->Variables) {
            v->SetFloat((v->Descriptor->Register % 40) + (step % 2) + 0.25);
            v->ReadStatus = 1;
        }
}

struct Page {
    Page()
    {
        RegisterShellClasses();
        RegisterClass(TViewForm::StaticClassInfo());
        RegisterFormClass<TViewForm>();
        SetFormsFolder(JEK_SOURCE_DIR "/resources/forms");
        ModuleModels.Load(ReadFile(JEK_FIXTURES "/project-models.txt"));
        style.Resource().SetTextStr(ReadFile(JEK_SOURCE_DIR "/resources/bundle/style.txt"));
        form = CreateForm<TViewForm>(nullptr);
        form->vgScene->SetStyle(&style);
        // Off screen: the repaints the page asks for are queued and drawn into the scene's buffer.
        form->vgScene->CreateEmbedded(892, 642, [](TPersistent*) {});
        Preferences.ComPort = "/nonexistent/view-bench";
    }
    // Lists the project's sets with the first selected, without the live loop.
    void List()
    {
        auto* filter = dynamic_cast<TvgStringComboBox*>(form->FindComponent("FilterComboBox"));
        auto& items = filter->Items();
        items.Clear();
        items.Add("(all functions)");
        filter->RebuildItems();
        filter->SetItemIndex(0);
        form->UpdateTimerTimer(nullptr);
    }
    static void Click(TvgTabItem* tab) { static_cast<TvgTabControl*>(tab->Parent())->SetItemIndex(tab->Index()); }
    TvgResources style{nullptr};
    TViewForm* form = nullptr;
};

Page& ThePage()
{
    static auto* page = new Page;
    return *page;
}

struct LeafCase {
    const char* top;
    const char* leaf;
};
const LeafCase kLeaves[] = {
    {"StateTabItem", "StateBreakerTabItem"},
    {"StateTabItem", "StateContactorTabItem"},
    {"StateTabItem", "StateGenericTabItem"},
    {"MeasureTabItem", "MeasureEnergyTabItem"},
    {"MeasureTabItem", "MeasurePowerTabItem"},
    {"MeasureTabItem", "MeasureVifTabItem"},
    {"MeasureTabItem", "MeasureThdTabItem"},
    {"MeasureTabItem", "MeasureHarmonicsTabItem"},
    {"MeasureTabItem", "MeasurePulseEnergyTabItem"},
    {"ProtectionTabItem", "ProtectionStateTabItem"},
    {"ProtectionTabItem", "ProtectionRegulationTabItem"},
    {"ProtectionTabItem", "ProtectionAlarmTabItem"},
    {"ProtectionTabItem", "ProtectionTripsTabItem"},
};

TModuleSet* SixModules()
{
    static TModuleSet* set = nullptr;
    if (!set) {
        while (!ModuleSets.Sets.empty())
            ModuleSets.RemoveSet(ModuleSets.Sets.back().get());
        set = AddSet(10, "Six modules", {1011, 31, 33, 22, 34, 35});
        MoveValues(*set, 0);
        ThePage().List();
    }
    return set;
}

void ShowLeaf(const LeafCase& c)
{
    Page& p = ThePage();
    Page::Click(dynamic_cast<TvgTabItem*>(p.form->FindComponent(c.top)));
    Page::Click(dynamic_cast<TvgTabItem*>(p.form->FindComponent(c.leaf)));
}

void BM_RefreshLeaf(benchmark::State& state)
{
    Page& p = ThePage();
    TModuleSet* set = SixModules();
    const LeafCase& c = kLeaves[state.range(0)];
    ShowLeaf(c);
    TvgTabItem* active = p.form->ActiveLeafTab();
    if (!active || active->Name() != c.leaf) {
        state.SkipWithError((std::string(c.leaf) + " not on screen").c_str());
        return;
    }
    auto* scene = p.form->vgScene;
    scene->UpdateBuffer();
    int step = 0;
    size_t rects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MoveValues(*set, ++step);
        state.ResumeTiming();
        p.form->UpdateTimerTimer(nullptr);
        rects += size_t(scene->GetUpdateRectsCount());
        scene->DrawUpdateRects();
    }
    // The areas a refresh asks for (the scene draws more than 20 as their union).
    state.counters["rects"] = benchmark::Counter(double(rects), benchmark::Counter::kAvgIterations);
    state.SetLabel(c.leaf);
}
BENCHMARK(BM_RefreshLeaf)->DenseRange(0, std::size(kLeaves) - 1)->Unit(benchmark::kMillisecond);

// The harmonics refresh alone: the repaints it asks for are dropped.
void BM_HarmonicsRefreshWithoutPaint(benchmark::State& state)
{
    Page& p = ThePage();
    TModuleSet* set = SixModules();
    ShowLeaf(kLeaves[7]);
    auto* scene = p.form->vgScene;
    scene->UpdateBuffer();
    scene->SetDisableUpdate(true);
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MoveValues(*set, ++step);
        state.ResumeTiming();
        p.form->UpdateTimerTimer(nullptr);
    }
    scene->SetDisableUpdate(false);
}
BENCHMARK(BM_HarmonicsRefreshWithoutPaint)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state)
{
    Page& p = ThePage();
    SixModules();
    ShowLeaf(kLeaves[7]);
    p.form->UpdateTimerTimer(nullptr);
    for (auto _ : state)
        p.form->vgScene->UpdateBuffer();
    state.SetLabel("MeasureHarmonicsTabItem");
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The harmonics refresh (with its drawing) and a full repaint timed in turn within one run, on the
// thread's CPU clock: a change of the machine's load between two benchmarks does not move the share.
void BM_HarmonicsRefreshShare(benchmark::State& state)
{
    Page& p = ThePage();
    TModuleSet* set = SixModules();
    ShowLeaf(kLeaves[7]);
    auto* scene = p.form->vgScene;
    scene->UpdateBuffer();
    int step = 0;
    double refresh = 0, full = 0;
    for (auto _ : state) {
        MoveValues(*set, ++step);
        const double t0 = ThreadCpuMs();
        p.form->UpdateTimerTimer(nullptr);
        scene->DrawUpdateRects();
        const double t1 = ThreadCpuMs();
        scene->UpdateBuffer();
        const double t2 = ThreadCpuMs();
        refresh += t1 - t0;
        full += t2 - t1;
        state.SetIterationTime((t2 - t0) / 1e3);
    }
    state.counters["share_pct"] = full > 0 ? 100 * refresh / full : 0;
    state.counters["refresh_ms"] = benchmark::Counter(refresh, benchmark::Counter::kAvgIterations);
    state.counters["full_ms"] = benchmark::Counter(full, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HarmonicsRefreshShare)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShowView32(benchmark::State& state)
{
    Page& p = ThePage();
    while (!ModuleSets.Sets.empty())
        ModuleSets.RemoveSet(ModuleSets.Sets.back().get());
    static const std::initializer_list<int32_t> kKinds[] = {{1011, 31}, {35}, {33}, {22, 30}, {34}, {1010, 31, 35}};
    for (int i = 0; i < 32; ++i)
        AddSet(static_cast<uint8_t>(40 - i), "Set " + std::to_string(i), kKinds[i % 6]);
    for (auto _ : state) {
        p.form->ShowView();
        state.PauseTiming();
        ModuleSets.StopVariablesLoop();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(dynamic_cast<TvgListBox*>(p.form->FindComponent("ListBox"))->Count()) + " rows");
}
BENCHMARK(BM_ShowView32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
