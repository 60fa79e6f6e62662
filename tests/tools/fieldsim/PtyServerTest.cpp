#include "Clock.h"
#include "FieldSimTestSupport.h"
#include "PtyServer.h"
#include "TestFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>

using namespace fieldsim;
using namespace fieldsim::testing;

namespace {

// The client's side of the line: the slave opened raw, as a serial port would be.
class Line {
public:
    explicit Line(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0)
            return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ~Line()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Open() const { return fd_ >= 0; }
    // Bytes readable right now, without waiting (the look hands written bytes through first).
    int Available() const
    {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, 0);
        int count = 0;
        ::ioctl(fd_, FIONREAD, &count);
        return count;
    }

    void Write(const Bytes& bytes)
    {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `count` bytes came, the line hung up or 3 s passed without a byte.
    Bytes Read(size_t count, bool* hungUp = nullptr)
    {
        Bytes got;
        while (got.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0)
                break;
            if (p.revents & (POLLHUP | POLLERR)) {
                if (hungUp)
                    *hungUp = true;
                break;
            }
            uint8_t buffer[300];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                if (hungUp)
                    *hungUp = n < 0 && errno == EIO;
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int fd_ = -1;
};

std::string TempPath(const std::string& name)
{
    return (TestFolder() / name).string();
}

// The real clock, which also keeps the shortest real time that three reads in a row of it spanned.
class WatchedClock final : public Clock {
public:
    int64_t MonotonicMs() const override
    {
        Note();
        return real_.MonotonicMs();
    }
    int64_t MonotonicUs() const override
    {
        Note();
        return real_.MonotonicUs();
    }
    TLocalTime LocalNow() const override { return real_.LocalNow(); }
    int64_t UnixSeconds() const override { return real_.UnixSeconds(); }
    void SleepMs(int64_t ms) override { real_.SleepMs(ms); }
    void Forget()
    {
        std::lock_guard lock(mutex_);
        reads_ = 0;
        shortestUs_ = INT64_MAX;
    }
    int64_t ShortestSpanOfThreeReadsUs() const
    {
        std::lock_guard lock(mutex_);
        return shortestUs_;
    }

private:
    void Note() const
    {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::lock_guard lock(mutex_);
        if (reads_ >= 2)
            shortestUs_ = std::min(shortestUs_, now - before_[0]);
        before_[0] = before_[1];
        before_[1] = now;
        ++reads_;
    }
    SystemClock real_;
    mutable std::mutex mutex_;
    mutable int64_t before_[2] = {0, 0};
    mutable int64_t reads_ = 0;
    mutable int64_t shortestUs_ = INT64_MAX;
};

}  // namespace

class FieldSimPty : public ::testing::Test {
protected:
    void Start(bool pace = false, const std::string& link = {}, int64_t quietResetMs = 50, Clock* lineClock = nullptr)
    {
        sim = std::make_unique<FieldSimulator>(ParseScenario(BaseScenario().dump(), "test"));
        sim->SetLenient(true);  // the line is under test here, not the rules of the field
        server = std::make_unique<PtyServer>(*sim, PtyServer::Options{pace, link, quietResetMs, lineClock});
        server->Start();
    }
    std::unique_ptr<FieldSimulator> sim;
    std::unique_ptr<PtyServer> server;
};

TEST_F(FieldSimPty, AnswersOnTheSlaveSideAndSurvivesAClientThatCloses)
{
    const std::string link = TempPath("fieldsim-pty-link");
    Start(false, link);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server->SlavePath());
    const Bytes session = MakeFrame(248, {0x64, 0x00});
    {
        Line line(link);
        ASSERT_TRUE(line.Open());
        line.Write(session);
        EXPECT_EQ(line.Read(5), session);
    }
    {
        Line line(server->SlavePath());  // the same line, opened again
        ASSERT_TRUE(line.Open());
        const Bytes request = MakeFrame(248, {0x68, 0x03});
        line.Write(Bytes(request.begin(), request.begin() + 2));
        line.Write(Bytes(request.begin() + 2, request.end()));
        EXPECT_EQ(line.Read(7), MakeFrame(248, {0x68, 0x03, 0x01, 0x0A, 0x01}));
    }
    server->Stop();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(FieldSimPty, PacedAndChunkedAnswersArriveWhole)
{
    Start(true);
    sim->AddFault(ParseFault(R"({"kind": "chunked", "chunk": 2, "gap_ms": 1})"));
    Line line(server->SlavePath());
    ASSERT_TRUE(line.Open());
    line.Write(MakeFrame(1, {0x04, 0x25, 0x00, 0x00, 0x32}));
    const Bytes answer = line.Read(105);
    ASSERT_EQ(answer.size(), 105u);
    EXPECT_EQ(Crc16(answer), 0);
    EXPECT_EQ(answer[4], 7);
}

// Paced on the clock the program uses: the request counts as there once its 8 bytes have crossed
// the wire, and each of the 105 answer bytes leaves a byte time after the one before, so the
// exchange takes at least 113 byte times (29.4 ms) of that clock, which here moves only when slept.
TEST_F(FieldSimPty, PacedExchangeTakesTheWireTimeOfBothFrames)
{
    FakeClock clock;
    SetDefaultClock(&clock);
    Start(true);
    Line line(server->SlavePath());
    ASSERT_TRUE(line.Open());
    line.Write(MakeFrame(1, {0x04, 0x25, 0x00, 0x00, 0x32}));
    const Bytes answer = line.Read(105);
    server.reset();
    sim.reset();
    SetDefaultClock(nullptr);
    ASSERT_EQ(answer.size(), 105u);
    EXPECT_GE(clock.Elapsed(), (8 + 105) * 10'000 / 38400);
}

// A client that keeps its pauses on a clock of its own has its requests stamped on that clock, so
// that the simulator judges the pauses in the same time.
TEST_F(FieldSimPty, ArrivalIsStampedOnTheClockGiven)
{
    Start();
    // Outlives the server's thread, which may still look at it after the test body ends.
    static FakeClock line{5'000'000};
    server->StampArrivalsOn(&line);
    Line client(server->SlavePath());
    ASSERT_TRUE(client.Open());
    client.Write(MakeFrame(248, {0x03, 0x00, 0x90, 0x00, 0x03}));
    EXPECT_EQ(client.Read(11).size(), 11u);
    ASSERT_EQ(sim->Log().size(), 1u);
    EXPECT_EQ(sim->Log()[0].timeMs, 5'000'000);
}

TEST_F(FieldSimPty, CorruptFrameIsLoggedAndTheNextOneAnswered)
{
    Start();
    Line line(server->SlavePath());
    ASSERT_TRUE(line.Open());
    Bytes bad = MakeFrame(5, {0x03, 0x10, 0x00, 0x00, 0x01});
    bad[4] ^= 0x40;
    const Bytes good = MakeFrame(5, {0x03, 0x10, 0x00, 0x00, 0x01});
    line.Write(bad);
    line.Write(good);
    EXPECT_EQ(line.Read(7), MakeFrame(5, {0x03, 0x02, 0x00, 0x0B}));
    const auto log = sim->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].outcome, "corrupt request");
    EXPECT_TRUE(log[0].failed);
}

