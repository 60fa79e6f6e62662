// The grid view's form without a display, its layout and the program's style read, painting into
// the scene's own buffer, over 32 sets of six modules each (breaker with protection, breaker
// command, contactor, inputs, pulse counter, meter). Every value is valid and moves before each
// refresh, as the live loop would move it within a second.
//  - BM_GridShow32: FormShow (32 tiles, none selected) and the repaint it asks for.
//  - BM_GridRefreshTick: one refresh (UpdateTimerTimer) with the sixth tile's callout open, and
//    its repaint; "rects" is the number of areas it asked for.
//  - BM_GridCallout: a tile selected (through -1, as a click does), the callout placed and filled,
//    and the repaint, going round the 32 tiles.
//  - BM_GridFullRepaint: the whole page drawn once with a callout open; the baseline: each of the
//    others is printed at the end as a ratio to it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Config.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ShellApp.h"
#include "ViewGridForm.h"
#include "vg_form.h"
#include "vg_lists.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_timer.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
        RegisterClass(TViewGridForm::StaticClassInfo());
        RegisterFormClass<TViewGridForm>();
        SetFormsFolder(JEK_SOURCE_DIR "/resources/forms");
        ModuleModels.Load(ReadFile(JEK_FIXTURES "/project-models.txt"));
        style.Resource().SetTextStr(ReadFile(JEK_SOURCE_DIR "/resources/bundle/style.txt"));
        for (int i = 0; i < 32; ++i) {
            auto set = std::make_unique<TModuleSet>();
            set->Address = uint8_t(1 + i);
            set->Name = "Set " + std::to_string(i + 1);
            TModuleSet* added = ModuleSets.AddSet(std::move(set));
            for (int32_t type : {1011, 31, 33, 22, 34, 35}) {
                auto module = std::make_unique<TModule>();
                module->InitFromModel(ModuleModels.FindByType(type), false);
                added->AddModule(std::move(module));
            }
            MoveValues(*added, 0);
        }
        form = CreateForm<TViewGridForm>(nullptr);
        form->vgScene->SetStyle(&style);
        // Off screen: the repaints the page asks for are queued and drawn into the scene's buffer.
        form->vgScene->CreateEmbedded(892, 642, [](TPersistent*) {});
        Preferences.ComPort = "/nonexistent/grid-bench";
        grid = dynamic_cast<TvgListBox*>(form->FindComponent("GridBox"));
        Show();
        form->vgScene->UpdateBuffer();
    }
    // The page's own show, hide and timer handlers, as the form and its timer call them.
    void Show() { form->OnShow(form); }
    void Hide() { form->OnHide(form); }
    void Tick() { form->UpdateTimer->OnTimer()(form->UpdateTimer); }
    void Select(int index)
    {
        grid->SetItemIndex(-1);
        grid->SetItemIndex(index);
    }
    TvgResources style{nullptr};
    TViewGridForm* form = nullptr;
    TvgListBox* grid = nullptr;  // the tiles
};

Page& ThePage()
{
    static auto* page = new Page;
    return *page;
}

void BM_GridShow32(benchmark::State& state)
{
    Page& p = ThePage();
    for (auto _ : state) {
        state.PauseTiming();
        p.Hide();
        p.form->vgScene->UpdateBuffer();
        state.ResumeTiming();
        p.Show();
        p.form->vgScene->DrawUpdateRects();
    }
    state.SetLabel(std::to_string(p.grid->Count()) + " tiles");
}
BENCHMARK(BM_GridShow32)->Unit(benchmark::kMillisecond);

void BM_GridRefreshTick(benchmark::State& state)
{
    Page& p = ThePage();
    p.Select(5);
    p.form->vgScene->UpdateBuffer();
    TModuleSet* set = p.form->SelectedSet();
    int step = 0;
    size_t rects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MoveValues(*set, ++step);
        state.ResumeTiming();
        p.Tick();
        rects += size_t(p.form->vgScene->GetUpdateRectsCount());
        p.form->vgScene->DrawUpdateRects();
    }
    state.counters["rects"] = benchmark::Counter(double(rects), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GridRefreshTick)->Unit(benchmark::kMillisecond);

void BM_GridCallout(benchmark::State& state)
{
    Page& p = ThePage();
    int i = 0;
    for (auto _ : state) {
        p.Select(i++ % p.grid->Count());
        p.form->vgScene->DrawUpdateRects();
    }
}
BENCHMARK(BM_GridCallout)->Unit(benchmark::kMillisecond);

void BM_GridFullRepaint(benchmark::State& state)
{
    Page& p = ThePage();
    p.Select(5);
    for (auto _ : state)
        p.form->vgScene->UpdateBuffer();
}
BENCHMARK(BM_GridFullRepaint)->Unit(benchmark::kMillisecond);

// Prints every result as usual, then each one's time as a ratio to the full repaint of this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_.emplace_back(run.benchmark_name(), run.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double base = 0;
        for (const auto& [name, t] : times_)
            if (name.rfind("BM_GridFullRepaint", 0) == 0)
                base = t;
        if (base <= 0)
            return;
        std::printf("against a full repaint of the page (%.3f ms):\n", base);
        for (const auto& [name, t] : times_)
            std::printf("  %-24s %8.3f ms  ratio %.2f\n", name.c_str(), t, t / base);
    }

private:
    std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
