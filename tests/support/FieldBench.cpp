#include "FieldBench.h"

#include "Clock.h"
#include "Config.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <mutex>

namespace {

// The serial time-outs' clock over a bench. A port's wait looks at it every few milliseconds; each
// look while the simulator has handled all it was sent moves it on by a step, any other look finds
// it standing. One for the process, never freed: a read begun on it may outlive the bench, and
// once the bench is gone the clock moves at every look (the line is gone too).
class LineClock final : public Clock {
public:
    static LineClock& Instance()
    {
        static LineClock* clock = new LineClock;
        return *clock;
    }
    void Attach(fieldsim::PtyServer* server)
    {
        std::lock_guard lock(mutex_);
        server_ = server;
    }
    int64_t MonotonicMs() const override
    {
        std::lock_guard lock(mutex_);
        if (!server_ || server_->AllHandled())
            time_.Advance(kStepMs);
        return time_.MonotonicMs();
    }
    TLocalTime LocalNow() const override { return time_.LocalNow(); }
    int64_t UnixSeconds() const override { return time_.UnixSeconds(); }
    void SleepMs(int64_t ms) override { time_.Advance(ms); }
    // Never behind the given time: requests stamped before it on another clock stay in the past.
    void CatchUp(int64_t ms)
    {
        std::lock_guard lock(mutex_);
        if (time_.MonotonicMs() < ms)
            time_.Advance(ms - time_.MonotonicMs());
    }

    // Fine enough that a pause cut short shows: a step lies between a request and the stamp of
    // its arrival, a few between an answer and the next request. A silent 600 ms exchange ends
    // after sixty looks, a fraction of that in real time.
    static constexpr int64_t kStepMs = 10;

private:
    mutable std::mutex mutex_;
    mutable FakeClock time_;
    fieldsim::PtyServer* server_ = nullptr;
};

}  // namespace

fieldsim::Scenario FieldBench::Load(const std::string& scenarioName)
{
    return fieldsim::LoadScenarioFile(std::string(JEK_SOURCE_DIR) + "/tools/fieldsim/scenarios/" + scenarioName);
}

FieldBench::FieldBench(const std::string& scenarioName) : FieldBench(Load(scenarioName)) {}

FieldBench::FieldBench(const std::string& scenarioName, Clock& clock) : FieldBench(Load(scenarioName), clock) {}

FieldBench::FieldBench(fieldsim::Scenario scenario)
    : simulator_(std::make_unique<fieldsim::FieldSimulator>(std::move(scenario)))
{
    Start();
}

FieldBench::FieldBench(fieldsim::Scenario scenario, Clock& clock)
    : simulator_(std::make_unique<fieldsim::FieldSimulator>(std::move(scenario), clock))
{
    Start();
}

FieldBench::FieldBench(fieldsim::Scenario scenario, Paced)
    : simulator_(std::make_unique<fieldsim::FieldSimulator>(std::move(scenario)))
{
    Start(true);
}

FieldBench::FieldBench(fieldsim::Scenario scenario, Clock& clock, Paced)
    : simulator_(std::make_unique<fieldsim::FieldSimulator>(std::move(scenario), clock))
{
    Start(true);
}

void FieldBench::Start(bool paced)
{
    fieldsim::PtyServer::Options options;
    options.pace = paced;
    // The clock of the bench's simulator; a line plugged in again later keeps it, whatever clock a
    // test has set meanwhile (one on its stack may be gone before the bench).
    lineTime_ = &DefaultClock();
    options.clock = lineTime_;
    char dir[] = "/tmp/jek-bench-XXXXXX";
    if (::mkdtemp(dir)) {
        linkDir_ = dir;
        options.linkPath = linkDir_ + "/line";
    }
    server_ = std::make_unique<fieldsim::PtyServer>(*simulator_, options);
    server_->Start();
    portPath_ = options.linkPath.empty() ? server_->SlavePath() : options.linkPath;
    savedPort_ = Preferences.ComPort;
    Preferences.ComPort = portPath_;
}

void FieldBench::Restart()
{
    const bool attached = lineClock_;
    if (attached)
        LineClock::Instance().Attach(nullptr);
    server_.reset();
    fieldsim::PtyServer::Options options;
    if (!linkDir_.empty())
        options.linkPath = linkDir_ + "/line";
    options.clock = lineTime_;
    server_ = std::make_unique<fieldsim::PtyServer>(*simulator_, options);
    server_->Start();
    if (attached) {
        server_->StampArrivalsOn(&LineClock::Instance());
        LineClock::Instance().Attach(server_.get());
    }
}

FieldBench::~FieldBench()
{
    ExpectOrderlyLine();
    if (lineClock_) {
        LineClock::Instance().Attach(nullptr);
        SetSerialTimeoutClock(nullptr);
    }
    Preferences.ComPort = savedPort_;
    server_.reset();
    if (!linkDir_.empty())
        ::rmdir(linkDir_.c_str());
}

void FieldBench::Silence()
{
    fieldsim::FaultRule silence;
    silence.kind = fieldsim::FaultKind::Silence;
    silence.times = 0;
    simulator_->AddFault(silence);
}

void FieldBench::CountTimeOutsOnTheLine()
{
    // The pauses the program keeps count on this clock too: the simulator judges them on it, from
    // where the default clock, which stamped the requests so far, stands. Its steps are coarse, and
    // the client's write looks at it twice before the bytes go: a stamp may lag by two of them.
    LineClock::Instance().CatchUp(DefaultClock().MonotonicMs());
    server_->StampArrivalsOn(&LineClock::Instance());
    simulator_->SetPauseSlack(2 * LineClock::kStepMs);
    LineClock::Instance().Attach(server_.get());
    SetSerialTimeoutClock(&LineClock::Instance());
    lineClock_ = true;
}

void FieldBench::ExpectOrderlyLine() const
{
    // Such a request went unanswered, which the test may have taken in its stride: the program's
    // fault shows here all the same (also when the test cleared the log meanwhile).
    for (const fieldsim::RequestRecord& r : simulator_->Violations()) {
        if (r.sessionViolation)
            ADD_FAILURE() << "the program sent a request outside the session it needs:\n  "
                          << fieldsim::FormatRecord(r);
        if (r.tooSoon)
            ADD_FAILURE() << "the program did not keep its pause (150 ms after a broadcast, 600 ms after a "
                             "failed request):\n  "
                          << fieldsim::FormatRecord(r);
    }
}
