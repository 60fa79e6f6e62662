#pragma once
// TvgTimer: a repeating timer on the GUI thread. While Enabled, with an Interval above 0 and an
// OnTimer handler, it fires OnTimer every Interval milliseconds. Deadlines live in the timer queue
// of the window layer's loop (DefaultTimerQueue), on the injectable clock; without a queue the
// timer cannot fire, as a timer without a message loop.
#include <cstdint>

#include "TimerQueue.h"
#include "vg_component.h"
#include "vg_links.h"

class TvgTimer : public TComponent {
    VG_DECLARE_CLASS
public:
    explicit TvgTimer(TComponent* AOwner);
    ~TvgTimer() override;

    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);  // restarts the countdown
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);  // restarts the countdown

    // Whether a deadline is pending in the queue.
    bool Armed() const { return id_ != 0; }

protected:
    virtual void Timer();  // fires OnTimer

private:
    void UpdateTimer();
    void Fire();

    uint32_t FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
    ITimerQueue* queue_ = nullptr;  // the queue the pending deadline lives in
    ITimerQueue::TimerId id_ = 0;
    int64_t due_ = 0;
};
