#include "PtyServer.h"

#include "Clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace fieldsim {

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

// One byte on a 38400-baud line, 10 bits, in microseconds (260.4: the fraction is kept by counting
// deadlines from the start of a frame in nanoseconds).
constexpr int64_t kByteNs = 10'000'000'000LL / 38400;

// How long one wait for bytes lasts while a client is at work: the stamp taken before it is the
// bound a pause counts from, so it may lie this much (and any scheduling delay) before a request's
// first byte. A wake-up stamp alone cannot serve: on a loaded machine it comes 60 ms and more late.
constexpr int kLookMs = 3;
// A line this long without a byte is idle: the wait then lasts until bytes come, the next deadline
// or the stop, and an idle simulator costs no wake-ups. The first request after it has the start of
// that wait as its bound.
// Counted in real time: a test's clock that stands or leaps must not make a line at work look idle.
constexpr auto kIdleAfter = std::chrono::seconds(2);

}  // namespace

PtyServer::PtyServer(FieldSimulator& simulator, Options options) : simulator_(simulator), options_(std::move(options))
{}

PtyServer::~PtyServer()
{
    Stop();
}

void PtyServer::StampArrivalsOn(const Clock* clock)
{
    arrivalClock_ = clock;
}

int64_t PtyServer::ArrivalMs() const
{
    const Clock* clock = arrivalClock_.load();
    return clock ? clock->MonotonicMs() : DefaultClock().MonotonicMs();
}

void PtyServer::Start()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        Fail("cannot open a pseudo-terminal");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        Fail("cannot unlock the pseudo-terminal");
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        Fail("cannot name the pseudo-terminal");
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        Fail("cannot open " + slavePath_);
    // Raw like a serial line: no echo, no line editing, no translation of bytes.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0)
        Fail("cannot read the line settings");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
        Fail("cannot set the line settings");
    if (!options_.linkPath.empty()) {
        struct stat st {};
        if (::lstat(options_.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                errno = EEXIST;
                Fail(options_.linkPath + " exists and is not a link");
            }
            ::unlink(options_.linkPath.c_str());
        }
        if (::symlink(slavePath_.c_str(), options_.linkPath.c_str()) != 0)
            Fail("cannot link " + options_.linkPath);
    }
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        Fail("cannot create a pipe");
    // Taken here and not on the thread: a test may set its own clock right after the start, and
    // one that lives on its stack must not become the line's clock by a late thread start.
    clock_ = options_.clock ? options_.clock : &DefaultClock();
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void PtyServer::Stop()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(stopPipe_[1], &wake, 1);
        thread_.join();
    }
    Vanish();
    CloseFd(stopPipe_[0]);
    CloseFd(stopPipe_[1]);
}

void PtyServer::Vanish()
{
    // The link goes first, so that a client that sees the line hang up finds no link either.
    if (!options_.linkPath.empty() && master_ >= 0) {
        char target[256];
        const ssize_t n = ::readlink(options_.linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath_)
            ::unlink(options_.linkPath.c_str());
    }
    std::lock_guard lock(lineMutex_);
    CloseFd(slave_);
    CloseFd(master_);
    working_ = false;
    handled_.notify_all();
}

void PtyServer::SetWorking(bool working)
{
    std::lock_guard lock(lineMutex_);
    working_ = working;
    if (!working)
        handled_.notify_all();
}

bool PtyServer::HandledLocked() const
{
    if (master_ < 0)
        return true;  // no line: nothing more comes
    // Bytes the server has not taken yet come first. The look also hands bytes the client has just
    // written through to this side, so none is missed in between.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
        return false;
    return !working_;
}

bool PtyServer::AllHandled() const
{
    std::lock_guard lock(lineMutex_);
    return HandledLocked();
}

bool PtyServer::WaitAllHandled(int64_t ms) const
{
    std::unique_lock lock(lineMutex_);
    return handled_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return HandledLocked(); });
}

bool PtyServer::Wait(int64_t ms)
{
    pollfd p{stopPipe_[0], POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(ms)) > 0;
}

