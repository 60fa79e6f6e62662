#include "BusyWait.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "Window.h"
#include "vg_form.h"
#include "vg_timer.h"

namespace {
int g_depth = 0;
int g_begun = 0;

// The page's running timers, stopped for the wait and started again after it.
class HeldTimers {
public:
    explicit HeldTimers(TvgForm* page)
    {
        if (!page) return;
        for (int i = 0; i < page->ComponentCount(); ++i)
            if (auto* t = dynamic_cast<TvgTimer*>(page->Component(i)); t && t->Enabled()) {
                held_.emplace_back(t);
                t->SetEnabled(false);
            }
    }
    ~HeldTimers()
    {
        for (auto& t : held_)
            if (TvgTimer* timer = t.Get()) timer->SetEnabled(true);
    }

private:
    std::vector<TWeakRef<TvgTimer>> held_;
};

class Busy {
public:
    Busy() : windows_(TEventLoop::Instance().Windows())
    {
        ++g_depth;
        ++g_begun;
        if (windows_) windows_->BeginBusy();
    }
    ~Busy()
    {
        // The loop's window layer may have ended meanwhile (the program quit and tore it down).
        if (windows_ && TEventLoop::Instance().Windows() == windows_) windows_->EndBusy();
        --g_depth;
    }

private:
    TWindowSystem* windows_;
};
}  // namespace

int BusyDepth() { return g_depth; }
int BusyWaitsBegun() { return g_begun; }

void RunBusy(TvgForm* Page, const std::function<void()>& Job)
{
    TEventLoop& loop = TEventLoop::Instance();
    Busy busy;
    HeldTimers timers(Page);
    // The flag outlives this call: the worker's post may run after it (a quitting loop runs it later).
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::exception_ptr error;
    std::thread worker([&Job, &error, &loop, done] {
        try {
            Job();
        } catch (...) {
            error = std::current_exception();
        }
        // The post wakes a sleeping loop at once.
        loop.Post([done] { done->store(true); });
    });
    struct Join {
        std::thread& t;
        ~Join()
        {
            if (t.joinable()) t.join();
        }
    } join{worker};
    try {
        loop.RunUntil([&done] { return done->load(); });
    } catch (...) {
        // A posted task threw out of the loop: the job still ends before anything leaves here.
        worker.join();
        throw;
    }
    worker.join();
    if (error) std::rethrow_exception(error);
}
