#include "CommThread.h"

#include "Clock.h"
#include "CommLog.h"
#include "ThreadName.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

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

void TCommThread::Execute(std::stop_token stop)
{
    SetCurrentThreadName("CommThread");
    SetFieldTimerSlack();
    Clock& clock = DefaultClock();
    bool tried = false;
    int64_t lastTry = 0;
    while (!stop.stop_requested()) {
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
        if (stop.stop_requested())
            break;
        if (client_.IsOpen()) {
            // A fake clock's sleep returns at once: the pause is also kept in real time, so an idle
            // loop moves a fake clock no faster than time passes and does not starve other threads.
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            clock.SleepMs(1);
            std::this_thread::sleep_until(due);
            continue;
        }
        // Nothing to do until the next try to open: wait for it in short real steps, stoppable. The
        // clock is only read, so on a fake clock the next try comes when the test (or a waiting
        // writer) moves the clock on, not whenever this thread runs ahead of everyone else.
        while (!stop.stop_requested() && clock.MonotonicMs() - lastTry < kReopenIntervalMs)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<int64_t>(10, kReopenIntervalMs - (clock.MonotonicMs() - lastTry))));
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
    if (::pthread_getcpuclockid(const_cast<std::jthread&>(thread_).native_handle(), &id) != 0 || ::clock_gettime(id, &ts) != 0)
        return 0;
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}
