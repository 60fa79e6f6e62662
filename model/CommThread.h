#pragma once
// The worker thread of the field: owns a Modbus client, (re)opens its port before each pass and
// calls a callback until the callback reports its work done or the thread is asked to stop. A
// threaded field job runs on one for a single pass; the live variables loop runs on one until
// stopped. While a thread exists the communication log is open.
#include "ModbusClient.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TCommThread;

// How often a thread tries again to open a port that is missing or was lost.
constexpr int64_t kReopenIntervalMs = 250;

// Small timer slack for the calling thread, so that its pauses end when they are due.
void SetFieldTimerSlack();

// A pass that asks for no next pass: the thread waits until it is woken (or stopped).
constexpr int64_t kNoPassDue = INT64_MAX;

// Wakes every communication thread that waits for its next pass: what a pass serves has changed (a
// poll focus, a write or request waiting, a recheck asked for). A thread woken needlessly makes one
// pass more.
void WakeCommThreads();

// One pass of the work: true when it is done (the thread then ends).
using TCommThreadProc = std::function<bool(TCommThread& thread, void* userData)>;

class TCommThread {
public:
    // Created not running; opens the communication log. The opener stands in for the serial port
    // in tests (the real port when not given).
    TCommThread(TCommThreadProc callback, void* userData, TPortOpener opener = {});
    // Asks the thread to stop and waits for it, then closes the client and the log.
    ~TCommThread();
    TCommThread(const TCommThread&) = delete;
    TCommThread& operator=(const TCommThread&) = delete;

    // Sets the client's port ("auto": the attached Interface's) and remembers the resolved name.
    void SetPort(const std::string& name);
    std::string PortName() const;

    // The client; only the thread's own passes use it while the thread runs.
    TModbusClient& Client() { return client_; }
    void* UserData() const { return userData_; }

    // Starts the passes. Once only.
    void Start();
    // Asks the thread to end after its current pass.
    void Terminate();
    bool Terminated() const;
    // The thread has ended (or was never started and will not be).
    bool Finished() const;
    // Blocks until the thread has ended or timeoutMs have passed; true when it has ended.
    bool WaitFor(int64_t timeoutMs);
    // Blocks until the thread has ended, in bounded waits.
    void Wait();
    // CPU time the running thread has used, in nanoseconds (0 when it is not running).
    int64_t CpuTimeNs() const;
    // How many times the thread has opened (or tried to open) its port: a test on a fake clock moves
    // the clock past the reopen interval and waits for the next try.
    uint32_t OpenTries() const { return openTries_.load(); }

    // Called by a pass: the next pass is wanted by atMs on the default clock (kNoPassDue: only when
    // woken); of several calls the earliest counts. A pass that never calls it is followed by the
    // next after the pause between passes.
    void NextPassBy(int64_t atMs);
    // Passes run so far.
    uint64_t Passes() const { return passes_.load(); }

private:
    void Execute(std::stop_token stop);
    // Waits until dueMs on the default clock, a wake after the one seen, or the stop. On a clock
    // other than the system's the wait goes in short real steps that read the clock, moving it
    // along (advance, and only when it is pacing, the clock the thread started with) as time passes
    // or leaving it to whoever moves it.
    void WaitForPass(const std::stop_token& stop, uint64_t seen, int64_t dueMs, bool advance, Clock& pacing);

    TModbusClient client_;
    TCommThreadProc callback_;
    void* userData_;
    mutable std::mutex mutex_;
    std::condition_variable finishedChanged_;
    std::string port_;
    bool started_ = false;
    bool finished_ = false;
    std::atomic<uint32_t> openTries_{0};
    std::atomic<uint64_t> passes_{0};
    int64_t nextPassMs_ = 0;  // the running pass's wish, on the thread only
    std::jthread thread_;
};
