/*
 * Supplies real time from the system's clocks and simulated time from a counter that moves only
 * through Advance. Both kinds turn seconds into calendar fields through FromTimeT. DefaultClock
 * picks the clock callers get: the one set by SetDefaultClock, or the system clock while none is
 * set.
 */
#include "Clock.h"

#include <atomic>
#include <thread>

namespace {

TLocalTime FromTimeT(std::time_t t, int ms)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    TLocalTime lt;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    lt.Year = static_cast<uint16_t>(tm.tm_year + 1900);
    lt.Month = static_cast<uint16_t>(tm.tm_mon + 1);
    lt.Day = static_cast<uint16_t>(tm.tm_mday);
    lt.Hour = static_cast<uint16_t>(tm.tm_hour);
    lt.Minute = static_cast<uint16_t>(tm.tm_min);
    lt.Second = static_cast<uint16_t>(tm.tm_sec);
    lt.Millisecond = static_cast<uint16_t>(ms);
    lt.DayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    return lt;
}

SystemClock& TheSystemClock()
{
    static SystemClock clock;
    return clock;
}

// Not owned: an installed clock must stay alive until it is replaced and no caller still uses it.
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

int64_t SystemClock::MonotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TLocalTime SystemClock::LocalNow() const
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Taken from the same reading as the seconds, so the two cannot straddle a second's change.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return FromTimeT(system_clock::to_time_t(now), static_cast<int>(ms));
}

int64_t SystemClock::UnixSeconds() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t SystemClock::MonotonicUs() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepUntilUs(int64_t deadlineUs)
{
    using namespace std::chrono;
    // A deadline already past returns at once.
    std::this_thread::sleep_until(
        steady_clock::time_point(duration_cast<steady_clock::duration>(microseconds(deadlineUs))));
}

int64_t FakeClock::MonotonicMs() const
{
    std::lock_guard lock(mutex_);
    return nowMs_;
}

TLocalTime FakeClock::LocalNow() const
{
    std::lock_guard lock(mutex_);
    // Counted from the start value: 2500 ms elapsed adds 2 seconds to unixStart_ and leaves 500
    // ms.
    const int64_t elapsed = nowMs_ - startMs_;
    return FromTimeT(static_cast<std::time_t>(unixStart_ + elapsed / 1000), static_cast<int>(elapsed % 1000));
}

int64_t FakeClock::UnixSeconds() const
{
    std::lock_guard lock(mutex_);
    return unixStart_ + (nowMs_ - startMs_) / 1000;
}

void FakeClock::Advance(int64_t ms)
{
    std::lock_guard lock(mutex_);
    // Zero and negative steps are ignored, which keeps the time from going back.
    if (ms > 0)
        nowMs_ += ms;
}

int64_t FakeClock::Elapsed() const
{
    std::lock_guard lock(mutex_);
    return nowMs_ - startMs_;
}

Clock& DefaultClock()
{
    // Loaded once, so the null test and the dereference see the same pointer.
    Clock* c = g_clock.load();
    return c ? *c : TheSystemClock();
}

void SetDefaultClock(Clock* clock)
{
    g_clock.store(clock);
}
