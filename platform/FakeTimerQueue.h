#pragma once
// A timer queue for tests, on a FakeClock: deadlines fire only when the test moves time with
// Advance, in deadline order (equal deadlines in the order they were added), each with the clock
// set to its deadline. Header-only so that every test program can use it.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "Clock.h"
#include "TimerQueue.h"

class FakeTimerQueue final : public ITimerQueue {
public:
    explicit FakeTimerQueue(FakeClock& clock) : clock_(clock) {}

    int64_t NowMs() const override { return clock_.MonotonicMs(); }
    TimerId Add(int64_t dueMs, std::function<void()> callback) override
    {
        TimerId id = next_++;
        entries_[{dueMs, id}] = std::move(callback);
        return id;
    }
    bool Move(TimerId id, int64_t dueMs) override
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first.second == id) {
                auto callback = std::move(it->second);
                entries_.erase(it);
                entries_[{dueMs, id}] = std::move(callback);
                return true;
            }
        return false;
    }
    void Remove(TimerId id) override
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first.second == id) {
                entries_.erase(it);
                return;
            }
    }

    // Moves the clock ms forward, firing every deadline reached on the way; gives how many fired.
    // Callbacks may add, move and remove deadlines; one added for a time already reached fires
    // in the same call.
    int Advance(int64_t ms)
    {
        const int64_t end = clock_.MonotonicMs() + ms;
        int fired = 0;
        while (!entries_.empty() && entries_.begin()->first.first <= end) {
            auto it = entries_.begin();
            int64_t due = it->first.first;
            auto callback = std::move(it->second);
            entries_.erase(it);
            if (due > clock_.MonotonicMs())
                clock_.Advance(due - clock_.MonotonicMs());
            ++fired;
            callback();
        }
        if (end > clock_.MonotonicMs())
            clock_.Advance(end - clock_.MonotonicMs());
        return fired;
    }

    size_t Pending() const { return entries_.size(); }
    // The earliest deadline; -1 when none is pending.
    int64_t NextDue() const { return entries_.empty() ? -1 : entries_.begin()->first.first; }

private:
    FakeClock& clock_;
    std::map<std::pair<int64_t, TimerId>, std::function<void()>> entries_;
    TimerId next_ = 1;
};