TEST_F(FieldSimPty, PortDisappearsOnRequest)
{
    const std::string link = TempPath("fieldsim-pty-gone");
    Start(false, link);
    sim->AddFault(ParseFault(R"({"kind": "disappear", "function": "0x68"})"));
    Line line(link);
    ASSERT_TRUE(line.Open());
    line.Write(MakeFrame(248, {0x64, 0x00}));
    EXPECT_EQ(line.Read(5).size(), 5u);
    line.Write(MakeFrame(248, {0x68, 0x03}));
    bool hungUp = false;
    EXPECT_TRUE(line.Read(1, &hungUp).empty());
    EXPECT_TRUE(hungUp);
    EXPECT_TRUE(server->Disappeared());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// "All handled" is what a test moves its clock of time-outs on: it must not hold while a frame is
// half taken, unread or being answered, and once it holds the whole answer is already on the line
// (also one sent in chunks with gaps) or none comes (an address nobody serves, a corrupt frame).
TEST_F(FieldSimPty, AllHandledOnlyOnceEveryFrameTakenIsAnsweredOrLeftUnanswered)
{
    Start(false, {}, 600000);  // a half frame stays in hand: no quiet reset during the test
    Line line(server->SlavePath());
    ASSERT_TRUE(line.Open());
    EXPECT_TRUE(server->AllHandled()) << "nothing written yet";

    const Bytes request = MakeFrame(248, {0x68, 0x03});
    line.Write(Bytes(request.begin(), request.begin() + 2));
    EXPECT_FALSE(server->AllHandled()) << "half a frame";
    EXPECT_FALSE(server->WaitAllHandled(20)) << "half a frame is never handled";
    line.Write(Bytes(request.begin() + 2, request.end()));
    ASSERT_TRUE(server->WaitAllHandled(10000));
    EXPECT_EQ(line.Available(), 8) << "the answer is whole on the line once handled";
    EXPECT_EQ(line.Read(8), MakeFrame(248, {0x68, 0x03, 0x01, 0x0A, 0x01}));

    struct Case {
        const char* what;
        Bytes frame;
        int answer;
    };
    Bytes corrupt = MakeFrame(5, {0x03, 0x10, 0x00, 0x00, 0x01});
    corrupt[4] ^= 0x40;
    const std::vector<Case> cases = {
        {"an address nobody serves", MakeFrame(77, {0x03, 0x10, 0x00, 0x00, 0x01}), 0},
        {"a corrupt frame", corrupt, 0},
        {"an answer in chunks with gaps", MakeFrame(1, {0x04, 0x25, 0x00, 0x00, 0x32}), 105},
    };
    sim->AddFault(ParseFault(R"({"kind": "chunked", "chunk": 2, "gap_ms": 2})"));
    for (const Case& c : cases) {
        line.Write(c.frame);
        ASSERT_TRUE(server->WaitAllHandled(10000)) << c.what;
        EXPECT_EQ(line.Available(), c.answer) << c.what;
        EXPECT_EQ(line.Read(c.answer).size(), static_cast<size_t>(c.answer)) << c.what;
        EXPECT_TRUE(server->AllHandled()) << c.what;
    }
}

// The pause after a request that ends an idle line counts from a bound on its arrival that lies no
// more than the simulator's look for bytes (3 ms) before it: a request that comes 8 ms too soon is
// not answered, however long the line was idle before, and one that comes when the pause is over is
// answered; the answer always follows the decision the log holds. A simulator thread held up between
// its looks on a loaded machine leaves a looser bound: such a try tells nothing about an early
// request, so each row takes tries until ten have a bound within a look of the write (a bound always
// 10 ms early gets none), within a limit on the attempts; that the look itself is no longer than
// 3 ms is checked on its own below. (The bound may come after the write: a loaded kernel can hand
// the bytes to the pty's other side late.)
TEST_F(FieldSimPty, ARequestTooSoonAfterAnIdleLineIsNotAnswered)
{
    constexpr int64_t kLookMs = 3, kEarlyMs = 8, kTries = 10;
    const Bytes clockRead = MakeFrame(248, {0x03, 0x00, 0x90, 0x00, 0x03});
    const Bytes broadcast = MakeFrame(248, {0x42, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00});
    const Bytes failing = MakeFrame(77, {0x03, 0x00, 0x90, 0x00, 0x03});
    struct Case {
        const char* what;
        Bytes first;
        size_t firstAnswer;  // bytes answered to the first request
        int64_t pauseMs, probeAfterMs;
        bool answered;
    } cases[] = {
        {"8 ms too soon after a broadcast", broadcast, 7, kBroadcastGapMs, kBroadcastGapMs - kEarlyMs, false},
        {"8 ms too soon after a failed request", failing, 0, kFailureGapMs, kFailureGapMs - kEarlyMs, false},
        {"when the pause after a broadcast is over", broadcast, 7, kBroadcastGapMs, kBroadcastGapMs, true},
        {"when the pause after a failed request is over", failing, 0, kFailureGapMs, kFailureGapMs, true},
    };
    Clock& clock = DefaultClock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int conclusive = 0, loose = 0;
        for (int64_t attempt = 0; attempt < 20 * kTries && conclusive < (c.answered ? 1 : kTries); ++attempt) {
            Start();
            sim->SetLenient(false);
            Line line(server->SlavePath());
            ASSERT_TRUE(line.Open());
            clock.SleepMs(170 + attempt % kTries * kLookMs / 2);
            const int64_t before = clock.MonotonicMs();
            line.Write(c.first);
            const int64_t written = clock.MonotonicMs();
            ASSERT_EQ(line.Read(c.firstAnswer).size(), c.firstAnswer);
            ASSERT_TRUE(server->WaitAllHandled(10000));
            // The client's pause counts from its write having returned, as the program's does.
            clock.SleepMs(std::max<int64_t>(0, written + c.probeAfterMs - clock.MonotonicMs()));
            line.Write(clockRead);
            // Once all is handled the whole answer is on the line, or none comes.
            ASSERT_TRUE(server->WaitAllHandled(10000));
            const bool answered = line.Available() == 11;
            const auto log = sim->Log();
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].failed, c.firstAnswer == 0) << FormatRecord(log[0]);
            const int64_t bound = log[0].earliestMs >= 0 ? std::min(log[0].earliestMs, log[0].timeMs) : log[0].timeMs;
            EXPECT_EQ(answered, !log[1].tooSoon) << FormatRecord(log[1]);
            if (c.answered) {
                EXPECT_TRUE(answered) << FormatRecord(log[1]);
                ++conclusive;
            } else if (bound < before - kLookMs - 1) {
                ++loose;
            } else if (log[1].timeMs - before + kLookMs + 1 + kGapToleranceMs < c.pauseMs) {
                // Too soon even counted from the earliest the bound may lie: never answered.
                ++conclusive;
                EXPECT_TRUE(log[1].tooSoon) << "answered too soon, " << before - bound << " ms bound before the write\n"
                                            << FormatRecord(log[0]) << "\n"
                                            << FormatRecord(log[1]);
            }
            server.reset();
        }
        // A loaded machine holds threads up: fewer tries tell then, but never fewer than three.
        EXPECT_GE(conclusive, c.answered ? 1 : 3)
            << "too few tries had a bound within a look of the write (" << loose << " looser)";
    }
}

