#pragma once
// Serves a FieldSimulator on a pseudo-terminal: the client opens the slave side like a serial port.
#include "FieldSimulator.h"

#include <atomic>
#include <string>
#include <thread>

namespace fieldsim {

class PtyServer {
public:
    struct Options {
        bool pace = false;     // a 38400-baud line, 10 bits a byte: requests taken and answers sent byte-exact
        std::string linkPath;  // when given, a symbolic link to the slave side
        int64_t quietResetMs = 50;  // an incomplete frame is dropped after this much silence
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

private:
    void Run(std::stop_token stop);
    void Send(const Reply& reply, std::stop_token& stop);
    void Vanish();
    // Waits up to `ms` for the stop pipe; true when asked to stop.
    bool Wait(int64_t ms);

    FieldSimulator& simulator_;
    Options options_;
    int master_ = -1;
    int slave_ = -1;  // held open so that the line stays up while no client has it open
    int stopPipe_[2] = {-1, -1};
    std::string slavePath_;
    std::atomic<bool> disappeared_{false};
    std::jthread thread_;
};

}  // namespace fieldsim
