// A grid of 100,000 rows and four columns (400 x 300), its values asked from an event, scrolled from
// the top to the bottom a page at a time and painted after every step, against painting one page
// again without scrolling. Prints the time per page, the ratio to the repaint and the memory the
// grid took (resident size before it was made and after the whole scroll).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_grid.h"
#include "vg_treeview.h"

namespace {

constexpr int kWidth = 420, kHeight = 320, kRows = 100000;

long ResidentKiB()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct GridSetup {
    BenchScene scene{kWidth, kHeight};
    TvgBackground root{nullptr};
    TvgGrid* grid = nullptr;
    GridSetup()
    {
        vgRegisterTreeCalendarGridClasses();
        root.SetBounds(0, 0, kWidth, kHeight);
        scene.root = &root;
        root.SetScene(&scene);
        grid = new TvgGrid(nullptr);
        grid->SetBounds(10, 10, 400, 300);
        grid->SetRowCount(kRows);
        root.AddObject(grid);
        grid->BeginUpdate();
        for (const char* h : {"Name", "Value", "State", "Note"}) {
            auto* c = new TvgColumn(nullptr);
            c->SetHeader(h);
            grid->AddObject(c);
        }
        grid->EndUpdate();
        grid->OnGetValue = [](TPersistent*, int Col, int Row, TVariant& V) {
            std::string text = "r";
            text += std::to_string(Row);
            text += " c";
            text += std::to_string(Col);
            V = TVariant(text);
        };
        grid->ApplyResource();
        grid->Realign();
        scene.Paint(vgRect(0, 0, kWidth, kHeight));
    }
    ~GridSetup() { root.SetScene(nullptr); }
    // One page down, back to the top after the last; true when it wrapped.
    bool PageDown()
    {
        TvgScrollBar* v = grid->VScrollBar();
        const float page = grid->ClientHeight();
        const bool wrap = v->Value() + page > v->Max() - v->ViewportSize();
        v->SetValue(wrap ? 0 : v->Value() + page);
        return wrap;
    }
};

void BM_GridScrollPage(benchmark::State& state)
{
    GridSetup s;
    const TvgRect whole = vgRect(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        s.PageDown();
        s.scene.Paint(whole);
    }
}
BENCHMARK(BM_GridScrollPage)->Unit(benchmark::kMicrosecond);

void BM_GridRepaintPage(benchmark::State& state)
{
    GridSetup s;
    const TvgRect whole = vgRect(0, 0, kWidth, kHeight);
    for (auto _ : state)
        s.scene.Paint(whole);
}
BENCHMARK(BM_GridRepaintPage)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    vgStartBackend();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double page = reporter.times["BM_GridScrollPage"], again = reporter.times["BM_GridRepaintPage"];
    if (page > 0 && again > 0)
        std::printf("one page scrolled and painted: %.1f us; / the same page painted again: %.2f\n", page,
                    page / again);
    if (!std::getenv("JEK_BENCH_NO_MEMORY")) {  // the Qt pairs time only
        const long before = ResidentKiB();
        GridSetup s;
        const long made = ResidentKiB();
        int pages = 1;
        while (!s.PageDown()) {
            s.scene.Paint(vgRect(0, 0, kWidth, kHeight));
            ++pages;
        }
        const long after = ResidentKiB();
        std::printf(
            "%d rows in %d pages; resident KiB: +%ld for the grid, +%ld more after scrolling to the bottom; "
            "%zu cells per column\n",
            kRows, pages, made - before, after - made, s.grid->ColumnByIndex(0)->CellControls().size());
    }
    benchmark::Shutdown();
    vgStopBackend();
    return 0;
}