// While a client is at work the simulator stamps its line clock before every look for bytes and looks
// every 3 ms: a stamp bounds the arrival of the request found after it, so a longer look would let a
// request come that much too soon unseen (with a 10 ms look, one 8 ms too soon is answered whenever
// the look before it came early). Each three reads in a row of the line clock hold one look's wait.
// Real time through a pty: a loaded machine only makes a wait end later, never sooner, so the
// shortest wait seen within the first second (the line counts as at work for two after the start)
// is the look itself; below 7 ms needs one look of some hundreds whose thread is held up < 4 ms.
TEST_F(FieldSimPty, ALineAtWorkIsLookedAtEveryFewMilliseconds)
{
    // Outlives the server's thread, which may still read it after the test body ends.
    static WatchedClock line;
    line.Forget();
    Start(false, {}, 50, &line);
    constexpr int64_t kLongestLookUs = 7000;
    Clock& clock = DefaultClock();
    const int64_t until = clock.MonotonicMs() + 1000;
    while (line.ShortestSpanOfThreeReadsUs() >= kLongestLookUs && clock.MonotonicMs() < until)
        clock.SleepMs(5);
    EXPECT_LT(line.ShortestSpanOfThreeReadsUs(), kLongestLookUs) << "the shortest look at the line, in microseconds";
}