void PtyServer::Run(std::stop_token stop)
{
    // Paced bytes are due every 260 us: the default timer slack would blur that.
    if (options_.pace)
        ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    FrameAssembler assembler;
    Clock& clock = *clock_;
    int64_t requestWireEndNs = 0;  // when the last byte received so far has left the wire
    int64_t firstByteMs = 0;
    int64_t lastByteMs = 0;
    // The line held no unread byte at this time or after it: the earliest the next first byte can
    // have come. A stamp taken on waking comes late on a loaded machine (100 ms and more under
    // parallel sanitizer builds); a pause the client owes after that request counts from this bound,
    // which the short waits below keep within a few milliseconds of the byte on an idle line.
    // Kept only on the real clock: a clock that moves only while all is handled stamps exactly.
    int64_t quietSinceMs = clock.MonotonicMs();
    int64_t firstByteEarliestMs = 0;
    auto earliest = [&]() -> std::optional<int64_t> {
        if (arrivalClock_.load())
            return std::nullopt;
        return firstByteEarliestMs;
    };
    size_t crcErrors = 0;
    uint8_t buffer[512];
    auto lastActive = std::chrono::steady_clock::now();  // the last byte, or the start
    while (!stop.stop_requested() && master_ >= 0) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Stamped before a look that finds the line empty: whatever comes later came after the stamp.
        const int64_t beforeLookMs = clock.MonotonicMs();
        if (::poll(fds, 1, 0) == 0)
            quietSinceMs = beforeLookMs;
        fds[0].revents = 0;
        // The wait ends at the next deadline: the next look while the client is at work, the quiet
        // reset of a frame in hand, or none on an idle line.
        int waitMs = std::chrono::steady_clock::now() - lastActive < kIdleAfter ? kLookMs : -1;
        if (assembler.Pending())
            waitMs =
                static_cast<int>(std::clamp<int64_t>(lastByteMs + options_.quietResetMs - beforeLookMs, 0, kLookMs));
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        const int64_t now = clock.MonotonicMs();
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
            if (Wait(10))  // a line in trouble must not make this loop spin
                break;
            continue;
        }
        if (fds[0].revents & POLLIN)
            lastActive = std::chrono::steady_clock::now();
        if (!(fds[0].revents & POLLIN)) {
            if (assembler.Pending() && now - lastByteMs >= options_.quietResetMs) {
                assembler.Reset();
                simulator_.NoteCorruptFrame(firstByteMs, earliest());
                SetWorking(false);
            }
            continue;
        }
        SetWorking(true);  // before the bytes leave the line, so that no look finds neither
        // Stamped once the bytes are in hand: a clock that moves only while all is handled stands now.
        const int64_t arrival = ArrivalMs();
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            SetWorking(assembler.Pending());
            continue;  // no client on the slave side at the moment
        }
        if (!assembler.Pending()) {
            firstByteMs = arrival;
            firstByteEarliestMs = std::min(quietSinceMs, arrival);
        }
        lastByteMs = now;
        if (options_.pace)
            requestWireEndNs = std::max(requestWireEndNs, clock.MonotonicUs() * 1000) + n * kByteNs;
        const auto frames = assembler.Feed(buffer, static_cast<size_t>(n));
        while (crcErrors < assembler.CrcErrors()) {
            ++crcErrors;
            simulator_.NoteCorruptFrame(firstByteMs, earliest());
        }
        for (const Bytes& frame : frames) {
            // On a line the request is there only once its last byte has been on the wire.
            if (options_.pace)
                clock.SleepUntilUs((requestWireEndNs + 999) / 1000);
            const Reply reply = simulator_.Handle(frame, firstByteMs, earliest());
            if (reply.disappear) {
                disappeared_ = true;
                Vanish();
                return;
            }
            Send(reply, stop);
            firstByteMs = ArrivalMs();
            firstByteEarliestMs = std::min(quietSinceMs, firstByteMs);
        }
        // An incomplete frame is still in hand: its last bytes are on their way.
        SetWorking(assembler.Pending());
    }
}

void PtyServer::Send(const Reply& reply, std::stop_token& stop)
{
    Clock& clock = *clock_;
    for (const Reply::Chunk& chunk : reply.chunks) {
        if (chunk.delayMs > 0 && Wait(chunk.delayMs))
            return;
        // Paced: each byte is handed over when its wire time has passed, one byte time after the
        // one before, on deadlines counted from the chunk's start so that no wake-up's lateness adds up.
        const int64_t startNs = clock.MonotonicUs() * 1000;
        size_t at = 0;
        while (at < chunk.bytes.size() && !stop.stop_requested()) {
            size_t count = chunk.bytes.size() - at;
            if (options_.pace) {
                clock.SleepUntilUs((startNs + static_cast<int64_t>(at + 1) * kByteNs + 999) / 1000);
                count = 1;
            }
            const ssize_t n = ::write(master_, chunk.bytes.data() + at, count);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return;
            }
            at += static_cast<size_t>(n);
        }
    }
}

}  // namespace fieldsim
