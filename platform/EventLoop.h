#pragma once
// The one loop of the GUI thread: window events, the timer queue (on the injectable clock), the
// coalesced repaint, events posted by worker threads, nested loops for modal forms and popups,
// and a quit state with an exit code that every nested loop sees and leaves by. It sleeps until
// the next event or deadline; an idle program uses no processor time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TimerQueue.h"

class TWindowSystem;

class TEventLoop final : public ITimerQueue {
public:
    // The GUI thread's loop, made on first use on the calling thread; it installs itself as the
    // default timer queue.
    static TEventLoop& Instance();
    // Ends the loop and its windows (tests, program exit); the next Instance() makes a new one.
    static void Shutdown();

    // The window layer; nullptr when no display can be opened (headless). The error says why.
    TWindowSystem* Windows();
    const std::string& DisplayError() const { return displayError_; }

    // ITimerQueue
    int64_t NowMs() const override;
    TimerId Add(int64_t dueMs, std::function<void()> callback) override;
    bool Move(TimerId id, int64_t dueMs) override;
    void Remove(TimerId id) override;

    // From any thread: runs fn on the GUI thread in a later turn of the loop.
    void Post(std::function<void()> fn);
    // As Post, but while an event with the same key is waiting, another one is dropped: a burst of
    // requests gives one run.
    void PostCoalesced(const std::string& key, std::function<void()> fn);
    // GUI thread: the windows' pending paints run once the events of this turn are handled.
    void RequestRepaint();

    // Handles what is ready (events, due timers, posts, the repaint); when nothing is ready and
    // wait is set, first sleeps until the next event or deadline, at most maxWaitMs (-1: no bound).
    // True when something was handled.
    bool ProcessOne(bool wait, int64_t maxWaitMs = -1);
    // Handles everything ready now without waiting: what is queued, the timers due, and what they
    // start at once. A timer armed meanwhile for later is left to a later turn, so a periodic one
    // slower to handle than its period cannot hold the call for ever.
    void ProcessPending();
    // Runs until Quit; returns the exit code.
    int Run();
    // A nested loop: runs until done() is true or the program quits; false when it ended by quitting.
    bool RunUntil(const std::function<bool()>& done);
    int Depth() const { return depth_; }

    // Asks every loop, nested ones first, to end; Run returns the code.
    void Quit(int exitCode);
    bool Quitting() const { return quitting_.load(); }
    int ExitCode() const { return exitCode_; }
    void ResetQuit()
    {
        quitting_ = false;
        exitCode_ = 0;
    }

    // Number of times the loop woke up from a wait (for the idle measurements).
    uint64_t Wakeups() const { return wakeups_; }
    // The GUI thread's current turn of the loop, counted from 0 (no loop needed): what a key's
    // handling and the paint after it have in common, and two keys do not.
    static uint64_t Turn();

    ~TEventLoop() override;

private:
    TEventLoop();
    struct Posted {
        std::string key;
        std::function<void()> fn;
    };
    // armedFrom: timers armed from this serial on for a later time are not run (0: all due run).
    bool RunDueTimers(uint64_t armedFrom);
    bool ProcessTurn(bool wait, int64_t maxWaitMs, uint64_t armedFrom);
    bool RunPosted();
    int64_t NextDeadline() const;  // -1 when none
    void Wake();
    void Wait(int64_t timeoutMs);

    std::thread::id guiThread_;
    std::unique_ptr<TWindowSystem> windows_;
    bool video_ = false;
    std::string displayError_;
    uint32_t wakeEvent_ = 0;

    struct Timer {
        int64_t due;
        std::function<void()> fn;
        uint64_t armed = 0;  // serial of the last Add or Move
        bool later = false;  // armed for a time after the one it was armed at
    };
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    uint64_t armSerial_ = 1;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Posted> posted_;
    std::atomic<bool> woken_{false};
    // With a display, the loop sleeps on the display's socket and on a wake-up descriptor of its
    // own, so a worker wakes it directly, not through a message round the display server.
    int wakeFd_ = -1;
    std::atomic<int> displayFd_{-1};  // -1 until a window gives it
    bool WaitOnDisplay(int64_t timeoutMs);
    // The last wait ended without the display sending anything: the next turn skips reading it.
    bool displayQuiet_ = false;

    bool repaint_ = false;
    int depth_ = 0;
    std::atomic<bool> quitting_{false};
    std::atomic<int> exitCode_{0};
    uint64_t wakeups_ = 0;
};
