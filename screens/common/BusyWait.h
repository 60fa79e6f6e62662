#pragma once
// The busy wait: a call that would block the GUI thread (a field job, a slot or name write through
// the live loop, the read-once pass, stopping the loop, a fixed pause) runs whole on a worker thread
// while the GUI thread keeps turning its loop, so the window repaints and posted tasks run. Meanwhile
// no input reaches any window (a close request neither), every window shows the wait cursor and the
// page's own timers are held; they run again afterwards as they were. The call's result, or its
// exception, is handed back once the job has ended, also when the program quits meanwhile. The
// worker is kept for the next wait.
//
// The job must not touch scene objects, and nothing on the GUI thread may read what the job changes
// (ModuleSets.CommThread, LoopRunning()) until the wait returns.
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class TvgForm;

// Runs Job on a worker thread as above; Page's timers are held (none when null). Rethrows what the
// job threw.
void RunBusy(TvgForm* Page, const std::function<void()>& Job);

template <class F>
auto BusyWait(TvgForm* Page, F&& Job) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        RunBusy(Page, [&] { Job(); });
    } else {
        std::optional<R> result;
        RunBusy(Page, [&] { result.emplace(Job()); });
        return std::move(*result);
    }
}

// Counts the busy waits running now (nested ones count each); for probes in tests.
int BusyDepth();

// Counts the busy waits begun since the start; for probes in tests.
int BusyWaitsBegun();

// For probes in tests: each busy wait posts a task as it begins, which calls Probe with the wait's
// number (as BusyWaitsBegun counts) when the loop runs it while that wait still runs; a wait that
// ended without running its posted tasks (the loop quitting) calls nothing. Null: no probe.
void SetBusyProbe(std::function<void(int Wait)> Probe);
