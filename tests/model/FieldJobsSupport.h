#pragma once
// The product's model catalogue, and a field simulator on a pseudo-terminal (sessions enforced),
// for the field-job tests. The simulator and the client share one fake clock, so the pauses the
// client keeps cost no real time and the simulator still sees them. The client's time-outs count on
// that clock too, and it moves for them only while the simulator has handled all it was sent: an
// answer the simulator is slow to give on a loaded machine is never taken for silence.
#include "Clock.h"
#include "FieldSimulator.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PortEnum.h"
#include "PtyServer.h"
#include "Scenario.h"
#include "SerialPort.h"
#include "peers/LogSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

inline void LoadProductModels()
{
    ModuleModels.Clear();
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto problems = ModuleModels.Load(text.str());
    ASSERT_TRUE(problems.empty()) << problems.front();
}

// The serial time-outs' view of a fake clock: each look while the simulator has handled every frame
// it was sent (answered, or left unanswered on purpose) moves the clock on by a step; a look while it
// still works on one finds the clock standing, unless it has stood for seconds of real time (a frame
// the simulator never finishes then times out instead of hanging the test). Small steps: the few
// looks of an answered request add little to the pauses the tests measure.
class HandledLineClock final : public Clock {
public:
    static constexpr int64_t kStepMs = 5;
    // A pause the client counts from its send time looks shorter to the simulator by the steps taken
    // between that time and the bytes going out: the write call looks at the clock twice first.
    static constexpr int64_t kLooksBeforeWriteMs = 2 * kStepMs;

    explicit HandledLineClock(FakeClock& time) : time_(time) {}
    void Attach(const fieldsim::PtyServer* server)
    {
        std::lock_guard lock(mutex_);
        server_ = server;
    }
    int64_t MonotonicMs() const override
    {
        {
            std::lock_guard lock(mutex_);
            const auto now = std::chrono::steady_clock::now();
            const bool handled = !server_ || server_->AllHandled();
            if (handled)
                standingSince_ = now;
            if (handled || now - standingSince_ > kHangGuard)
                time_.Advance(kStepMs);
        }
        return time_.MonotonicMs();
    }
    TLocalTime LocalNow() const override { return time_.LocalNow(); }
    int64_t UnixSeconds() const override { return time_.UnixSeconds(); }
    void SleepMs(int64_t ms) override { time_.Advance(ms); }

private:
    static constexpr std::chrono::seconds kHangGuard{10};
    FakeClock& time_;
    mutable std::mutex mutex_;
    const fieldsim::PtyServer* server_ = nullptr;
    // The last look that found everything handled.
    mutable std::chrono::steady_clock::time_point standingSince_ = std::chrono::steady_clock::now();
};

class FieldCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OfflineEditing = false;
        LoadProductModels();
    }
};

class FieldJobsTest : public FieldCatalogueTest {
protected:
    // A set at the address with one module of each object code.
    TModuleSet* AddSetOf(TModuleSets& into, uint8_t address, std::initializer_list<int32_t> objectCodes)
    {
        auto set = std::make_unique<TModuleSet>();
        set->Address = address;
        TModuleSet* added = into.AddSet(std::move(set));
        for (int32_t code : objectCodes) {
            auto module = std::make_unique<TModule>();
            module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
            added->AddModule(std::move(module));
        }
        return added;
    }

    void SetUp() override
    {
        FieldCatalogueTest::SetUp();
        SetDefaultClock(&clock);
        SetSerialTimeoutClock(&lineClock);
        // No Interface attached as far as "auto" can see.
        sysfs = log.Dir() / "sysfs";
        std::filesystem::create_directories(sysfs / "class" / "tty");
        SetSysfsRoot(sysfs.string());
    }
    void TearDown() override
    {
        lineClock.Attach(nullptr);
        server.reset();
        sim.reset();
        SetSysfsRoot("");
        SetSerialTimeoutClock(nullptr);
        SetDefaultClock(nullptr);
    }

    // A scenario as json (a template, so sources that never write one do not compile the json library).
    template <class Json, class = decltype(std::declval<const Json&>().dump())>
    void Start(const Json& scenario)
    {
        Start(fieldsim::ParseScenario(scenario.dump(), "test"));
    }
    void Start(fieldsim::Scenario scenario)
    {
        lineClock.Attach(nullptr);
        server.reset();
        sim = std::make_unique<fieldsim::FieldSimulator>(std::move(scenario), clock);
        server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{});
        server->Start();
        StampExactly();
        port = server->SlavePath();
    }
    // The fake clock stands while the simulator holds bytes it has not handled, so a request is stamped
    // where it came: the pause owed after it counts from there, not from a bound taken before the
    // pause that led to it. The stamps lag the client's own by its looks before a write.
    void StampExactly()
    {
        server->StampArrivalsOn(&clock);
        sim->SetPauseSlack(HandledLineClock::kLooksBeforeWriteMs);
        lineClock.Attach(server.get());
    }
    void Fault(const std::string& json) { sim->AddFault(fieldsim::ParseFault(json)); }

    // Requests the simulator saw outside the session they need, and pauses the client did not keep.
    void ExpectCleanLine()
    {
        const auto records = sim->Log();
        for (const auto& r : records)
            EXPECT_FALSE(r.sessionViolation) << fieldsim::FormatRecord(r);
        for (const auto& v : fieldsim::CheckGaps(records, HandledLineClock::kLooksBeforeWriteMs))
            ADD_FAILURE() << fieldsim::FormatViolation(v) << "\n  " << fieldsim::FormatRecord(records[v.index - 1])
                          << "\n  " << fieldsim::FormatRecord(records[v.index]);
    }

    peer::LogSandbox log;
    FakeClock clock{1'000'000};
    HandledLineClock lineClock{clock};
    std::filesystem::path sysfs;
    std::unique_ptr<fieldsim::FieldSimulator> sim;
    std::unique_ptr<fieldsim::PtyServer> server;
    std::string port;
    TModuleSets project;
};
