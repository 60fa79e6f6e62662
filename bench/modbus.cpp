// How close a read of 10 holding registers comes to the line's own time at 38400 baud, and what
// the client itself costs per exchange.
#include "CommLog.h"
#include "Config.h"
#include "ModbusClient.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kByteTimeUs = 10.0 * 1e6 / 38400.0;  // start, 8 data, stop bit
constexpr int kRegisters = 10;
// Slave, function, start (2), count (2) and CRC (2).
constexpr int kRequestBytes = 8;
// Slave, function, byte count and CRC (2) frame the data: 5 + 20 = 25 bytes for ten registers.
constexpr int kAnswerBytes = 5 + 2 * kRegisters;

// Modbus RTU checksum, bit by bit: starts at 0xFFFF and uses the reflected polynomial 0xA001. An
// empty input returns 0xFFFF.
uint16_t Crc(const uint8_t* data, size_t count)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// Builds the fixed reply of slave 1 to function 3: registers 0x1200 to 0x1209, high byte first,
// then the CRC.
std::vector<uint8_t> Answer()
{
    std::vector<uint8_t> frame{1, 3, 2 * kRegisters};
    for (int i = 0; i < kRegisters; ++i) {
        frame.push_back(0x12);
        frame.push_back(static_cast<uint8_t>(i));
    }
    const uint16_t crc = Crc(frame.data(), frame.size());
    // The CRC goes low byte first, unlike the register values.
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// A slave on a pseudo-terminal that behaves like one at the end of a 38400-baud line: it answers
// once the request would have finished arriving, and lets each answer byte out when it would
// have finished crossing the wire.
class PacedPeer {
public:
    PacedPeer()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(master_);
        ::unlockpt(master_);
        char name[128] = {};
        ::ptsname_r(master_, name, sizeof name);
        path_ = name;
        // Holding the slave side open keeps the master from reporting a hangup while no client has
        // the terminal open.
        keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        thread_ = std::thread([this] { Loop(); });
    }
    ~PacedPeer()
    {
        // The flag must be set before the join, and the descriptors closed after it, since the
        // thread still polls and reads the master.
        stop_ = true;
        thread_.join();
        ::close(keeper_);
        ::close(master_);
    }
    const std::string& Path() const { return path_; }

private:
    void Loop()
    {
        const std::vector<uint8_t> answer = Answer();
        std::vector<uint8_t> request;
        // Arrival time of the current request's first piece; every answer byte is scheduled from
        // it.
        SteadyClock::time_point first;
        while (!stop_) {
            pollfd pfd{master_, POLLIN, 0};
            // The 20 ms timeout bounds how long an idle thread takes to notice stop_.
            if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
                continue;
            uint8_t buffer[64];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            if (request.empty())
                first = SteadyClock::now();
            request.insert(request.end(), buffer, buffer + n);
            // The terminal may deliver a request in pieces, so they are gathered until 8 bytes are
            // there. Only the length is checked, not the contents.
            if (request.size() < kRequestBytes)
                continue;
            request.clear();
            for (size_t i = 0; i < answer.size(); ++i) {
                // Byte i is due when the request and i + 1 answer bytes have crossed the wire: the
                // first at 9 x 260.4 = 2343 us, the last at 33 x 260.4 = 8593 us. Deadlines count
                // from the request's start, so a late wake-up does not add to the later ones.
                const auto due =
                    first + std::chrono::microseconds(static_cast<int64_t>((kRequestBytes + i + 1) * kByteTimeUs));
                std::this_thread::sleep_until(due);
                if (::write(master_, &answer[i], 1) != 1)
                    break;
            }
        }
    }

    int master_ = -1;
    int keeper_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// An in-memory port that answers every request at once.
class InstantPort final : public ISerialPort {
public:
    // Moving to the end drops what is left of the answer, so a read before the next write returns
    // 0 bytes.
    void Purge() override { pos_ = answer_.size(); }
    SerialIo Write(const uint8_t*, size_t count, int) override
    {
        // Any write, whatever its bytes, rewinds the prepared answer.
        pos_ = 0;
        return {count, true};
    }
    SerialIo Read(uint8_t* buffer, size_t count, int) override
    {
        // A read gets at most what is left, so the client may take the answer in several parts.
        const size_t n = std::min(count, answer_.size() - pos_);
        std::memcpy(buffer, answer_.data() + pos_, n);
        pos_ += n;
        return {n, true};
    }

private:
    // Built once with the port, which keeps its CRC out of the measured exchanges.
    std::vector<uint8_t> answer_ = Answer();
    size_t pos_ = 0;
};

void LogIntoTemp()
{
    // Both benchmarks call this; the static initialiser runs the setup only once per process.
    static const bool once = [] {
        const auto dir = std::filesystem::temp_directory_path() / "jek-bench-modbus";
        std::filesystem::create_directories(dir);
        Config.AppDataDir = dir.string();
        return true;
    }();
    (void)once;
}

void ReadTenRegistersAgainstPacedLine(benchmark::State& state)
{
    LogIntoTemp();
    PacedPeer peer;
    SetPseudoTerminalsPaced(true);  // the peer keeps the line's time: the client may count on it
    TModbusClient client;
    client.SetPort(peer.Path());
    if (!client.Open()) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    uint16_t values[kRegisters];
    // Timed after the open, so the ratio covers the exchanges alone.
    const auto start = SteadyClock::now();
    for (auto _ : state) {
        if (client.ReadRegisters(1, 3, 0, kRegisters, values) != kMbOk) {
            state.SkipWithError("the read failed");
            break;
        }
    }
    const double elapsedUs = std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
    // 33 bytes x 260.4 us = 8.594 ms per exchange; a ratio of 1 means the client adds nothing to
    // the line's time.
    const double wireUs = (kRequestBytes + kAnswerBytes) * kByteTimeUs;
    state.counters["wire_ms"] = wireUs / 1000.0;
    state.counters["ratio_to_wire"] = elapsedUs / (static_cast<double>(state.iterations()) * wireUs);
    client.Close();
    CloseCommLog();
}
// Real time decides the iteration count, because the calling thread mostly waits and uses little
// CPU.
BENCHMARK(ReadTenRegistersAgainstPacedLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void ReadTenRegistersInMemory(benchmark::State& state)
{
    LogIntoTemp();
    // The opener hands the client an in-memory port and ignores the path, so the figure holds the
    // client's own work without line or terminal.
    TModbusClient client([](const std::string&) {
        SerialOpenResult r;
        r.Port = std::make_unique<InstantPort>();
        r.Step = SerialOpenStep::Done;
        return r;
    });
    client.SetPort("memory");
    client.Open();
    uint16_t values[kRegisters];
    for (auto _ : state)
        benchmark::DoNotOptimize(client.ReadRegisters(1, 3, 0, kRegisters, values));
    client.Close();
    CloseCommLog();
}
BENCHMARK(ReadTenRegistersInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
