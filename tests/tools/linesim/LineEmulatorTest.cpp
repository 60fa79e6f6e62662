// The exact line carries every byte, in order, both ways at once, between two pseudo-terminals or a
// pseudo-terminal and a terminal device it opens.
#include "LineEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

int OpenRaw(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fd;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads until count bytes came or 5 s passed without one.
Bytes ReadBytes(int fd, size_t count)
{
    Bytes got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

linesim::LineEmulator::Options Line(int baud, const std::string& deviceB = {})
{
    linesim::LineEmulator::Options options;
    options.baud = baud;
    options.deviceB = deviceB;
    return options;
}

Bytes Pattern(size_t count, uint8_t seed)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

}  // namespace

TEST(LineEmulator, CarriesEveryByteBothWaysAtOnce)
{
    // A fast line keeps the test short; the pacing is the same code at every rate.
    linesim::LineEmulator line(Line(1'000'000));
    line.Start();
    EXPECT_EQ(line.ByteTimeUs(), 10);
    const int a = OpenRaw(line.PathA());
    const int b = OpenRaw(line.PathB());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const Bytes toB = Pattern(300, 1), toA = Pattern(200, 99);
    ASSERT_EQ(::write(a, toB.data(), toB.size()), 300);
    ASSERT_EQ(::write(b, toA.data(), toA.size()), 200);
    EXPECT_EQ(ReadBytes(b, toB.size()), toB);
    EXPECT_EQ(ReadBytes(a, toA.size()), toA);
    // The carrier counts a byte just after handing it on, so the reader may be a step ahead.
    for (int i = 0; i < 500 && (line.CarriedAtoB() < 300 || line.CarriedBtoA() < 200); ++i)
        ::usleep(1000);
    EXPECT_EQ(line.CarriedAtoB(), 300u);
    EXPECT_EQ(line.CarriedBtoA(), 200u);
    ::close(a);
    ::close(b);
}

TEST(LineEmulator, OpensAnotherProgramsTerminalAsEndB)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    linesim::LineEmulator line(Line(1'000'000, ::ptsname(master)));
    line.Start();
    const int a = OpenRaw(line.PathA());
    ASSERT_GE(a, 0);
    const Bytes request = Pattern(8, 3), answer = Pattern(25, 40);
    ASSERT_EQ(::write(a, request.data(), request.size()), 8);
    EXPECT_EQ(ReadBytes(master, request.size()), request);
    ASSERT_EQ(::write(master, answer.data(), answer.size()), 25);
    EXPECT_EQ(ReadBytes(a, answer.size()), answer);
    line.Stop();
    ::close(a);
    ::close(master);
}

// No byte arrives before its wire time: 100 bytes at 38400 baud take at least 26 ms to cross,
// however the carrier is scheduled (a late wake-up only makes it later).
TEST(LineEmulator, BytesTakeTheirWireTime)
{
    linesim::LineEmulator line(Line(38400));
    line.Start();
    const int a = OpenRaw(line.PathA());
    const int b = OpenRaw(line.PathB());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const Bytes burst = Pattern(100, 5);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(a, burst.data(), burst.size()), 100);
    EXPECT_EQ(ReadBytes(b, burst.size()), burst);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::microseconds(100 * 10'000'000 / 38400));
    ::close(a);
    ::close(b);
}

// A far end that takes nothing more (its program stopped reading) does not keep the line from stopping.
TEST(LineEmulator, StopsWhileTheFarEndTakesNothing)
{
    linesim::LineEmulator line(Line(50'000'000));
    line.Start();
    const int a = ::open(line.PathA().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    ASSERT_GE(a, 0);
    termios tio{};
    ::tcgetattr(a, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(a, TCSANOW, &tio);
    // Nobody reads end B: its buffers fill, then the carrier holds a byte it cannot hand on.
    const Bytes chunk = Pattern(4096, 9);
    size_t written = 0;
    for (int idle = 0; idle < 200 && written < (1u << 20);) {
        const ssize_t n = ::write(a, chunk.data(), chunk.size());
        if (n > 0) {
            written += static_cast<size_t>(n);
            idle = 0;
        } else {
            ++idle;
            ::usleep(5000);
        }
    }
    EXPECT_LT(line.CarriedAtoB(), written) << "end B never filled up";
    line.Stop();  // returns: the held byte is given up
    ::close(a);
}

TEST(LineEmulator, RefusesWhatItCannotOpen)
{
    // A file where a link should go is refused and left as it was.
    char dir[] = "/tmp/linesim-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/ttyKEEP";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "kept", 4), 4);
    ::close(fd);
    {
        linesim::LineEmulator::Options options = Line(38400);
        options.linkA = file;
        linesim::LineEmulator blocked(options);
        EXPECT_THROW(blocked.Start(), std::runtime_error);
    }
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << "the user's file is still there";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ::unlink(file.c_str());
    ::rmdir(dir);

    linesim::LineEmulator bad(Line(38400, "/nonexistent/tty"));
    EXPECT_THROW(bad.Start(), std::runtime_error);
    linesim::LineEmulator noRate(Line(0));
    EXPECT_THROW(noRate.Start(), std::runtime_error);
}
