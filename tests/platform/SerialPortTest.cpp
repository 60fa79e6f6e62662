#include "SerialPort.h"

#include "Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The master side of a pseudo-terminal; the port under test opens its slave by path.
struct PtyMaster {
    PtyMaster()
    {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::grantpt(fd), 0);
        EXPECT_EQ(::unlockpt(fd), 0);
        char name[128] = {};
        EXPECT_EQ(::ptsname_r(fd, name, sizeof name), 0);
        path = name;
    }
    ~PtyMaster() { Close(); }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads until n bytes came or the line stayed quiet for a while.
    std::vector<uint8_t> Receive(size_t n)
    {
        std::vector<uint8_t> bytes;
        while (bytes.size() < n) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 2000) <= 0)
                break;
            uint8_t buffer[64];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    int fd = -1;
    std::string path;
};

// Bytes a terminal in its cooked default would translate, swallow or act upon.
const std::vector<uint8_t> kTouchyBytes = {0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF, 0x03, 0x04, 0x1A, 0x1C, 0x7F, 0x15};

}  // namespace

TEST(SerialPort, PassesEveryByteUnchangedBothWays)
{
    PtyMaster master;
    SerialOpenResult opened = OpenSerialPort(master.path);
    ASSERT_EQ(opened.Step, SerialOpenStep::Done) << SystemErrorText(opened.Error);
    ISerialPort& port = *opened.Port;

    master.Send(kTouchyBytes);
    std::vector<uint8_t> in(kTouchyBytes.size());
    const SerialIo read = port.Read(in.data(), in.size(), 2000);
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Count, in.size());
    EXPECT_EQ(in, kTouchyBytes);

    const SerialIo written = port.Write(kTouchyBytes.data(), kTouchyBytes.size(), 100);
    EXPECT_TRUE(written.Ok);
    EXPECT_EQ(written.Count, kTouchyBytes.size());
    EXPECT_EQ(master.Receive(kTouchyBytes.size()), kTouchyBytes);
}

TEST(SerialPort, ReadEndsAtItsTimeOutWithWhatArrived)
{
    PtyMaster master;
    SerialOpenResult opened = OpenSerialPort(master.path);
    ASSERT_TRUE(opened.Port);
    master.Send({1, 2, 3});
    uint8_t buffer[8] = {};
    SerialIo read = opened.Port->Read(buffer, sizeof buffer, 300);
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Count, 3u);
    read = opened.Port->Read(buffer, sizeof buffer, 10);
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Count, 0u);
}

TEST(SerialPort, TimeOutsCountOnTheClockATestPutsInPlace)
{
    PtyMaster master;
    SerialOpenResult opened = OpenSerialPort(master.path);
    ASSERT_TRUE(opened.Port);
    FakeClock clock(1'000'000);
    SetSerialTimeoutClock(&clock);
    struct Restore {
        ~Restore() { SetSerialTimeoutClock(nullptr); }
    } restore;
    // An hour: a wait that ended in real time would never see it pass.
    constexpr int kHourMs = 3'600'000;
    uint8_t buffer[4] = {};

    // An answer ends the wait with the clock standing still.
    master.Send({1, 2, 3, 4});
    SerialIo read = opened.Port->Read(buffer, sizeof buffer, kHourMs);
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Count, 4u);
    EXPECT_EQ(clock.Elapsed(), 0);

    // Silence lasts until that clock has moved on by the time-out; part of an answer is kept.
    master.Send({5});
    int64_t began = 0, ended = 0;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        began = clock.MonotonicMs();
        read = opened.Port->Read(buffer, sizeof buffer, kHourMs);
        ended = clock.MonotonicMs();
        done = true;
    });
    while (!done) {
        clock.Advance(60'000);
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_TRUE(read.Ok);
    EXPECT_EQ(read.Count, 1u);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_GE(ended - began, kHourMs);
}

TEST(SerialPort, PurgeDropsWhatWaits)
{
    PtyMaster master;
    SerialOpenResult opened = OpenSerialPort(master.path);
    ASSERT_TRUE(opened.Port);
    master.Send({9, 9, 9});
    uint8_t probe;
    // Reading the first byte shows the others have landed in the queue too.
    ASSERT_EQ(opened.Port->Read(&probe, 1, 1000).Count, 1u);
    opened.Port->Purge();
    master.Send({7});
    uint8_t buffer[4] = {};
    EXPECT_EQ(opened.Port->Read(buffer, sizeof buffer, 300).Count, 1u);
    EXPECT_EQ(buffer[0], 7);
}

// The exclusive hold must keep out a second opener even as root, and end with the holder.
TEST(SerialPort, SecondOpenerFailsUntilTheFirstCloses)
{
    PtyMaster master;
    SerialOpenResult first = OpenSerialPort(master.path);
    ASSERT_EQ(first.Step, SerialOpenStep::Done);
    const SerialOpenResult second = OpenSerialPort(master.path);
    EXPECT_EQ(second.Step, SerialOpenStep::Open);
    EXPECT_FALSE(second.Port);
    EXPECT_EQ(second.Error, EBUSY);
    first.Port.reset();
    const SerialOpenResult again = OpenSerialPort(master.path);
    EXPECT_EQ(again.Step, SerialOpenStep::Done) << SystemErrorText(again.Error);
}

TEST(SerialPort, OpenSaysWhereItStopped)
{
    struct Case {
        const char* name;
        SerialOpenStep step;
        int error;
    } cases[] = {
        {"/dev/ttyNoSuchPort9", SerialOpenStep::Open, ENOENT},
        {"ttyNoSuchPort9", SerialOpenStep::Open, ENOENT},
        {"", SerialOpenStep::Open, ENOENT},
        {"/dev/null", SerialOpenStep::GetState, ENOTTY},
        {"null", SerialOpenStep::GetState, ENOTTY},  // a bare name lives in /dev
    };
    for (const Case& c : cases) {
        const SerialOpenResult r = OpenSerialPort(c.name);
        EXPECT_EQ(r.Step, c.step) << c.name;
        EXPECT_EQ(r.Error, c.error) << c.name;
        EXPECT_FALSE(r.Port) << c.name;
    }
    EXPECT_EQ(SerialDevicePath("ttyACM0"), "/dev/ttyACM0");
    EXPECT_EQ(SerialDevicePath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
}

TEST(SerialPort, ReadFailsWhenTheDeviceGoesAway)
{
    PtyMaster master;
    SerialOpenResult opened = OpenSerialPort(master.path);
    ASSERT_TRUE(opened.Port);
    master.Close();
    uint8_t buffer[4];
    const SerialIo read = opened.Port->Read(buffer, sizeof buffer, 1000);
    EXPECT_FALSE(read.Ok);
    EXPECT_EQ(read.Count, 0u);
}
