#pragma once
// Deadlines on the GUI thread. The window layer's event loop implements this queue on the injectable
// clock (it sleeps until the earliest deadline or the next event); tests drive a fake one. Callbacks run
// on the GUI thread, from the loop, never from inside Add/Move/Remove.
#include <cstdint>
#include <functional>

class ITimerQueue {
public:
    using TimerId = uint64_t;  // 0 is never a valid id

    virtual ~ITimerQueue() = default;
    // The time its deadlines count in (a Clock's MonotonicMs): a fake queue's own clock may not be
    // the program's default one.
    virtual int64_t NowMs() const = 0;
    // Registers a callback due at the absolute time `dueMs`, on the queue's time (NowMs).
    virtual TimerId Add(int64_t dueMs, std::function<void()> callback) = 0;
    // Moves a pending deadline; false when the id is unknown (already fired or removed).
    virtual bool Move(TimerId id, int64_t dueMs) = 0;
    // Drops a pending deadline; unknown ids are ignored. Safe from inside any callback.
    virtual void Remove(TimerId id) = 0;
};

// The queue the GUI library uses; the window layer's loop installs its own, tests a fake one.
// Null until one is installed.
ITimerQueue* DefaultTimerQueue();
void SetDefaultTimerQueue(ITimerQueue* queue);
