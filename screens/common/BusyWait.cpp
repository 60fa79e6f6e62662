#include "BusyWait.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "MainForm.h"
#include "Window.h"
#include "vg_form.h"
#include "vg_timer.h"

namespace {
int g_depth = 0;
int g_begun = 0;
std::function<void(int)> g_probe;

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

// Workers kept for the next wait: a thread started and ended for each wait cost milliseconds (more
// than a short field exchange itself). A wait that finds every worker busy (a wait nested in one that
// runs) gets a new one.
class Workers {
public:
    // Job runs on a worker; Then, which tells the waiting caller that the job has ended, runs after
    // the worker counts as free again: a wait that follows at once (a page's jobs one after the
    // other) finds it, where it used to make a thread of its own whenever it came first.
    void Run(std::function<void()> job, std::function<void()> then)
    {
        std::unique_lock lock(mutex_);
        tasks_.push_back({std::move(job), std::move(then)});
        if (idle_ > 0) {
            --idle_;
            ready_.notify_one();
            return;
        }
        threads_.emplace_back([this] { Serve(); });
    }
    ~Workers()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    struct Task {
        std::function<void()> job, then;
    };

    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task.job();
            lock.lock();
            ++idle_;
            lock.unlock();
            task.then();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stop_ = false;
};

Workers& TheWorkers()
{
    static Workers workers;
    return workers;
}

// What the caller waits for: the job has ended (also when the loop quit before its post ran).
struct JobState {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr error;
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
void SetBusyProbe(std::function<void(int)> Probe) { g_probe = std::move(Probe); }

void RunBusy(TvgForm* Page, const std::function<void()>& Job)
{
    TEventLoop& loop = TEventLoop::Instance();
    // The flag and the state outlive this call: the worker's post may run after it (a quitting loop
    // runs it later), and the worker still signals the end after its post.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto state = std::make_shared<JobState>();
    // The job starts first: its worker wakes while the windows are made busy and the timers held
    // (nothing reaches the job from them; input waits for the loop below anyway).
    TheWorkers().Run(
        [&Job, state] {
            try {
                Job();
            } catch (...) {
                state->error = std::current_exception();  // read by the caller once finished is set
            }
        },
        [&loop, done, state] {
            // The end is marked and the loop woken under one lock: the caller cannot return before
            // the post was made (nothing of the loop is touched after), and once woken it never has
            // to wait for this thread to come back and mark the end (a second wake on a busy machine).
            {
                std::lock_guard lock(state->mutex);
                state->finished = true;
                loop.Post([done] { done->store(true); });
            }
            state->ended.notify_all();
        });
    std::exception_ptr error;
    {
        Busy busy;
        HeldTimers timers(Page);
        // The probe's task only finds this wait while the token lives, i.e. until the wait returns.
        auto token = std::make_shared<int>(g_begun);
        if (g_probe)
            loop.Post([running = std::weak_ptr<int>(token)] {
                if (auto wait = running.lock(); wait && g_probe) g_probe(*wait);
            });
        // The exception is taken out under the lock: the worker drops its share of the state later,
        // and must not be the one that frees what the caller rethrows.
        auto waitEnd = [&state, &error] {
            std::unique_lock lock(state->mutex);
            state->ended.wait(lock, [&state] { return state->finished; });
            error = std::move(state->error);
        };
        try {
            loop.RunUntil([&done] { return done->load(); });
        } catch (...) {
            // A posted task threw out of the loop: the job still ends before anything leaves here.
            waitEnd();
            throw;
        }
        waitEnd();
    }
    // A close asked during the wait (it stopped the job early) runs once the outermost wait has
    // ended and input reaches the windows again.
    if (g_depth == 0 && MainForm) MainForm->FieldWorkEnded();
    if (error) std::rethrow_exception(error);
}
