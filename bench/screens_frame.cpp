// A job through the busy wait (worker thread, the GUI loop turning meanwhile) against the same call
// made directly on the GUI thread. The job waits as a field exchange does (the line, not the CPU);
// the counter gui_cpu_ms is the GUI thread's CPU per job while the wait lasts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "BusyWait.h"
#include "EventLoop.h"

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

void BM_JobDirect(benchmark::State& state)
{
    TEventLoop::Instance();
    for (auto _ : state) benchmark::DoNotOptimize(Exchange(state.range(0)));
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
    for (auto _ : state) benchmark::DoNotOptimize(BusyWait(nullptr, [&] { return Exchange(state.range(0)); }));
    state.counters["gui_cpu_ms"] = (ThreadCpuMs() - cpu0) / double(state.iterations());
}
BENCHMARK(BM_JobThroughBusyWait)->Arg(5)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
