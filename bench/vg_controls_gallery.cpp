// The gallery scene of the expanders, popup boxes, image control, state button, Hud window and
// layouts (tests/fixtures/scenes/panels-popups-gallery.vg): read from its text, styled with the
// default style and painted the first time, against a repaint of the same gallery once styled.
// Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_streams.h"

namespace {

constexpr int kWidth = 620, kHeight = 330;

// The whole picture is the one dirty rect, as a window's first paint has it, on the page colour.
void PaintAll(BenchScene& scene)
{
    scene.rects = {vgRect(0, 0, kWidth, kHeight)};
    scene.canvas->BeginScene();
    scene.canvas->SetMatrix(IdentityMatrix);
    scene.canvas->Clear(0xFFF4F6F8);
    scene.canvas->SetMatrix(scene.root->AbsoluteMatrix());
    scene.root->BeforePaint();
    scene.root->Paint();
    scene.root->AfterPaint();
    scene.root->PaintChildren();
    scene.canvas->EndScene();
    scene.rects.clear();
}

const TStreamObject& Gallery()
{
    static const TStreamObject object = [] {
        TFileStream file(JEK_FIXTURES "/scenes/panels-popups-gallery.vg", TFileStream::fmOpenRead);
        const TBytes bytes = file.ReadRest();
        return TextToStreamObject(std::string(bytes.begin(), bytes.end()));
    }();
    return object;
}

std::map<std::string, double>& Means()
{
    static std::map<std::string, double> means;
    return means;
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vgStartBackend();
    vgRegisterControls();
    LoadDefaultStyleRoot();  // read once per process, as in the program
}

void BM_CreateStyleFirstPaint(benchmark::State& state)
{
    Setup();
    BenchScene scene{kWidth, kHeight};
    for (auto _ : state) {
        auto root = std::make_unique<TvgBackground>(nullptr);
        TComponentReader reader;
        reader.ReadInto(Gallery(), *root);
        scene.root = root.get();
        root->SetScene(&scene);
        PaintAll(scene);
        root->SetScene(nullptr);
        scene.root = nullptr;
    }
}

void BM_Repaint(benchmark::State& state)
{
    Setup();
    BenchScene scene{kWidth, kHeight};
    auto root = std::make_unique<TvgBackground>(nullptr);
    TComponentReader reader;
    reader.ReadInto(Gallery(), *root);
    scene.root = root.get();
    root->SetScene(&scene);
    PaintAll(scene);
    for (auto _ : state)
        PaintAll(scene);
    root->SetScene(nullptr);
}

BENCHMARK(BM_CreateStyleFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

// Keeps the mean time per iteration of each run, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0)
                Means()[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double first = Means()["BM_CreateStyleFirstPaint"], repaint = Means()["BM_Repaint"];
    if (first > 0 && repaint > 0)
        std::printf("create + style + first paint = %.1f x a repaint of the styled gallery\n", first / repaint);
    benchmark::Shutdown();
    return 0;
}
