// The window layer's costs on a private Xvfb, at the main window's size (890 x 640):
//   InputToPresent   a key injected through the layer, handled, the changed rect painted and shown;
//   FullPresent      the whole window painted and shown;
//   IdleCpu          processor time of the loop with a shown window and nothing to do for 5 s
//                    (goal 0 %: it sleeps until the next event or deadline).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

#include "Clock.h"
#include "EventLoop.h"
#include "VirtualDisplay.h"
#include "Window.h"

namespace {

class Painter : public IWindowClient {
public:
    TWindow* Window = nullptr;
    uint32_t Colour = 0xFF204060;
    int Keys = 0;
    void Paint(const TWinRect& r) override
    {
        for (int y = r.Top; y < r.Bottom; ++y) {
            uint32_t* row = Window->Pixels() + size_t(y) * Window->Stride();
            for (int x = r.Left; x < r.Right; ++x)
                row[x] = Colour ^ uint32_t((x ^ y) & 0x3F);
        }
    }
    void KeyDown(uint16_t, TShiftState) override
    {
        ++Keys;
        Colour ^= 0x00FFFFFF;
        Window->Invalidate({100, 100, 260, 130});  // a text box's worth
    }
};

std::unique_ptr<TWindow> Shown(Painter& p)
{
    TWindowOptions o;
    o.Width = 890;
    o.Height = 640;
    o.Border = TWindowBorder::None;
    auto w = TEventLoop::Instance().Windows()->CreateWindow(o);
    p.Window = w.get();
    w->SetClient(&p);
    w->Show();
    TEventLoop::Instance().ProcessPending();
    return w;
}

bool Ready(benchmark::State& state)
{
    const std::string e = EnsureVirtualDisplay();
    if (!e.empty() || !TEventLoop::Instance().Windows()) {
        state.SkipWithError(e.empty() ? TEventLoop::Instance().DisplayError().c_str() : e.c_str());
        return false;
    }
    return true;
}

void InputToPresent(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Painter p;
    auto w = Shown(p);
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    for (auto _ : state) {
        ws.InjectKey(*w, 'A', true);
        TEventLoop::Instance().ProcessPending();  // dispatch, paint, show
    }
    state.counters["keys"] = p.Keys;
}
BENCHMARK(InputToPresent)->Unit(benchmark::kMicrosecond);

void FullPresent(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Painter p;
    auto w = Shown(p);
    for (auto _ : state) {
        w->InvalidateAll();
        w->Update();
    }
    state.SetItemsProcessed(state.iterations() * 890 * 640);
}
BENCHMARK(FullPresent)->Unit(benchmark::kMicrosecond);

double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

void IdleCpu(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Painter p;
    auto w = Shown(p);
    TEventLoop& loop = TEventLoop::Instance();
    for (auto _ : state) {
        const double cpu0 = CpuMs();
        const uint64_t wake0 = loop.Wakeups();
        bool done = false;
        loop.Add(DefaultClock().MonotonicMs() + 5000, [&] { done = true; });
        loop.RunUntil([&] { return done; });
        state.counters["cpu_percent"] = (CpuMs() - cpu0) / 5000.0 * 100.0;
        state.counters["wakeups"] = double(loop.Wakeups() - wake0);
    }
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
