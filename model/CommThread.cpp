#include "CommThread.h"

#include "Clock.h"
#include "CommLog.h"
#include "ThreadName.h"

#include <chrono>
#include <utility>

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
    while (!stop.stop_requested()) {
        std::string port;
        {
            std::lock_guard lock(mutex_);
            port = port_;
        }
        // A port that did not open, or a changed name, is tried again before every pass.
        if (!client_.IsOpen() || client_.PortName() != port) {
            client_.Close();
            client_.SetPort(port);
            client_.Open();  // a failure is in the log; the pass then meets a closed port
        }
        if (callback_(*this, userData_))
            thread_.request_stop();
        if (!stop.stop_requested())
            DefaultClock().SleepMs(1);
    }
    client_.Close();
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}
