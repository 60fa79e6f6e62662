// A job through the busy wait (worker thread, the GUI loop turning meanwhile) against the same call
// made directly on the GUI thread. The job waits as a field exchange does (the line, not the CPU);
// the counter gui_cpu_ms is the GUI thread's CPU per job while the wait lasts, start_ms the time
// from the call to the job's start on its worker, end_ms from the job's end to the caller's return.
// BM_BusyWaitAgainstDirect times the two in turn within one run (ratio), with the GUI thread's
// sleeps per wait; BM_BusyCursorOnOff and BM_PostedTurn are the two pieces of GUI work a wait adds.
// With JEK_BENCH_SCREEN=1 the loop runs on a private display with a window shown, as in the
// program (its waits are then the window layer's). Pinned, give it a display started off its cores
// (JEK_GUI_DISPLAY): the one it starts itself shares its cores, and the server's work on the wait
// cursor then delays the job's start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "BusyWait.h"
#include "EventLoop.h"
#include "VirtualDisplay.h"
#include "Window.h"

namespace {

// Milliseconds a job waits: a short exchange, and the alarm log's 100 registers at 38400 baud.
int Exchange(int64_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_JobDirect(benchmark::State& state)
{
    TEventLoop::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(Exchange(state.range(0)));
}
BENCHMARK(BM_JobDirect)->Arg(5)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

// The thread alone, without the loop: what a wait costs in starting and joining its worker.
void BM_JobOnNewThread(benchmark::State& state)
{
    for (auto _ : state) {
        int r = 0;
        std::thread t([&] { r = Exchange(state.range(0)); });
        t.join();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_JobOnNewThread)->Arg(5)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_JobThroughBusyWait(benchmark::State& state)
{
    TEventLoop::Instance();
    const double cpu0 = ThreadCpuMs();
    double start = 0, end = 0;
    for (auto _ : state) {
        double called = NowMs(), began = 0, ended = 0;
        benchmark::DoNotOptimize(BusyWait(nullptr, [&] {
            began = NowMs();
            const int r = Exchange(state.range(0));
            ended = NowMs();
            return r;
        }));
        start += began - called;
        end += NowMs() - ended;
    }
    const double n = double(state.iterations());
    state.counters["gui_cpu_ms"] = (ThreadCpuMs() - cpu0) / n;
    state.counters["start_ms"] = start / n;
    state.counters["end_ms"] = end / n;
}
BENCHMARK(BM_JobThroughBusyWait)->Arg(5)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

// The two calls in turn, the order swapped each time, so both meet the same machine: on a loaded
// one two benchmarks run one after the other see different loads. ratio is the busy wait's time
// over the direct call's, both summed over the run.
void BM_BusyWaitAgainstDirect(benchmark::State& state)
{
    TEventLoop::Instance();
    const int64_t ms = state.range(0);
    double direct = 0, busy = 0;
    bool busyFirst = false;
    double busyCpu = 0, toStart = 0, fromEnd = 0;
    uint64_t wakeups = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const double t0 = NowMs();
            if ((turn == 0) == busyFirst) {
                const double c0 = ThreadCpuMs();
                const uint64_t w0 = TEventLoop::Instance().Wakeups();
                double started = 0, ended = 0;
                benchmark::DoNotOptimize(BusyWait(nullptr, [ms, &started, &ended] {
                    started = NowMs();
                    const int r = Exchange(ms);
                    ended = NowMs();
                    return r;
                }));
                const double back = NowMs();
                busyCpu += ThreadCpuMs() - c0;
                wakeups += TEventLoop::Instance().Wakeups() - w0;
                busy += back - t0;
                toStart += started - t0;
                fromEnd += back - ended;
                // The turn after a wait gives the windows their cursors back, as the program's
                // loop does once the caller returns to it: every timed wait starts afresh.
                TEventLoop::Instance().ProcessPending();
            } else {
                benchmark::DoNotOptimize(Exchange(ms));
                direct += NowMs() - t0;
            }
        }
        busyFirst = !busyFirst;
    }
    state.counters["ratio"] = busy / direct;
    state.counters["gui_cpu_ms"] = busyCpu / double(state.iterations());
    // The GUI thread's sleeps per wait: 1 when only the job's end wakes it.
    state.counters["wakeups"] = double(wakeups) / double(state.iterations());
    // Where the wait's own time goes: until the job starts on its worker, and from the job's end
    // until the caller has its result back.
    state.counters["to_start_us"] = toStart * 1000 / double(state.iterations());
    state.counters["from_end_us"] = fromEnd * 1000 / double(state.iterations());
}
// 12 ms: about one read of ten registers at 38400 baud, the shortest exchange of a field job.
BENCHMARK(BM_BusyWaitAgainstDirect)->Arg(5)->Arg(12)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

// What turning the windows busy and back costs the GUI thread (the wait cursor on and off).
void BM_BusyCursorOnOff(benchmark::State& state)
{
    TWindowSystem* windows = TEventLoop::Instance().Windows();
    if (!windows) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        windows->BeginBusy();
        windows->EndBusy();
        TEventLoop::Instance().ProcessPending();  // the cursor comes back in the next turn
    }
}
BENCHMARK(BM_BusyCursorOnOff)->Unit(benchmark::kMicrosecond);

// One turn of the loop with nothing to do but a posted task (the job's end).
void BM_PostedTurn(benchmark::State& state)
{
    TEventLoop& loop = TEventLoop::Instance();
    for (auto _ : state) {
        loop.Post([] {});
        loop.ProcessOne(true);
    }
}
BENCHMARK(BM_PostedTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::unique_ptr<TWindow> window;
    const char* screen = std::getenv("JEK_BENCH_SCREEN");
    if (screen && *screen == '1') {
        if (const std::string error = EnsureVirtualDisplay(); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        TWindowSystem* windows = TEventLoop::Instance().Windows();
        if (!windows)
            return 1;
        TWindowOptions options;
        options.Width = 890;
        options.Height = 640;
        window = windows->CreateWindow(options);
        window->Show();
        TEventLoop::Instance().ProcessPending();
    } else {
        unsetenv("DISPLAY");  // headless: the loop's own condition variable
    }
    benchmark::RunSpecifiedBenchmarks();
    window.reset();
    return 0;
}
