#pragma once
// An in-memory port: every frame the client writes is recorded and releases the next scripted
// answer, which reads then return without waiting. For tests that need no line timing.
#include "Clock.h"
#include "SerialPort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace peer {

// Fake clocks in place for a scope: the program's and, when given, the one the serial time-outs count
// on. Both are taken back when the scope ends, also when a failed assertion leaves it early, so that
// no later test meets a clock that is gone.
class ClocksInPlace {
public:
    explicit ClocksInPlace(Clock& program, Clock* line = nullptr)
    {
        SetDefaultClock(&program);
        SetSerialTimeoutClock(line);
    }
    ~ClocksInPlace()
    {
        SetSerialTimeoutClock(nullptr);
        SetDefaultClock(nullptr);
    }
    ClocksInPlace(const ClocksInPlace&) = delete;
    ClocksInPlace& operator=(const ClocksInPlace&) = delete;
};

struct FakeLine {
    std::vector<std::vector<uint8_t>> Written;
    std::deque<std::vector<uint8_t>> Answers;  // one per request; an empty one is silence
    std::vector<uint8_t> Pending;
    std::vector<size_t> ReadSizes;  // bytes asked for by each read call
    std::vector<std::string> Opened;
    // A device that went away: writes fail, or reads hang up after handing over what they hold.
    bool WritesFail = false;
    bool ReadsHangUp = false;
    // The line behind the port (0: answers at once), and the clock's time at each read call.
    int64_t ByteTimeUs = 0;
    std::vector<int64_t> ReadTimesUs;
};

class FakePort final : public ISerialPort {
public:
    explicit FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    void Purge() override { line_->Pending.clear(); }
    int64_t ByteTimeUs() const override { return line_->ByteTimeUs; }
    SerialIo Write(const uint8_t* data, size_t count, int) override
    {
        if (line_->WritesFail)
            return {0, false};
        line_->Written.emplace_back(data, data + count);
        if (!line_->Answers.empty()) {
            line_->Pending = line_->Answers.front();
            line_->Answers.pop_front();
        }
        return {count, true};
    }
    SerialIo Read(uint8_t* buffer, size_t count, int) override
    {
        line_->ReadSizes.push_back(count);
        line_->ReadTimesUs.push_back(DefaultClock().MonotonicUs());
        const size_t n = std::min(count, line_->Pending.size());
        if (n > 0)
            std::memcpy(buffer, line_->Pending.data(), n);
        line_->Pending.erase(line_->Pending.begin(), line_->Pending.begin() + static_cast<std::ptrdiff_t>(n));
        return {n, !(line_->ReadsHangUp && n < count)};
    }

private:
    std::shared_ptr<FakeLine> line_;
};

// An opener that hands out fake ports on the given line.
inline auto FakeOpener(std::shared_ptr<FakeLine> line)
{
    return [line](const std::string& name) {
        line->Opened.push_back(name);
        SerialOpenResult result;
        result.Port = std::make_unique<FakePort>(line);
        result.Step = SerialOpenStep::Done;
        return result;
    };
}

}  // namespace peer
