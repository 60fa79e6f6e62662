// The memo's text model with 100,000 lines: opening (setting the text), typing at the end and
// undoing. Widths come from a fixed advance per character, so the figures are the model's own
// work; the baseline copies the same text once, for scale.
#include <benchmark/benchmark.h>

#include <string>

#include "vg_memolines.h"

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

float Fixed(std::u32string_view S)
{
    return 7.0f * float(S.size());
}

void BaselineCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::string copy = HundredThousandLines();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BaselineCopy)->Unit(benchmark::kMillisecond);

void Open(benchmark::State& state)
{
    const bool wrap = state.range(0) != 0;
    for (auto _ : state) {
        TvgMemoText m;
        m.SetMeasure(Fixed);
        m.SetContentWidth(200);
        m.SetWordWrap(wrap);
        m.SetText(HundredThousandLines());
        benchmark::DoNotOptimize(m.LineCount());
    }
}
BENCHMARK(Open)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One typed character at the end per iteration, recorded for undo; a line of 40 characters is
// ended with Enter, as a person types.
void TypeAtEnd(benchmark::State& state)
{
    TvgMemoText m;
    m.SetMeasure(Fixed);
    m.SetText(HundredThousandLines());
    int column = 0;
    for (auto _ : state) {
        const std::u32string_view key = ++column % 41 == 0 ? U"\r\n" : U"x";
        m.InsertAfter(m.TextPosToPos(int32_t(m.Chars().size())), key, vgOpt(ioCanUndo) | vgOpt(ioMoveCaret));
    }
    state.counters["lines"] = m.LineCount();
}
BENCHMARK(TypeAtEnd)->Unit(benchmark::kMicrosecond);

// 1,000 characters typed at the end, then undone as one action.
void UndoTyping(benchmark::State& state)
{
    TvgMemoText m;
    m.SetMeasure(Fixed);
    m.SetText(HundredThousandLines());
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i)
            m.InsertAfter(m.TextPosToPos(int32_t(m.Chars().size())), U"y", vgOpt(ioCanUndo));
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.Undo());
    }
}
BENCHMARK(UndoTyping)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
