// The busy wait headless: the job's result and exception come back once the job has ended, also
// when the program quits meanwhile; its worker serves the next wait; the loop serves posted tasks while it waits; the page's timers
// are held and run again afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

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
        if (std::chrono::steady_clock::now() > cap) return false;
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

// A wait does not start and end a thread of its own (that cost more than a short exchange): the
// next wait's job runs on the worker the last one left; a wait nested in a running job gets another.
TEST_F(BusyWait, ConsecutiveWaitsShareTheirWorkerAndANestedOneGetsAnother)
{
    static thread_local int jobsHere = 0;
    ::BusyWait(nullptr, [] { ++jobsHere; });
    EXPECT_EQ(::BusyWait(nullptr, [] { return ++jobsHere; }), 2) << "the second job ran on a new thread";
    std::atomic<bool> innerRan{false};
    int innerJobsHere = -1;
    const int outer = ::BusyWait(nullptr, [&] {
        const int mine = ++jobsHere;
        TEventLoop::Instance().Post([&] {
            innerJobsHere = ::BusyWait(nullptr, [] { return jobsHere; });
            innerRan = true;
        });
        // Held until the nested wait has run on another worker.
        return AwaitFlag(innerRan) ? mine : -1;
    });
    EXPECT_EQ(outer, 3);
    EXPECT_EQ(innerJobsHere, 0) << "the nested job waited for the busy worker";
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
            if (!AwaitFlag(served)) return;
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
