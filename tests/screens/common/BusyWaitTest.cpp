// The busy wait headless: the job's result and exception come back once the job has ended, also
// when the program quits meanwhile; its worker serves the next wait; the loop serves posted tasks
// while it waits; the page's timers are held and run again afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "BusyWait.h"
#include "Clock.h"
#include "EventLoop.h"
#include "vg_form.h"
#include "vg_timer.h"

namespace {

// The worker's side of a hand-shake with the GUI thread; a real-time cap only turns a fault into a
// failure instead of a hang.
bool AwaitFlag(const std::atomic<bool>& flag)
{
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > cap)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class BusyWait : public ::testing::Test {
protected:
    void TearDown() override
    {
        TEventLoop::Instance().ResetQuit();
        TEventLoop::Shutdown();
        SetDefaultClock(nullptr);
    }
};

TEST_F(BusyWait, HandsBackTheResultOrTheException)
{
    EXPECT_EQ(::BusyWait(nullptr, [] { return std::string("read"); }), "read");
    int ran = 0;
    ::BusyWait(nullptr, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_THROW(::BusyWait(nullptr, []() -> int { throw std::runtime_error("port gone"); }), std::runtime_error);
    try {
        ::BusyWait(nullptr, [] { throw std::runtime_error("port gone"); });
        ADD_FAILURE() << "no exception came back";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "port gone");
    }
    EXPECT_EQ(BusyDepth(), 0);
}

size_t ThreadsOfProcess()
{
    return size_t(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// A wait does not start and end a thread of its own (that cost more than a short exchange): jobs
// of later waits run on workers earlier ones left, also a wait that follows the last one at once,
// before its worker is back at the pool; a wait nested in a running job gets another worker
// instead of waiting for the busy one.
TEST_F(BusyWait, WaitsReuseTheirWorkersAndANestedOneGetsAnother)
{
    // Counted after a first wait: its worker, and any helper thread a sanitizer starts with the
    // first thread, are there.
    ::BusyWait(nullptr, [] {});
    const size_t before = ThreadsOfProcess();
    for (int i = 0; i < 1000; ++i)
        ::BusyWait(nullptr, [] {});
    EXPECT_EQ(ThreadsOfProcess(), before) << "waits one after the other made threads of their own";
    std::atomic<bool> innerRan{false};
    std::thread::id innerThread;
    const std::thread::id outerThread = ::BusyWait(nullptr, [&] {
        TEventLoop::Instance().Post([&] {
            innerThread = ::BusyWait(nullptr, [] { return std::this_thread::get_id(); });
            innerRan = true;
        });
        // Held until the nested wait has run.
        EXPECT_TRUE(AwaitFlag(innerRan)) << "the nested job waited for the busy worker";
        return std::this_thread::get_id();
    });
    EXPECT_NE(innerThread, outerThread);
    EXPECT_EQ(BusyDepth(), 0);
}

TEST_F(BusyWait, ServesPostedTasksWhileTheJobRuns)
{
    // The job can end only after the GUI thread ran a task posted once the job had begun.
    std::atomic<bool> probeRan{false};
    int depthInProbe = -1;
    const bool sawProbe = ::BusyWait(nullptr, [&] {
        TEventLoop::Instance().Post([&] {
            depthInProbe = BusyDepth();
            probeRan = true;
        });
        return AwaitFlag(probeRan);
    });
    EXPECT_TRUE(sawProbe);
    EXPECT_EQ(depthInProbe, 1);
}

TEST_F(BusyWait, HoldsThePageTimersAndRunsThemAgainAfter)
{
    // On a fake clock an idle loop jumps to its next deadline: a timer left running would fire
    // again and again while the job waits.
    FakeClock clock(1000);
    SetDefaultClock(&clock);
    TEventLoop::Instance();
    TvgForm page(nullptr);
    auto* timer = new TvgTimer(&page);
    int fired = 0;
    timer->SetInterval(10);
    timer->SetOnTimer([&](TPersistent*) { ++fired; });
    timer->SetEnabled(true);
    auto* stopped = new TvgTimer(&page);
    stopped->SetInterval(10);
    stopped->SetOnTimer([&](TPersistent*) { ADD_FAILURE() << "a timer that was off runs after the wait"; });
    stopped->SetEnabled(false);

    std::atomic<int> rounds{0};
    std::atomic<bool> enabledDuring{true};
    ::BusyWait(&page, [&] {
        // A few turns of the loop, each asked for by the worker and served by the GUI thread.
        for (int i = 0; i < 5; ++i) {
            std::atomic<bool> served{false};
            TEventLoop::Instance().Post([&] {
                enabledDuring = enabledDuring && timer->Enabled();
                served = true;
            });
            if (!AwaitFlag(served))
                return;
            ++rounds;
        }
    });
    EXPECT_EQ(rounds, 5);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_FALSE(stopped->Enabled());
    TEventLoop::Instance().ProcessOne(true);  // the fake clock jumps to the timer's deadline
    EXPECT_EQ(fired, 1);
}

// The probe tests hang on: every wait that turns the loop calls it from inside, with its own
// number, however short its job; a wait that leaves without turning it (the loop quitting) does
// not, not even when its task runs later.
TEST_F(BusyWait, TheProbeIsCalledInsideEachWaitThatTurnsTheLoop)
{
    std::vector<std::pair<int, int>> calls;  // the wait's number, the depth when called
    SetBusyProbe([&](int wait) { calls.emplace_back(wait, BusyDepth()); });
    const int first = BusyWaitsBegun() + 1;
    ::BusyWait(nullptr, [] {});
    EXPECT_THROW(::BusyWait(nullptr, [] { throw std::runtime_error("port gone"); }), std::runtime_error);
    TEventLoop& loop = TEventLoop::Instance();
    loop.Quit(0);
    ::BusyWait(nullptr, [] {});
    loop.ResetQuit();
    loop.ProcessPending();
    SetBusyProbe(nullptr);
    ::BusyWait(nullptr, [] {});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{first, 1}, {first + 1, 1}}));
}

TEST_F(BusyWait, AQuitMeanwhileStillWaitsForTheJobAndHandsBackItsResult)
{
    TEventLoop& loop = TEventLoop::Instance();
    std::atomic<bool> jobEnded{false};
    const int result = ::BusyWait(nullptr, [&] {
        loop.Post([&] { loop.Quit(3); });
        // The job goes on after the quit; the wait must not leave before it ends.
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!loop.Quitting() && std::chrono::steady_clock::now() < cap)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jobEnded = true;
        return 42;
    });
    EXPECT_TRUE(jobEnded);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(loop.Quitting());
    EXPECT_EQ(loop.ExitCode(), 3);
}

}  // namespace
