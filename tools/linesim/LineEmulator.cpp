#include "LineEmulator.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace linesim {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void MakeRaw(int fd, const std::string& what)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        Fail("cannot read the line settings of " + what);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        Fail("cannot set the line settings of " + what);
}

// A new pseudo-terminal: its master, its slave held open, and the slave's path; the link, when
// made, is added to the links to remove at the end.
void OpenPseudoTerminal(int& master, int& slave, std::string& path, const std::string& link,
                        std::vector<std::string>& made)
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0)
        Fail("cannot open a pseudo-terminal");
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        Fail("cannot unlock the pseudo-terminal");
    char name[256];
    if (::ptsname_r(master, name, sizeof name) != 0)
        Fail("cannot name the pseudo-terminal");
    path = name;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        Fail("cannot open " + path);
    MakeRaw(slave, path);
    if (!link.empty()) {
        struct stat st {};
        if (::lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                errno = EEXIST;
                Fail(link + " exists and is not a link");
            }
            ::unlink(link.c_str());
        }
        if (::symlink(path.c_str(), link.c_str()) != 0)
            Fail("cannot link " + link);
        made.push_back(link);
    }
}

int64_t NowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void SleepUntilNs(int64_t deadline)
{
    timespec ts{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

LineEmulator::LineEmulator(Options options)
    : options_(std::move(options)),
      byteNs_(options_.baud > 0 ? 10'000'000'000LL / options_.baud : 0)
{}

LineEmulator::~LineEmulator()
{
    Stop();
}

void LineEmulator::Start()
{
    if (byteNs_ <= 0) {
        errno = EINVAL;
        Fail("baud rate");
    }
    OpenPseudoTerminal(masterA_, slaveA_, pathA_, options_.linkA, links_);
    if (options_.deviceB.empty()) {
        OpenPseudoTerminal(endB_, slaveB_, pathB_, options_.linkB, links_);
    } else {
        endB_ = ::open(options_.deviceB.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (endB_ < 0)
            Fail("cannot open " + options_.deviceB);
        MakeRaw(endB_, options_.deviceB);
        pathB_ = options_.deviceB;
    }
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        Fail("cannot create a pipe");
    aToB_ = std::jthread([this](std::stop_token stop) { Carry(masterA_, endB_, carriedAtoB_, stop); });
    bToA_ = std::jthread([this](std::stop_token stop) { Carry(endB_, masterA_, carriedBtoA_, stop); });
}

void LineEmulator::Stop()
{
    if (aToB_.joinable() || bToA_.joinable()) {
        aToB_.request_stop();
        bToA_.request_stop();
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(stopPipe_[1], &wake, 1);
        if (aToB_.joinable())
            aToB_.join();
        if (bToA_.joinable())
            bToA_.join();
    }
    // Only the links made here, and only while they still are links: a file that stood in the
    // way of one is the user's.
    for (const std::string& link : links_) {
        struct stat st {};
        if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(link.c_str());
    }
    links_.clear();
    CloseFd(slaveA_);
    CloseFd(masterA_);
    CloseFd(slaveB_);
    CloseFd(endB_);
    CloseFd(stopPipe_[0]);
    CloseFd(stopPipe_[1]);
}

void LineEmulator::Carry(int from, int to, std::atomic<uint64_t>& carried, std::stop_token stop)
{
    // Wire deadlines are tens of microseconds apart: the default timer slack would blur them.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    uint8_t buffer[512];
    int64_t lineFreeNs = 0;  // when the last byte handed on has left the wire
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{from, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLHUP | POLLERR)) {
                // Nobody on that end at the moment: wait without spinning.
                pollfd quiet{stopPipe_[0], POLLIN, 0};
                if (::poll(&quiet, 1, 5) > 0)
                    break;
            }
            continue;
        }
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0) {
            // A far end that went away reads as an error at once: wait without spinning.
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                pollfd quiet{stopPipe_[0], POLLIN, 0};
                if (::poll(&quiet, 1, 5) > 0)
                    break;
            }
            continue;
        }
        // A byte starts on the wire when it is written or when the byte before it has left, and
        // arrives one byte time later.
        int64_t start = std::max(NowNs(), lineFreeNs);
        for (ssize_t i = 0; i < n && !stop.stop_requested(); ++i) {
            const int64_t arrival = start + byteNs_;
            SleepUntilNs(arrival);
            // A far end that takes nothing holds the byte only until the line is stopped.
            while (!stop.stop_requested()) {
                const ssize_t w = ::write(to, buffer + i, 1);
                if (w == 1 || (w < 0 && errno != EINTR && errno != EAGAIN))
                    break;
                if (w < 0 && errno == EAGAIN) {
                    pollfd out{to, POLLOUT, 0};
                    ::poll(&out, 1, 10);
                }
            }
            carried.fetch_add(1);
            start = arrival;
        }
        lineFreeNs = start;
    }
}

}  // namespace linesim
