// The gallery of the basic controls (every label, panel, bar, button, box and tab kind, 760 x 560)
// created from its object text, styled with the default style and painted for the first time,
// against painting the same gallery again once it stands. Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_streams.h"
#include "vg_tabs.h"

namespace {

// Compares building and first painting a gallery of controls with painting it again. Both
// benchmarks register the classes, read the same object text into a background and attach it to a
// scene. The first does the reading, attaching and painting in every iteration, the second only
// once before its loop. Main starts the backend around both and prints the ratio of their real
// times.
constexpr int kWidth = 760, kHeight = 560;

const std::string& GalleryText()
{
    // The file is read on the first call only, though that call falls inside the first timed
    // iteration if the creating benchmark runs first. A file that cannot be opened gives an empty
    // text.
    static const std::string text = [] {
        std::ifstream in(std::string(JEK_FIXTURES) + "/scenes/basic-controls-gallery.vg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

void Register()
{
    vgRegisterControlClasses();
    for (auto* list : {&vgTextControlClasses(), &vgButtonClasses(), &vgBoxClasses(), &vgTabControlClasses()})
        for (const TClassInfo* c : *list)
            RegisterClass(*c);
}

std::unique_ptr<TvgBackground> Create()
{
    auto root = std::make_unique<TvgBackground>(nullptr);
    TComponentReader reader;
    // The text is parsed again on every call, so parsing is part of the creation time.
    reader.ReadInto(TextToStreamObject(GalleryText()), *root);
    return root;
}

const TvgRect kWhole = vgRect(0, 0, kWidth, kHeight);

void BM_GalleryCreateStylePaint(benchmark::State& state)
{
    Register();
    BenchScene scene{kWidth, kHeight};
    for (auto _ : state) {
        auto root = Create();
        scene.root = root.get();
        root->SetScene(&scene);
        scene.Paint(kWhole);  // styles are applied before the first paint
        // Detached while the root is still alive, since it is destroyed at the end of this
        // iteration and the scene is reused by the next. That destruction is timed too.
        root->SetScene(nullptr);
        scene.root = nullptr;
    }
}
BENCHMARK(BM_GalleryCreateStylePaint)->Unit(benchmark::kMicrosecond);

void BM_GalleryRepaint(benchmark::State& state)
{
    Register();
    BenchScene scene{kWidth, kHeight};
    auto root = Create();
    scene.root = root.get();
    root->SetScene(&scene);
    // Applies the styles outside the loop, leaving pure repaints to be timed.
    scene.Paint(kWhole);
    for (auto _ : state)
        scene.Paint(kWhole);
    root->SetScene(nullptr);
}
BENCHMARK(BM_GalleryRepaint)->Unit(benchmark::kMicrosecond);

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
    const double first = reporter.times["BM_GalleryCreateStylePaint"], again = reporter.times["BM_GalleryRepaint"];
    if (first > 0 && again > 0)
        std::printf("gallery created, styled and painted / painted again: %.2f\n", first / again);
    benchmark::Shutdown();
    vgStopBackend();
    return 0;
}
