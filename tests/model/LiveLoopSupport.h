#pragma once
// The live loop against the field simulator on a pseudo-terminal. The loop's periods and pauses run
// on a fake clock where a test looks at polling; writes and requests that a waiter bounds in time use
// the real clock, since the field answers in real time.
#include "CommLog.h"
#include "CommThread.h"
#include "FieldJobsSupport.h"
#include "FieldSimulator.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Rtu.h"
#include "VariablesLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace liveloop {

// One block request seen by the simulator: function, first address, quantity.
using Block = std::tuple<int, int, int>;

inline std::vector<Block> BlockReads(const std::vector<fieldsim::RequestRecord>& log, uint8_t slave)
{
    std::vector<Block> blocks;
    for (const auto& r : log)
        if (r.slave == slave && r.function >= 1 && r.function <= 4 && r.request.size() >= 6)
            blocks.emplace_back(r.function, r.request[2] << 8 | r.request[3], r.request[4] << 8 | r.request[5]);
    return blocks;
}

inline size_t CountWrites(const std::vector<fieldsim::RequestRecord>& log)
{
    size_t n = 0;
    for (const auto& r : log)
        n += r.function == 5 || r.function == 6 || r.function == 15 || r.function == 16;
    return n;
}

// The client gave up waiting for an answer that the simulator did send: on a heavily loaded machine
// the simulator's thread may not run within the client's read time-out. Every "no answer" result
// in the client's log lines is matched against the requests the simulator left unanswered.
inline bool AnswerCameLate(const std::vector<std::string>& clientLog,
                           const std::vector<fieldsim::RequestRecord>& simulatorLog)
{
    const auto noAnswer = std::count_if(clientLog.begin(), clientLog.end(), [](const std::string& line) {
        return line.find("Result: 0x0201") != std::string::npos;
    });
    // Fewer than five bytes is "no answer" to the client too; so may be an answer held back on purpose.
    const auto unanswered =
        std::count_if(simulatorLog.begin(), simulatorLog.end(), [](const fieldsim::RequestRecord& r) {
            return r.answer.size() < 5 || r.outcome.find(" late ") != std::string::npos ||
                   r.outcome.find(" chunked") != std::string::npos;
        });
    return noAnswer > unanswered;
}

// Waits for a condition the loop's thread brings about; gives up after a generous real-time cap so
// that a fault shows as a failure, not a hung test.
inline bool WaitUntil(const std::function<bool()>& done, int capSeconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Asleep, not spinning: on a small machine a spinning waiter takes the core the loop needs.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace liveloop

class LiveLoopTest : public FieldCatalogueTest {
protected:
    void TearDown() override
    {
        // The loop before the field it talks to, and before the clock it sleeps on.
        project.reset();
        lineClock.Attach(nullptr);
        server.reset();
        sim.reset();
        SetSerialTimeoutClock(nullptr);
        SetDefaultClock(nullptr);
    }

    // Before Start: the loop, the client and the simulator keep time on the fake clock.
    void UseFakeClock() { SetDefaultClock(&fakeClock); }
    // ... and the client's time-outs too, so that a silent field costs no real time.
    void UseFakeLine()
    {
        UseFakeClock();
        SetSerialTimeoutClock(&lineClock);
    }

    void Start(const nlohmann::json& scenario)
    {
        Stop();
        sim = std::make_unique<fieldsim::FieldSimulator>(fieldsim::ParseScenario(scenario.dump(), "test"),
                                                         DefaultClock());
        server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{});
        server->Start();
        lineClock.Attach(server.get());
        port = server->SlavePath();
    }
    void Stop()
    {
        if (project)
            project->StopVariablesLoop();
        lineClock.Attach(nullptr);
        server.reset();
        sim.reset();
    }
    void Fault(const std::string& json) { sim->AddFault(fieldsim::ParseFault(json)); }

    TModuleSet* AddSetOf(uint8_t address, std::initializer_list<int32_t> objectCodes)
    {
        auto set = std::make_unique<TModuleSet>();
        set->Address = address;
        TModuleSet* added = project->AddSet(std::move(set));
        for (int32_t code : objectCodes) {
            auto module = std::make_unique<TModule>();
            module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
            added->AddModule(std::move(module));
        }
        return added;
    }

    // Starts the loop and waits until its first cycle over all sets is complete.
    void RunFirstCycle(bool readOnce, bool clearReadFlags)
    {
        ASSERT_TRUE(project->VariablesLoop(
            {.Start = true, .ReadOnce = readOnce, .ClearReadFlags = clearReadFlags, .Port = port}));
        ASSERT_TRUE(liveloop::WaitUntil([this] { return !project->FirstCycle.load(); }));
    }

    // Runs one case of a test, again when the client missed an answer the simulator sent (see
    // AnswerCameLate), at most a few times: what such a run saw depends on the machine's load, not on
    // the code under test. The case starts the simulator or clears its log itself.
    void RunInTime(const std::function<void()>& run)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const size_t before = log.Lines().size();
            run();
            const auto lines = log.Lines();
            if (!sim || !liveloop::AnswerCameLate({lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()},
                                                  sim->Log()))
                return;
        }
        ADD_FAILURE() << "the simulator's answers came too late in every run";
    }

    // Registers of the simulated field, asked directly (not through the client under test).
    std::vector<uint16_t> Registers(uint8_t slave, uint8_t function, uint16_t start, uint16_t count)
    {
        const fieldsim::Bytes pdu{function, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                                  static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
        const fieldsim::Reply reply = sim->Handle(fieldsim::MakeFrame(slave, pdu));
        std::vector<uint16_t> values;
        if (reply.chunks.empty())
            return values;
        fieldsim::Bytes answer;
        for (const auto& chunk : reply.chunks)
            answer.insert(answer.end(), chunk.bytes.begin(), chunk.bytes.end());
        if (answer.size() < 5 || answer[1] != function)
            return values;
        if (function <= 2) {
            for (uint16_t i = 0; i < count; ++i)
                values.push_back((answer[3 + i / 8] >> (i % 8)) & 1);
        } else {
            for (uint16_t i = 0; i < count; ++i)
                values.push_back(static_cast<uint16_t>(answer[3 + 2 * i] << 8 | answer[4 + 2 * i]));
        }
        return values;
    }
    uint16_t Holding(uint8_t slave, uint16_t address) { return Registers(slave, 3, address, 1).at(0); }

    peer::LogSandbox log;
    FakeClock fakeClock{1'000'000};
    HandledLineClock lineClock{fakeClock};
    std::unique_ptr<fieldsim::FieldSimulator> sim;
    std::unique_ptr<fieldsim::PtyServer> server;
    std::string port;
    std::unique_ptr<TModuleSets> project = std::make_unique<TModuleSets>();
};
