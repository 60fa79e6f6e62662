/*
 * Keeps one process-wide pointer to the timer queue in use, without owning it.
 */
#include "TimerQueue.h"

namespace {
ITimerQueue* gQueue = nullptr;
}

ITimerQueue* DefaultTimerQueue()
{
    return gQueue;
}
void SetDefaultTimerQueue(ITimerQueue* queue)
{
    gQueue = queue;
}
