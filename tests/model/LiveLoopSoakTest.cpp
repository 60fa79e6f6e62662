// The live loop over a while against a field that falls silent and answers garbage now and then,
// with writes, LED requests, name writes and mask changes coming from the test's thread as from a
// page. A few seconds by default; JEK_SOAK_SECONDS lengthens it.
#include "LiveLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

using liveloop::WaitUntil;
using nlohmann::json;

namespace {

int SoakSeconds()
{
    const char* text = std::getenv("JEK_SOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 4;
}

json SoakField()
{
    return json::parse(R"({
      "interface": {"type": 21, "object_code": "0x2101", "address": 3},
      "modules": [
        {"type": 22, "object_code": "0x2201", "id": "0x101", "group": 5,
         "registers": {"holding": {"0x1000": [1, 2, 30, 4, 5, 60, 7, 8, 90]}},
         "live": [{"table": "discrete", "address": "0x1000", "kind": "toggle", "period_ms": 300}]},
        {"type": 30, "object_code": "0x3001", "id": "0x102", "group": 5},
        {"type": 32, "object_code": "0x3201", "id": "0x103", "group": 5},
        {"type": 34, "object_code": "0x3401", "id": "0x104", "group": 5},
        {"type": 35, "object_code": "0x3501", "id": "0x105", "group": 5,
         "registers": {"holding": {"0x5000": [4352], "0x5007": [10, 100, 10, 10, 1, 1]}},
         "live": [{"table": "input", "address": "0x5000", "kind": "ramp", "min": 0, "max": 5000, "period_ms": 2000}]},
        {"type": 23, "object_code": "0x2301", "id": "0x106", "group": 5},
        {"type": 1011, "object_code": "0x6011", "id": "0x107", "group": 6},
        {"type": 37, "object_code": "0x3701", "id": "0x108", "group": 6}
      ]
    })");
}

const char* const kFaults[] = {
    R"({"kind": "silence", "slave": %d, "times": %d})",
    R"({"kind": "bad_crc", "slave": %d, "times": %d})",
    R"({"kind": "short", "slave": %d, "times": %d})",
    R"({"kind": "wrong_slave", "slave": %d, "times": %d})",
    R"({"kind": "chunked", "slave": %d, "times": %d, "chunk": 2, "gap_ms": 5})",
    R"({"kind": "late", "slave": %d, "times": %d, "delay_ms": 700})",
    R"({"kind": "exception", "slave": %d, "times": %d, "code": 6})",
};

class LiveLoopSoak : public LiveLoopTest {};

}  // namespace

TEST_F(LiveLoopSoak, SilenceAndCorruptAnswersWhilePagesWrite)
{
    Start(SoakField());
    TModuleSet* five = AddSetOf(5, {0x2201, 0x3001, 0x3201, 0x3401, 0x3501, 0x2301});
    TModuleSet* six = AddSetOf(6, {0x6011, 0x3701});
    project->InterfaceAddress = 3;
    project->SetPollFocus(five, 0x7);
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}));

    std::mt19937 random(20261212);
    const uint32_t masks[] = {0x1, 0x2, 0x7, 0x18, 0x20, 0x100, 0x0};
    TVariable* output = five->Modules[1]->FindVariable("Output 1");
    TVariable* energize = five->Modules[2]->FindVariable("Energize");
    bool sawError = false;
    int writesDone = 0, writesFailed = 0;
    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::seconds(SoakSeconds());
    bool outage = false;
    // A loaded machine cycles slowly: the soak goes on past its time until the faults and the writes
    // have been seen, within a bound.
    const auto cap = end + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < cap &&
           (std::chrono::steady_clock::now() < end || !sawError || writesDone == 0)) {
        // Every other 1.5 s the second set's modules fall silent altogether; the other faults are
        // dropped with the outage's end.
        const bool wantOutage = (std::chrono::steady_clock::now() - begin) / std::chrono::milliseconds(1500) % 2 == 1;
        if (wantOutage != outage) {
            outage = wantOutage;
            sim->ClearFaults();
            if (outage)
                Fault(R"({"kind": "silence", "slave": 6, "times": 0})");
        }
        switch (random() % 6) {
        case 0: {
            char fault[160];
            std::snprintf(fault, sizeof fault, kFaults[random() % std::size(kFaults)], random() % 2 ? 5 : 6,
                          1 + static_cast<int>(random() % 6));  // from one try of a block to two whole blocks
            Fault(fault);
            break;
        }
        case 1: {
            // Whole values only: a masked write would read bits the loop may be replacing.
            (output->WriteBool(random() % 2 != 0) ? writesDone : writesFailed)++;
            break;
        }
        case 2: (energize->WriteBool(random() % 2 != 0) ? writesDone : writesFailed)++; break;
        case 3: six->PushCommand(reqLedToggle, true); break;
        case 4: five->WriteNameNow(); break;  // no holder: served at once
        case 5: project->SetPollFocus(random() % 2 ? five : six, masks[random() % std::size(masks)]); break;
        }
        for (const auto& set : {five, six})
            sawError = sawError || set->CommStatus() == 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
    }
    project->StopVariablesLoop();
    EXPECT_TRUE(sawError) << "the faults reached the loop";
    const auto records = sim->Log();
    EXPECT_GT(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.failed; }), 0);
    EXPECT_GT(writesDone, 0) << writesFailed << " failed";

    // The field recovers: one pass over everything reads it all again, and the values are the field's.
    sim->ClearFaults();
    for (const auto& set : project->Sets)
        for (const auto& module : set->Modules)
            module->CommStatus = 0;
    project->SetPollFocus(nullptr, 0x13F);
    RunFirstCycle(true, true);
    project->StopVariablesLoop();
    for (const auto& set : project->Sets)
        for (const auto& module : set->Modules) {
            EXPECT_NE(module->CommStatus.load(), 2) << module->DisplayName();
            for (const auto& v : module->Variables)
                if (v->ReadSinceLoopStart || v->Descriptor->BlockLength > 0) {
                    EXPECT_NE(v->ReadStatus, 2) << module->DisplayName() << " " << v->Name();
                }
        }
    EXPECT_EQ(five->Modules[0]->FindVariable("Options 2")->AsUInt(), 5u);
    EXPECT_EQ(five->Modules[4]->FindVariable("Options")->AsUInt(), 4352u);
    // A write whose answer was lost may have reached the module all the same: the field decides.
    EXPECT_EQ(output->AsBool(), Registers(5, 1, 0x1100, 1).at(0) == 1);
    EXPECT_EQ(energize->AsBool(), Registers(5, 1, 0x4900, 1).at(0) == 1);
    EXPECT_TRUE(project->Sets[0]->Modules[0]->FindVariable("Input 1")->Valid);
}
