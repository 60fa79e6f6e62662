#include "SerialPort.h"

#include "Clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

int RemainingMs(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::atomic<bool> g_ptysPaced{false};
std::atomic<Clock*> g_timeoutClock{nullptr};

// How often a wait on another clock than the steady one looks at it.
constexpr int kClockLookMs = 5;

// A call's end, on the steady clock or on the clock a test put in its place.
class Deadline {
public:
    explicit Deadline(int timeoutMs) : clock_(g_timeoutClock.load())
    {
        if (clock_)
            endMs_ = clock_->MonotonicMs() + timeoutMs;
        else
            end_ = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    }
    // How long the next poll may sleep; 0 once the deadline has passed.
    int PollMs() const
    {
        if (!clock_)
            return RemainingMs(end_);
        const int64_t left = endMs_ - clock_->MonotonicMs();
        return left > 0 ? static_cast<int>(std::min<int64_t>(left, kClockLookMs)) : 0;
    }
    bool Passed() const { return clock_ ? clock_->MonotonicMs() >= endMs_ : RemainingMs(end_) == 0; }

private:
    Clock* clock_;
    SteadyClock::time_point end_{};
    int64_t endMs_ = 0;
};

bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    // Unix98 pseudo-terminal slaves: majors 136 to 143.
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

class TermiosPort final : public ISerialPort {
public:
    explicit TermiosPort(int fd) : fd_(fd), pseudo_(IsPseudoTerminal(fd)) {}
    int64_t ByteTimeUs() const override { return !pseudo_ || g_ptysPaced.load() ? kSerialByteTimeUs : 0; }
    ~TermiosPort() override
    {
        // A pseudo-terminal keeps its exclusive flag after the last close; clear it so the port
        // can be opened again.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    void Purge() override { ::tcflush(fd_, TCIOFLUSH); }

    SerialIo Write(const uint8_t* data, size_t count, int timeoutMs) override
    {
        return Transfer(const_cast<uint8_t*>(data), count, timeoutMs, POLLOUT);
    }

    SerialIo Read(uint8_t* buffer, size_t count, int timeoutMs) override
    {
        return Transfer(buffer, count, timeoutMs, POLLIN);
    }

private:
    // Waits with poll so that the whole call, not each byte, is bounded by the time-out.
    SerialIo Transfer(uint8_t* data, size_t count, int timeoutMs, short event)
    {
        SerialIo io;
        const Deadline deadline(timeoutMs);
        while (io.Count < count) {
            pollfd pfd{fd_, event, 0};
            const int ready = ::poll(&pfd, 1, deadline.PollMs());
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                io.Ok = false;
                break;
            }
            if (ready == 0) {
                if (deadline.Passed())
                    break;  // time-out: a successful call with what has moved so far
                continue;   // a look at the test's clock: not yet
            }
            if ((pfd.revents & event) == 0) {
                io.Ok = false;  // hang-up or error without data: the device went away
                break;
            }
            const ssize_t n = event == POLLIN ? ::read(fd_, data + io.Count, count - io.Count)
                                              : ::write(fd_, data + io.Count, count - io.Count);
            if (n > 0) {
                io.Count += static_cast<size_t>(n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                io.Ok = false;
                break;
            }
        }
        return io;
    }

    int fd_;
    bool pseudo_;
};

SerialOpenResult Fail(SerialOpenStep step, int error, int fd)
{
    if (fd >= 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    SerialOpenResult result;
    result.Step = step;
    result.Error = error;
    return result;
}

}  // namespace

void SetPseudoTerminalsPaced(bool paced)
{
    g_ptysPaced = paced;
}

void SetSerialTimeoutClock(Clock* clock)
{
    g_timeoutClock = clock;
}

Clock& SerialLineClock()
{
    Clock* clock = g_timeoutClock.load();
    return clock ? *clock : DefaultClock();
}

std::string SerialDevicePath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    return "/dev/" + name;
}

bool SerialPortPresent(const std::string& name)
{
    struct stat st {};
    return !name.empty() && ::stat(SerialDevicePath(name).c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

SerialOpenResult OpenSerialPort(const std::string& name)
{
    if (name.empty())
        return Fail(SerialOpenStep::Open, ENOENT, -1);
    const std::string path = SerialDevicePath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(SerialOpenStep::Open, errno, -1);
    // TIOCEXCL keeps others out but root ignores it; the lock holds for everyone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        return Fail(SerialOpenStep::Open, error, fd);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return Fail(SerialOpenStep::GetState, errno, fd);
    ::ioctl(fd, TIOCEXCL);

    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return Fail(SerialOpenStep::SetState, errno, fd);

    // A pseudo-terminal has no modem lines; that is not an error.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);

    SerialOpenResult result;
    result.Port = std::make_unique<TermiosPort>(fd);
    result.Step = SerialOpenStep::Done;
    return result;
}

std::string SystemErrorText(int error)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? text : "";
}
