// A string list box of 10,000 items (240 x 400, rows of 19): filling it, its first paint (the
// shown items take their looks), scrolling it by one page and painting, against painting it again
// as it stands; and the memory one item takes. Prints the ratios to the repaint and the memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_listclasses.h"
#include "vg_lists.h"

namespace {

constexpr int kWidth = 240, kHeight = 400, kItems = 10000;

struct Stand {
    BenchScene scene{kWidth, kHeight};
    TvgBackground root{nullptr};
    TvgStringListBox* list = nullptr;

    Stand()
    {
        root.SetBounds(0, 0, kWidth, kHeight);
        scene.root = &root;
        root.SetScene(&scene);
    }
    ~Stand()
    {
        root.DeleteChildren();
        root.SetScene(nullptr);
    }
    void Fill()
    {
        list = new TvgStringListBox(nullptr);
        list->SetBounds(0, 0, kWidth, kHeight);
        root.AddObject(list);
        list->ApplyResource();
        list->SetTextAlign(vgTextAlignNear);
        list->Items().BeginUpdate();
        for (int i = 0; i < kItems; ++i)
            list->Items().Add("Module " + std::to_string(100000 + i));
        list->Items().EndUpdate();
    }
};

void BM_ListFill(benchmark::State& state)
{
    for (auto _ : state) {
        Stand s;
        s.Fill();
        benchmark::DoNotOptimize(s.list->Count());
        state.PauseTiming();  // the teardown is not the fill
        s.root.DeleteChildren();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond);

// The floor of a fill in this object model: the same 10,000 rows made with their texts and heights,
// attached to nothing, no list, no layout. A fill can't be cheaper than this while each row is a whole
// scene object.
void BM_ListRowsAlone(benchmark::State& state)
{
    std::vector<TvgListBoxItem*> rows(kItems);
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) {
            auto* item = new TvgListBoxItem(nullptr);
            item->SetHeight(19);
            item->SetText("Module " + std::to_string(100000 + i));
            rows[i] = item;
        }
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        for (TvgListBoxItem* item : rows)
            delete item;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListRowsAlone)->Unit(benchmark::kMillisecond);

void BM_ListFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Stand>();
        s->Fill();
        state.ResumeTiming();
        s->scene.Paint();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ListScrollPage(benchmark::State& state)
{
    Stand s;
    s.Fill();
    s.scene.Paint();
    TvgScrollBar* bar = s.list->VScrollBar();
    const float page = bar->ViewportSize();
    for (auto _ : state) {
        float next = bar->Value() + page;
        if (next > bar->Max() - page)
            next = 0;
        bar->SetValue(next);
        s.scene.Paint();
    }
}
BENCHMARK(BM_ListScrollPage)->Unit(benchmark::kMillisecond);

void BM_ListRepaint(benchmark::State& state)
{
    Stand s;
    s.Fill();
    s.scene.Paint();
    for (auto _ : state)
        s.scene.Paint();
}
BENCHMARK(BM_ListRepaint)->Unit(benchmark::kMillisecond);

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

// Bytes the heap holds more once the list is filled (items unstyled), per item.
double BytesPerItem()
{
    Stand s;
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    s.Fill();
    const size_t filled = mallinfo2().uordblks;
    return double(filled - before) / kItems;
}

// The same once the shown items are painted and the whole list has been scrolled through, so that
// every item carries its style clone.
double BytesPerStyledItem()
{
    Stand s;
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    s.Fill();
    TvgScrollBar* bar = s.list->VScrollBar();
    for (float v = 0; v <= bar->Max(); v += bar->ViewportSize()) {
        bar->SetValue(v);
        s.scene.Paint();
    }
    return double(mallinfo2().uordblks - before) / kItems;
}

// With JEK_BENCH_PICTURES set to a folder: the list as first painted, after a page scroll and
// after a scroll to the middle with a row selected, saved there to compare builds by eye or byte.
void SavePictures(const std::string& Folder)
{
    Stand s;
    s.Fill();
    s.scene.Paint();
    s.scene.bitmap.SaveToFile(Folder + "/list-first.png");
    TvgScrollBar* bar = s.list->VScrollBar();
    bar->SetValue(bar->ViewportSize());
    s.scene.Paint();
    s.scene.bitmap.SaveToFile(Folder + "/list-page.png");
    s.list->SetItemIndex(kItems / 2 + 3);
    bar->SetValue(bar->Max() / 2);
    s.scene.Paint();
    s.scene.bitmap.SaveToFile(Folder + "/list-middle.png");
}

}  // namespace

int main(int argc, char** argv)
{
    vgStartBackend();
    vgRegisterListControlClasses();
    if (const char* folder = std::getenv("JEK_BENCH_PICTURES")) {
        SavePictures(folder);
        vgStopBackend();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["BM_ListRepaint"];
    if (base > 0) {
        for (const char* name : {"BM_ListFill", "BM_ListRowsAlone", "BM_ListFirstPaint", "BM_ListScrollPage"})
            std::printf("%s / repaint of the standing list: %.1f\n", name, reporter.times[name] / base);
    }
    if (!std::getenv("JEK_BENCH_NO_MEMORY"))  // the Qt pairs time only
        std::printf("memory per item: %.0f bytes unstyled, %.0f bytes once shown and styled\n", BytesPerItem(),
                    BytesPerStyledItem());
    benchmark::Shutdown();
    vgStopBackend();
    return 0;
}
