#pragma once
// A scripted Modbus peer on a pseudo-terminal pair: the client opens the slave side by path, the
// peer answers on the master side with exactly the bytes each step gives, and time-stamps every
// request frame it receives. Frames are cut by their own CRC, computed here bit by bit so the
// check does not lean on the client's table.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace peer {

using Bytes = std::vector<uint8_t>;

inline uint16_t Crc(const uint8_t* data, size_t count)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// The bytes with their CRC appended, low byte first.
inline Bytes WithCrc(Bytes frame)
{
    const uint16_t crc = Crc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

struct Step {
    std::vector<Bytes> Chunks;  // the answer, written chunk by chunk; none = silence
    int GapMs = 0;              // pause between chunks
};

struct Request {
    Bytes Frame;
    std::chrono::steady_clock::time_point At;  // when its last byte arrived
};

class PtyPeer {
public:
    PtyPeer()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        path_ = name;
        // Held open, untouched, so the master never sees a hang-up between the client's opens;
        // the terminal stays in its cooked default until the client sets it up.
        keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyPeer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (keeper_ >= 0)
            ::close(keeper_);
        ::close(master_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& Path() const { return path_; }

    // Answers the coming requests one step each; later requests are recorded and not answered.
    void Run(std::vector<Step> steps)
    {
        steps_ = std::move(steps);
        thread_ = std::thread([this] { Loop(); });
    }

    std::vector<Request> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Waits (bounded) until n requests have arrived; returns whether they did.
    bool WaitRequests(size_t n, int timeoutMs = 3000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                if (requests_.size() >= n)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

private:
    void Loop()
    {
        size_t step = 0;
        Bytes frame;
        while (!stop_) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
                continue;
            uint8_t buffer[512];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            frame.insert(frame.end(), buffer, buffer + n);
            if (frame.size() < 4 || Crc(frame.data(), frame.size()) != 0)
                continue;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back({frame, std::chrono::steady_clock::now()});
            }
            frame.clear();
            if (step < steps_.size())
                Answer(steps_[step++]);
        }
    }

    void Answer(const Step& step)
    {
        for (size_t i = 0; i < step.Chunks.size() && !stop_; ++i) {
            if (i > 0 && step.GapMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.GapMs));
            const Bytes& chunk = step.Chunks[i];
            size_t done = 0;
            while (done < chunk.size()) {
                const ssize_t n = ::write(master_, chunk.data() + done, chunk.size() - done);
                if (n <= 0)
                    return;
                done += static_cast<size_t>(n);
            }
        }
    }

    int master_ = -1;
    int keeper_ = -1;
    std::string path_;
    std::vector<Step> steps_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace peer