// A line quiet for less than the two seconds after which the simulator stops looking is still looked
// at: a failed request that ends 700 ms of quiet is bounded within a look of its write, and a request
// 300 ms after it is too soon. Were the line idle after 200 ms, the bound would be the start of the
// wait for bytes, 500 ms before that write, and the short pause would pass. Real time through a pty:
// 300 ms too soon leaves a simulator thread held up on a loaded machine almost that much.
TEST_F(FieldSimPty, ALineQuietForLessThanTheIdleTimeBoundsTheNextRequestWithinALook)
{
    constexpr int64_t kQuietMs = 700, kProbeAfterMs = kFailureGapMs / 2;
    Start();
    sim->SetLenient(false);
    Line line(server->SlavePath());
    ASSERT_TRUE(line.Open());
    Clock& clock = DefaultClock();
    clock.SleepMs(kQuietMs);
    line.Write(MakeFrame(77, {0x03, 0x00, 0x90, 0x00, 0x03}));  // nobody serves 77: a failure
    const int64_t written = clock.MonotonicMs();
    ASSERT_TRUE(server->WaitAllHandled(10000));
    clock.SleepMs(std::max<int64_t>(0, written + kProbeAfterMs - clock.MonotonicMs()));
    line.Write(MakeFrame(248, {0x03, 0x00, 0x90, 0x00, 0x03}));
    ASSERT_TRUE(server->WaitAllHandled(10000));
    EXPECT_EQ(line.Available(), 0) << "answered too soon after a failure";
    const auto log = sim->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].failed) << FormatRecord(log[0]);
    EXPECT_TRUE(log[1].tooSoon) << "the failure's bound " << log[0].timeMs - log[0].earliestMs << " ms before it\n"
                                << FormatRecord(log[0]) << "\n"
                                << FormatRecord(log[1]);
}
