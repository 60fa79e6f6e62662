#pragma once
// A serial line between two pseudo-terminals, exact to the byte: each byte reaches the other side
// only when its wire time (10 bits at the baud rate) has passed after the previous byte's, on
// absolute deadlines, in both directions at once. Any client and peer can be measured through it as
// through a real 38400-baud line. An end is either a new pseudo-terminal (whose path others open)
// or an existing terminal device that the emulator opens itself (another program's pseudo-terminal).
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace linesim {

class LineEmulator {
public:
    struct Options {
        int baud = 38400;
        std::string deviceB;       // when given, end B is this terminal device instead of a new pseudo-terminal
        std::string linkA, linkB;  // when given, symbolic links to the new pseudo-terminals
    };

    explicit LineEmulator(Options options);
    ~LineEmulator();
    LineEmulator(const LineEmulator&) = delete;
    LineEmulator& operator=(const LineEmulator&) = delete;

    // Opens both ends and starts carrying bytes; throws std::runtime_error with the reason.
    void Start();
    void Stop();

    // The paths to open: end A, and end B when it is a new pseudo-terminal.
    const std::string& PathA() const { return pathA_; }
    const std::string& PathB() const { return pathB_; }
    // Microseconds one byte takes on the line.
    int64_t ByteTimeUs() const { return byteNs_ / 1000; }
    // Bytes carried so far from A to B and from B to A.
    uint64_t CarriedAtoB() const { return carriedAtoB_.load(); }
    uint64_t CarriedBtoA() const { return carriedBtoA_.load(); }

private:
    void Carry(int from, int to, std::atomic<uint64_t>& carried, std::stop_token stop);

    Options options_;
    int64_t byteNs_;
    int masterA_ = -1, slaveA_ = -1;  // slaves held open so a line with nobody on it stays up
    int endB_ = -1, slaveB_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::string pathA_, pathB_;
    std::vector<std::string> links_;  // the links this line made
    std::atomic<uint64_t> carriedAtoB_{0}, carriedBtoA_{0};
    std::jthread aToB_, bToA_;
};

}  // namespace linesim
