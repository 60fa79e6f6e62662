#pragma once
// The one source of time. Code that waits, paces or stamps asks a Clock, so tests can run
// periods, delays and time-outs on a fake clock instead of sleeping.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>

struct TLocalTime {
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    uint16_t DayOfWeek = 0;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start; never goes back.
    virtual int64_t MonotonicMs() const = 0;
    // Wall time as local calendar fields.
    virtual TLocalTime LocalNow() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual int64_t UnixSeconds() const = 0;
    // Blocks for the given time (a fake clock advances instead).
    virtual void SleepMs(int64_t ms) = 0;
    // Monotonic microseconds on the same scale as MonotonicMs, for pacing that milliseconds are too
    // coarse for.
    virtual int64_t MonotonicUs() const { return MonotonicMs() * 1000; }
    // Blocks until MonotonicUs reaches the deadline: pauses counted on absolute deadlines do not add
    // up the overshoot of each wake-up.
    virtual void SleepUntilUs(int64_t deadlineUs)
    {
        const int64_t left = deadlineUs - MonotonicUs();
        if (left > 0)
            SleepMs((left + 999) / 1000);
    }
};

// The real clock: steady_clock, the local time zone and real sleeps.
class SystemClock final : public Clock {
public:
    int64_t MonotonicMs() const override;
    TLocalTime LocalNow() const override;
    int64_t UnixSeconds() const override;
    void SleepMs(int64_t ms) override;
    int64_t MonotonicUs() const override;
    void SleepUntilUs(int64_t deadlineUs) override;
};

// A clock for tests: time moves only when told to, and sleeping moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(int64_t startMs = 0, int64_t unixSeconds = 1'700'000'000)
        : nowMs_(startMs),
          unixStart_(unixSeconds),
          startMs_(startMs)
    {}
    int64_t MonotonicMs() const override;
    TLocalTime LocalNow() const override;
    int64_t UnixSeconds() const override;
    void SleepMs(int64_t ms) override { Advance(ms); }
    void Advance(int64_t ms);
    // Total time slept or advanced since construction.
    int64_t Elapsed() const;

private:
    mutable std::mutex mutex_;
    int64_t nowMs_;
    int64_t unixStart_;
    int64_t startMs_;
};

// The clock the program uses; tests may install another for their duration.
Clock& DefaultClock();
void SetDefaultClock(Clock* clock);  // nullptr restores the system clock
