#pragma once
// SIGTERM and SIGINT as a request on the GUI thread. While a TQuitSignals lives, the first such
// signal runs OnSignal in a later turn of the loop (the program closes as its window would); a
// second one before the program has ended ends it at once, as the signal does without a handler.
// A close the program refused (the user kept it open) starts the count again: Rearm, and the next
// signal asks again. A signal found ignored is left ignored. One at a time; the handlers found
// before are put back when it goes.
#include <csignal>
#include <functional>
#include <thread>

class TEventLoop;

class TQuitSignals {
public:
    TQuitSignals(TEventLoop& Loop, std::function<void(int Signal)> OnSignal);
    ~TQuitSignals();
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

    // The request was refused: the next signal runs OnSignal again instead of ending the process.
    static void Rearm();
    // The next signal runs OnSignal (none came since the start or the last Rearm).
    static bool Armed();

private:
    int pipe_[2] = {-1, -1};
    std::thread watcher_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};
