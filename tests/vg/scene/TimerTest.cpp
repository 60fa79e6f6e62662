#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "vg_timer.h"

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
    }
    void TearDown() override
    {
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }

    // A timer that logs "<name>@<ms since origin>" each time it fires.
    std::unique_ptr<TvgTimer> Logging(const std::string& name, uint32_t interval)
    {
        auto t = std::make_unique<TvgTimer>(nullptr);
        t->SetInterval(interval);
        t->SetOnTimer(
            [this, name](TPersistent*) { log.push_back(name + "@" + std::to_string(clock.MonotonicMs() - origin)); });
        return t;
    }

    FakeClock clock{0};
    FakeTimerQueue queue{clock};
    std::vector<std::string> log;
    int64_t origin = 0;  // the logged times count from here
};

}  // namespace

TEST_F(TimerTest, TimersFireInDeadlineOrder)
{
    // Equal deadlines fire in the order they were set.
    auto slow = Logging("slow", 100);
    auto fast = Logging("fast", 33);
    auto mid = Logging("mid", 50);
    queue.Advance(150);
    EXPECT_EQ(log, (std::vector<std::string>{"fast@33", "mid@50", "fast@66", "fast@99", "slow@100", "mid@100",
                                             "fast@132", "mid@150"}));
}

TEST_F(TimerTest, FiresOnlyWhenEnabledWithAnIntervalAndAHandler)
{
    struct Case {
        const char* what;
        bool enabled;
        uint32_t interval;
        bool handler;
        int fired;
    } cases[] = {
        {"all set", true, 10, true, 10},
        {"disabled", false, 10, true, 0},
        {"interval 0", true, 0, true, 0},
        {"no handler", true, 10, false, 0},
    };
    for (const Case& c : cases) {
        int fired = 0;
        TvgTimer t(nullptr);
        EXPECT_TRUE(t.Enabled());
        EXPECT_EQ(t.Interval(), 1000u);
        t.SetEnabled(c.enabled);
        t.SetInterval(c.interval);
        if (c.handler)
            t.SetOnTimer([&](TPersistent*) { ++fired; });
        queue.Advance(100);
        EXPECT_EQ(fired, c.fired) << c.what;
        EXPECT_EQ(t.Armed(), c.fired > 0) << c.what;
    }
    EXPECT_EQ(queue.Pending(), 0u);  // the timers took their deadlines with them
}

TEST_F(TimerTest, ChangingTheTimerRestartsTheCountdown)
{
    struct Case {
        const char* what;
        std::function<void(TvgTimer&)> change;  // made at 60 ms of a 100 ms countdown
        std::vector<std::string> fired;
    } cases[] = {
        {"interval", [](TvgTimer& t) { t.SetInterval(50); }, {"t@110", "t@160", "t@210", "t@260"}},
        {"handler", [](TvgTimer& t) { t.SetOnTimer(TNotifyEvent(t.OnTimer())); }, {"t@160", "t@260"}},
        {"enabled again", [](TvgTimer& t) { t.SetEnabled(false), t.SetEnabled(true); }, {"t@160", "t@260"}},
    };
    for (const Case& c : cases) {
        origin = clock.MonotonicMs();
        log.clear();
        auto t = Logging("t", 100);
        queue.Advance(60);
        c.change(*t);
        queue.Advance(200);
        EXPECT_EQ(log, c.fired) << c.what;
        EXPECT_EQ(queue.Pending(), 1u) << c.what;
    }
}

TEST_F(TimerTest, AStalledLoopDoesNotMakeUpMissedTicksInABurst)
{
    auto t = Logging("t", 10);
    queue.Advance(10);
    // The loop was blocked for 95 ms: the next tick comes one interval after the late one.
    clock.Advance(95);
    queue.Advance(0);
    queue.Advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"t@10", "t@105", "t@115"}));
}

// A test may drive the timers on a fake queue while the program's clock is another one (an online
// page on the system clock): the countdown is the queue's, whichever way the program's clock lies.
TEST_F(TimerTest, TheCountdownIsOnTheQueuesClockNotTheProgramsOne)
{
    for (int64_t programMs : {int64_t(1'000'000), int64_t(0)}) {
        FakeClock program{programMs};
        SetDefaultClock(&program);
        origin = clock.MonotonicMs();
        log.clear();
        auto t = Logging("t", 500);
        queue.Advance(400);
        EXPECT_TRUE(log.empty()) << "program clock at " << programMs;
        queue.Advance(700);
        EXPECT_EQ(log, (std::vector<std::string>{"t@500", "t@1000"})) << "program clock at " << programMs;
        SetDefaultClock(&clock);
    }
}

TEST_F(TimerTest, AHandlerMayDisableOrFreeItsTimer)
{
    int fired = 0;
    TvgTimer once(nullptr);
    once.SetInterval(10);
    once.SetOnTimer([&](TPersistent* sender) {
        ++fired;
        static_cast<TvgTimer*>(sender)->SetEnabled(false);
    });
    auto* gone = new TvgTimer(nullptr);
    gone->SetInterval(10);
    gone->SetOnTimer([&](TPersistent* sender) {
        ++fired;
        delete sender;
    });
    queue.Advance(100);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(TimerTest, WithoutAQueueNothingFiresAndNothingBreaks)
{
    SetDefaultTimerQueue(nullptr);
    int fired = 0;
    TvgTimer t(nullptr);
    t.SetInterval(10);
    t.SetOnTimer([&](TPersistent*) { ++fired; });
    EXPECT_FALSE(t.Armed());
    // Once the loop's queue is there, the next change of the timer arms it.
    SetDefaultTimerQueue(&queue);
    t.SetInterval(20);
    queue.Advance(40);
    EXPECT_EQ(fired, 2);
}

TEST_F(TimerTest, PublishesEnabledAndIntervalForStreams)
{
    TvgTimer t(nullptr);
    SetPropValue(t, "Interval", 250);
    SetPropValue(t, "Enabled", false);
    EXPECT_EQ(t.Interval(), 250u);
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(GetPropValue(t, "Interval").ToInt(), 250);
}
