/*
 * Checks the fake clock's arithmetic, the swapping of the default clock and the basic behaviour of
 * the real one.
 */
#include "Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockMovesOnlyWhenToldOrSleeping)
{
    FakeClock clock(1000, 0);
    EXPECT_EQ(clock.MonotonicMs(), 1000);
    clock.SleepMs(250);
    clock.Advance(-5);  // time never goes back
    EXPECT_EQ(clock.MonotonicMs(), 1250);
    EXPECT_EQ(clock.Elapsed(), 250);
    clock.Advance(1750);
    // The wall time started at 0 and gained 250 + 1750 = 2000 ms, hence 2 seconds; the monotonic
    // start of 1000 does not count.
    EXPECT_EQ(clock.UnixSeconds(), 2);
}

TEST(Clock, DefaultClockCanBeReplacedAndRestored)
{
    FakeClock fake(42);
    SetDefaultClock(&fake);
    EXPECT_EQ(DefaultClock().MonotonicMs(), 42);
    SetDefaultClock(nullptr);
    EXPECT_NE(&DefaultClock(), static_cast<Clock*>(&fake));
}

TEST(Clock, SystemClockIsMonotonic)
{
    SystemClock clock;
    const int64_t a = clock.MonotonicMs();
    const int64_t b = clock.MonotonicMs();
    // Equality is allowed because both readings can fall in the same millisecond.
    EXPECT_LE(a, b);
    const TLocalTime t = clock.LocalNow();
    EXPECT_GE(t.Month, 1);
    EXPECT_LE(t.Month, 12);
}
