// The memo control with 100,000 lines, measured with a real canvas and its font: opening (setting
// the text, which breaks the lines and lays the scroll box out), typing at the end (the caret
// scrolled into view after each key) and undoing typed text. The baseline copies the text once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_memo.h"
#include "vg_resources.h"

namespace {

constexpr int kLines = 100000;

const std::string& HundredThousandLines()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kLines; ++i)
            t += "Line " + std::to_string(i) + " of the module log, channel " + std::to_string(i % 16) + "\r\n";
        return t;
    }();
    return text;
}

struct Fixture {
    BenchScene scene{640, 480};
    std::unique_ptr<TvgBackground> root = std::make_unique<TvgBackground>(nullptr);
    TvgMemo* memo = nullptr;
    Fixture()
    {
        root->SetBounds(0, 0, 640, 480);
        scene.root = root.get();
        root->SetScene(&scene);
        memo = new TvgMemo(root.get());
        memo->SetBounds(10, 10, 600, 440);
        root->AddObject(memo);
        memo->ApplyResource();
    }
};

void Setup()
{
    static bool done = [] {
        vgStartBackend();
        vgRegisterMemoClasses();
        return true;
    }();
    (void)done;
}

void BaselineCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::string copy = HundredThousandLines();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BaselineCopy)->Unit(benchmark::kMillisecond);

void OpenInControl(benchmark::State& state)
{
    Setup();
    Fixture f;
    f.memo->SetWordWrap(state.range(0) != 0);
    bool flip = false;
    for (auto _ : state) {
        // Alternate two texts so every iteration sets a new one.
        f.memo->SetText(flip ? HundredThousandLines() + "x" : HundredThousandLines());
        flip = !flip;
        benchmark::DoNotOptimize(f.memo->Lines().Count());
    }
}
BENCHMARK(OpenInControl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void TypeAtEndInControl(benchmark::State& state)
{
    Setup();
    Fixture f;
    f.memo->SetText(HundredThousandLines());
    f.memo->SetFocus();
    uint16_t end = vkEnd;
    char32_t none = 0;
    f.memo->KeyDown(end, none, ssCtrl);
    int column = 0;
    for (auto _ : state) {
        uint16_t key = 0;
        char32_t ch = U'x';
        if (++column % 41 == 0) {
            key = vkReturn;
            ch = 0;
        }
        f.memo->KeyDown(key, ch, 0);
    }
}
BENCHMARK(TypeAtEndInControl)->Unit(benchmark::kMicrosecond);

void UndoInControl(benchmark::State& state)
{
    Setup();
    Fixture f;
    f.memo->SetText(HundredThousandLines());
    f.memo->GoToTextEnd();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i) {
            uint16_t key = 0;
            char32_t ch = U'y';
            f.memo->KeyDown(key, ch, 0);
        }
        state.ResumeTiming();
        f.memo->UnDo();
    }
}
BENCHMARK(UndoInControl)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
