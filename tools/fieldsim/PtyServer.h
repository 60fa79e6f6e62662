#pragma once
// Serves a FieldSimulator on a pseudo-terminal: the client opens the slave side like a serial port.
#include "FieldSimulator.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace fieldsim {

class PtyServer {
public:
    struct Options {
        bool pace = false;          // a 38400-baud line, 10 bits a byte: requests taken and answers sent byte-exact
        std::string linkPath;       // when given, a symbolic link to the slave side
        int64_t quietResetMs = 50;  // an incomplete frame is dropped after this much silence
        Clock* clock = nullptr;     // the line's own waits and pacing; the default clock at Start() when none
    };

    PtyServer(FieldSimulator& simulator, Options options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal and starts answering; throws std::runtime_error with the reason.
    void Start();
    // Stops answering, closes the pseudo-terminal and removes the link. Called by the destructor.
    void Stop();

    const std::string& SlavePath() const { return slavePath_; }
    // The port vanished (a "disappear" fault).
    bool Disappeared() const { return disappeared_; }

    // True when every byte the client has written so far was taken from the line and every frame in
    // it handled: answered in full (the whole reply already on the line) or left unanswered on
    // purpose (silence, a fault, an address nobody serves, a corrupt frame). A client waiting now
    // waits for nothing more: a test that counts the client's time-outs on a clock of its own may
    // move that clock then, and only then. Callable from any thread.
    bool AllHandled() const;
    // Waits until AllHandled() or `ms` of real time have passed (a hang guard); true when handled.
    bool WaitAllHandled(int64_t ms) const;
    // The clock the requests' arrival is stamped on (the default clock when none): the clock a client
    // keeps its pauses on, so that the simulator judges them in the same time. Callable any time.
    void StampArrivalsOn(const Clock* clock);

private:
    void Run(std::stop_token stop);
    void Send(const Reply& reply, std::stop_token& stop);
    void Vanish();
    // Marks the frames taken from the line as in hand (true) or all handled (false).
    void SetWorking(bool working);
    bool HandledLocked() const;
    // Waits up to `ms` for the stop pipe; true when asked to stop.
    bool Wait(int64_t ms);
    int64_t ArrivalMs() const;

    FieldSimulator& simulator_;
    Options options_;
    int master_ = -1;
    int slave_ = -1;  // held open so that the line stays up while no client has it open
    int stopPipe_[2] = {-1, -1};
    std::string slavePath_;
    std::atomic<bool> disappeared_{false};
    std::atomic<const Clock*> arrivalClock_{nullptr};
    Clock* clock_ = nullptr;  // Options::clock, or the default clock at Start()
    // Guards the descriptors against Vanish() while another thread looks at the line, and `working_`.
    mutable std::mutex lineMutex_;
    mutable std::condition_variable handled_;
    bool working_ = false;  // bytes taken from the line whose frames are not handled yet
    std::jthread thread_;
};

}  // namespace fieldsim
