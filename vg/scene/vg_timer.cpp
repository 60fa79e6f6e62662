#include "vg_timer.h"

#include "Clock.h"

const TClassInfo& TvgTimer::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgTimer", &TComponent::StaticClassInfo(), TComponent::Factory<TvgTimer>());
        c.AddProperty<TvgTimer>(
            "Enabled", TPropKind::Boolean, [](const TvgTimer& t) { return t.Enabled(); },
            [](TvgTimer& t, const TVariant& v) { t.SetEnabled(v.ToBool()); }, true);
        c.AddProperty<TvgTimer>(
            "Interval", TPropKind::Integer, [](const TvgTimer& t) { return int64_t(t.Interval()); },
            [](TvgTimer& t, const TVariant& v) { t.SetInterval(uint32_t(v.ToInt())); }, int64_t(1000));
        return c;
    }();
    return info;
}

TvgTimer::TvgTimer(TComponent* AOwner) : TComponent(AOwner) {}

TvgTimer::~TvgTimer() {
    if (id_ && queue_) queue_->Remove(id_);
}

void TvgTimer::SetInterval(uint32_t Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TvgTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TvgTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TvgTimer::UpdateTimer() {
    bool run = FEnabled && FInterval > 0 && FOnTimer;
    if (!run) {
        if (id_ && queue_) queue_->Remove(id_);
        id_ = 0;
        return;
    }
    // Counted on the queue's time: a test's fake queue may run on a clock of its own.
    ITimerQueue* queue = DefaultTimerQueue();
    due_ = (queue ? queue->NowMs() : DefaultClock().MonotonicMs()) + FInterval;
    // A pending deadline moves when it can; a new queue (or none before) gets a new entry.
    if (id_ && queue_ == queue && queue_->Move(id_, due_)) return;
    if (id_ && queue_) queue_->Remove(id_);
    id_ = 0;
    queue_ = queue;
    if (queue_) id_ = queue_->Add(due_, [this] { Fire(); });
}

void TvgTimer::Fire() {
    id_ = 0;  // the queue forgets a deadline once it fired
    // The next deadline keeps the cadence; after a stall it is counted from now, so missed ticks
    // are not made up in a burst.
    int64_t now = queue_->NowMs();
    due_ += FInterval;
    if (due_ <= now) due_ = now + FInterval;
    id_ = queue_->Add(due_, [this] { Fire(); });
    Timer();  // may disable, reschedule or free the timer
}

void TvgTimer::Timer() {
    // A copy: the handler may replace itself while it runs.
    if (TNotifyEvent handler = FOnTimer) handler(this);
}
