// The GUI thread's loop without a display: its timer queue on a fake clock, events posted from
// other threads, coalescing, nested loops and the quit state.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Clock.h"
#include "EventLoop.h"

namespace {

class EventLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultClock(&clock_);
        loop_ = &TEventLoop::Instance();
    }
    void TearDown() override
    {
        TEventLoop::Shutdown();
        SetDefaultClock(nullptr);
    }
    FakeClock clock_{5000};
    TEventLoop* loop_ = nullptr;
};

TEST_F(EventLoopTest, InstallsItselfAsTheDefaultTimerQueue)
{
    EXPECT_EQ(DefaultTimerQueue(), loop_);
    TEventLoop::Shutdown();
    EXPECT_EQ(DefaultTimerQueue(), nullptr);
    loop_ = &TEventLoop::Instance();
}

TEST_F(EventLoopTest, TimersFireInDeadlineOrderOnlyWhenDue)
{
    std::string fired;
    loop_->Add(5030, [&] { fired += "c"; });
    loop_->Add(5010, [&] { fired += "a"; });
    const auto moved = loop_->Add(5000 + 999, [&] { fired += "b"; });
    const auto removed = loop_->Add(5015, [&] { fired += "x"; });
    EXPECT_TRUE(loop_->Move(moved, 5020));
    loop_->Remove(removed);
    loop_->Remove(9999);  // unknown: ignored
    loop_->ProcessPending();
    EXPECT_EQ(fired, "");
    struct Step {
        int64_t advance;
        const char* after;
    } steps[] = {{9, ""}, {1, "a"}, {10, "ab"}, {9, "ab"}, {1, "abc"}, {100, "abc"}};
    for (const Step& s : steps) {
        clock_.Advance(s.advance);
        loop_->ProcessPending();
        EXPECT_EQ(fired, s.after) << clock_.MonotonicMs();
    }
    EXPECT_FALSE(loop_->Move(moved, 6000));  // already fired
}

TEST_F(EventLoopTest, CallbacksMayRemoveAndReArmTimers)
{
    int a = 0, b = 0;
    ITimerQueue::TimerId idB = 0;
    loop_->Add(5001, [&] {
        ++a;
        loop_->Remove(idB);  // due in the same turn, dropped before it runs
    });
    idB = loop_->Add(5001, [&] { ++b; });
    // A timer that re-arms itself at "now" runs once a turn, so the turn ends.
    int spins = 0;
    std::function<void()> again = [&] {
        if (++spins < 3)
            loop_->Add(clock_.MonotonicMs(), again);
    };
    loop_->Add(5001, again);
    clock_.Advance(1);
    loop_->ProcessOne(false);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(spins, 1);
    loop_->ProcessPending();
    EXPECT_EQ(spins, 3);
}

TEST_F(EventLoopTest, PendingWorkEndsThoughAPeriodicTimerOutlastsItsPeriod)
{
    // An animation step that takes longer than its period, as a paint does on a loaded machine:
    // each run finds the next one already due.
    int steps = 0;
    std::function<void()> step = [&] {
        if (++steps < 1000)  // a guard so that the old fault fails instead of hanging
            loop_->Add(clock_.MonotonicMs() + 33, step);
        clock_.Advance(40);
    };
    loop_->Add(5000, step);
    bool posted = false;
    loop_->Post([&] { posted = true; });
    loop_->ProcessPending();
    EXPECT_TRUE(posted);
    EXPECT_EQ(steps, 1);
    // The step armed meanwhile runs in the loop's next turn.
    loop_->ProcessOne(false);
    EXPECT_EQ(steps, 2);
}

TEST_F(EventLoopTest, WaitingJumpsAFakeClockToTheNextDeadline)
{
    bool fired = false;
    loop_->Add(5000 + 60'000, [&] { fired = true; });
    EXPECT_TRUE(loop_->ProcessOne(true));
    EXPECT_TRUE(fired);
    EXPECT_EQ(clock_.MonotonicMs(), 65'000);
}

TEST_F(EventLoopTest, WorkerThreadsPostAndWakeTheLoop)
{
    SetDefaultClock(nullptr);  // a real wait: the loop sleeps until the worker's post arrives
    std::atomic<int> done{0};
    int ranOn = 0;
    const auto gui = std::this_thread::get_id();
    std::jthread worker([&] {
        for (int i = 0; i < 100; ++i)
            loop_->Post([&, gui] {
                ranOn += std::this_thread::get_id() == gui;
                ++done;
            });
    });
    const uint64_t before = loop_->Wakeups();
    while (done < 100)
        loop_->ProcessOne(true, 5000);
    worker.join();
    EXPECT_EQ(ranOn, 100);
    EXPECT_LT(loop_->Wakeups() - before, 101u);  // slept between posts, never spun
}

TEST_F(EventLoopTest, QuitFromAWorkerWakesASleepingLoop)
{
    SetDefaultClock(nullptr);  // nothing due: without the wake the loop would sleep to the guard
    const auto guard = loop_->Add(DefaultClock().MonotonicMs() + 60'000, [&] { loop_->Quit(99); });
    std::jthread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the loop is asleep by then
        loop_->Quit(3);
    });
    EXPECT_EQ(loop_->Run(), 3);
    loop_->Remove(guard);
    loop_->ResetQuit();
}

TEST_F(EventLoopTest, AHandlerThatThrowsLosesNoOtherEventAndNoLoopLevel)
{
    std::string ran;
    loop_->Post([&] { ran += "a"; });
    loop_->Post([] { throw std::runtime_error("handler failed"); });
    loop_->Post([&] { ran += "c"; });
    EXPECT_THROW(loop_->RunUntil([] { return false; }), std::runtime_error);
    EXPECT_EQ(loop_->Depth(), 0);
    EXPECT_EQ(ran, "a");
    loop_->ProcessPending();
    EXPECT_EQ(ran, "ac");
}

TEST_F(EventLoopTest, CoalescedPostsRunOncePerBurst)
{
    int runs = 0;
    for (int i = 0; i < 10; ++i)
        loop_->PostCoalesced("draw", [&] { ++runs; });
    loop_->PostCoalesced("other", [&] { runs += 100; });
    loop_->ProcessPending();
    EXPECT_EQ(runs, 101);
    loop_->PostCoalesced("draw", [&] { ++runs; });  // after the run, a new one is taken
    loop_->ProcessPending();
    EXPECT_EQ(runs, 102);
}

TEST_F(EventLoopTest, NestedLoopsEndByTheirConditionOrByQuitting)
{
    bool inner = false;
    int depthSeen = 0;
    loop_->Add(5100, [&] {
        depthSeen = loop_->Depth();
        inner = true;
    });
    EXPECT_TRUE(loop_->RunUntil([&] { return inner; }));
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(loop_->Depth(), 0);

    // Quitting inside a nested loop ends it and every loop around it, with the first code.
    bool outerLeft = false;
    loop_->Post([&] {
        const bool ended = loop_->RunUntil([] { return false; });
        outerLeft = !ended;
    });
    loop_->Add(5200, [&] {
        loop_->Quit(7);
        loop_->Quit(9);
    });
    EXPECT_EQ(loop_->Run(), 7);
    EXPECT_TRUE(outerLeft);
    EXPECT_TRUE(loop_->Quitting());
    loop_->ResetQuit();
    EXPECT_FALSE(loop_->Quitting());
}

}  // namespace
