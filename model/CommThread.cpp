#include "CommThread.h"

#include "Clock.h"
#include "CommLog.h"
#include "ThreadName.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <utility>

namespace {

// A pass that said nothing about the next one.
constexpr int64_t kUnpaced = INT64_MIN;

// The wake-ups of every thread: a counter that moves on each wake. Never freed, so a thread still
// ending while the program's statics go can wait on it.
struct PassWakes {
    std::mutex mutex;
    std::condition_variable_any changed;
    uint64_t generation = 0;
};

PassWakes& Wakes()
{
    static auto* wakes = new PassWakes;
    return *wakes;
}

uint64_t WakeGeneration()
{
    PassWakes& wakes = Wakes();
    std::lock_guard lock(wakes.mutex);
    return wakes.generation;
}

}  // namespace

void WakeCommThreads()
{
    PassWakes& wakes = Wakes();
    {
        std::lock_guard lock(wakes.mutex);
        ++wakes.generation;
    }
    wakes.changed.notify_all();
}

void SetFieldTimerSlack()
{
    // The pauses of the field are a few milliseconds: the default 50 us slack of every wake-up would
    // add up over a cycle of hundreds of them.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
}

TCommThread::TCommThread(TCommThreadProc callback, void* userData, TPortOpener opener)
    : client_(opener ? std::move(opener) : TPortOpener(OpenSerialPort)),
      callback_(std::move(callback)),
      userData_(userData)
{
    OpenCommLog();
}

TCommThread::~TCommThread()
{
    Terminate();
    if (thread_.joinable())
        thread_.join();
    client_.Close();
    CloseCommLog();
}

void TCommThread::SetPort(const std::string& name)
{
    // Resolved apart from the client, which a running thread is using: its next pass takes the name.
    TModbusClient resolver;
    resolver.SetPort(name);
    std::lock_guard lock(mutex_);
    port_ = resolver.PortName();
    if (!started_)
        client_.SetPort(port_);
}

std::string TCommThread::PortName() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

void TCommThread::Start()
{
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

void TCommThread::Terminate()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        return;
    }
    // Never started: nothing will run any more.
    std::lock_guard lock(mutex_);
    started_ = true;
    finished_ = true;
    finishedChanged_.notify_all();
}

bool TCommThread::Terminated() const
{
    return thread_.get_stop_token().stop_requested();
}

bool TCommThread::Finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

bool TCommThread::WaitFor(int64_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    return finishedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished_; });
}

void TCommThread::Wait()
{
    // Every exchange of a pass is bounded by the client's time-outs, so a pass always ends.
    while (!WaitFor(1000)) {
    }
}

void TCommThread::NextPassBy(int64_t atMs)
{
    nextPassMs_ = nextPassMs_ == kUnpaced ? atMs : std::min(nextPassMs_, atMs);
}

void TCommThread::WaitForPass(const std::stop_token& stop, uint64_t seen, int64_t dueMs, bool advance, Clock& pacing)
{
    Clock& clock = DefaultClock();
    const bool real = dynamic_cast<SystemClock*>(&clock) != nullptr;
    // Only the clock the thread started with is moved by its own waiting: a clock a test puts in
    // place later is moved by that test and the waits it measures, not by an idle loop.
    advance = advance && &clock == &pacing;
    PassWakes& wakes = Wakes();
    auto woken = [&] { return wakes.generation != seen; };
    std::unique_lock lock(wakes.mutex);
    while (!woken() && !stop.stop_requested()) {
        const int64_t left = dueMs == kNoPassDue ? kNoPassDue : dueMs - clock.MonotonicMs();
        if (left <= 0)
            return;
        if (real) {
            if (left == kNoPassDue)
                wakes.changed.wait(lock, stop, woken);
            else
                wakes.changed.wait_for(lock, stop, std::chrono::milliseconds(left), woken);
            continue;
        }
        // Another clock: a millisecond of real time moves it a millisecond, as a pause would; one that
        // is only read is looked at every few milliseconds.
        if (wakes.changed.wait_for(lock, stop, std::chrono::milliseconds(advance ? 1 : std::min<int64_t>(10, left)),
                                   woken))
            return;
        if (advance) {
            lock.unlock();
            clock.SleepMs(1);
            lock.lock();
        }
    }
}

void TCommThread::Execute(std::stop_token stop)
{
    SetCurrentThreadName("CommThread");
    SetFieldTimerSlack();
    Clock& clock = DefaultClock();
    bool tried = false;
    int64_t lastTry = 0;
    while (!stop.stop_requested()) {
        // Taken before the pass: a wake while it runs has the next pass follow without a wait.
        const uint64_t seen = WakeGeneration();
        nextPassMs_ = kUnpaced;
        std::string port;
        {
            std::lock_guard lock(mutex_);
            port = port_;
        }
        // A port that did not open or was lost, or a changed name, is tried again before a pass; a
        // missing port no more often than the reopen interval, so a pulled cable does not flood the log.
        const bool renamed = client_.PortName() != port;
        if (!client_.IsOpen() || renamed) {
            if (renamed || !tried || clock.MonotonicMs() - lastTry >= kReopenIntervalMs) {
                client_.Close();
                client_.SetPort(port);
                tried = true;
                lastTry = clock.MonotonicMs();
                client_.Open();  // a failure is in the log; the pass then meets a closed port
                openTries_.fetch_add(1);
            }
        }
        if (callback_(*this, userData_))
            thread_.request_stop();
        passes_.fetch_add(1);
        if (stop.stop_requested())
            break;
        if (client_.IsOpen()) {
            // A fake clock's sleep returns at once: the pause is also kept in real time, so an idle
            // loop moves a fake clock no faster than time passes and does not starve other threads.
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            clock.SleepMs(1);
            std::this_thread::sleep_until(due);
            // Then nothing until the pass asked for, unless woken: a pass with nothing due costs a
            // walk over every variable.
            if (nextPassMs_ != kUnpaced)
                WaitForPass(stop, seen, nextPassMs_, true, clock);
            continue;
        }
        // Nothing to do until the next try to open, unless woken (a pass then fails what waits at
        // once). The clock is only read, so on a fake clock the next try comes when the test (or a
        // waiting writer) moves the clock on, not whenever this thread runs ahead of everyone else.
        WaitForPass(stop, seen, lastTry + kReopenIntervalMs, false, clock);
    }
    client_.Close();
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}

int64_t TCommThread::CpuTimeNs() const
{
    std::lock_guard lock(mutex_);
    if (!started_ || finished_ || !thread_.joinable())
        return 0;
    clockid_t id;
    timespec ts{};
    if (::pthread_getcpuclockid(const_cast<std::jthread&>(thread_).native_handle(), &id) != 0 ||
        ::clock_gettime(id, &ts) != 0)
        return 0;
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}
