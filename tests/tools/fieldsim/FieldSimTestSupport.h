#pragma once
// A simulator on a fake clock and the small helpers the simulator's tests share. The fixture asks as
// an orderly client does: it keeps the pause each answer asks for, on the fake clock.
#include "Clock.h"
#include "FieldSimulator.h"
#include "Rtu.h"
#include "Scenario.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace fieldsim::testing {

// An Interface at address 1 with three modules at group 5 and a breaker at group 6; the Interface
// is of a type that stores group names (48) and holds two.
inline nlohmann::json BaseScenario()
{
    return nlohmann::json::parse(R"({
      "interface": {
        "type": 48, "object_code": "0x0A01", "address": 1, "id": "0x00000000000000AA", "model_text": "SL-ABCD",
        "clock": "2026-01-31T12:45:00",
        "firmware": [{"kind": "0x11", "version_a": "1.2.3", "application": "2.4.1", "boot_loader": "1.0.7"}],
        "alarm_log": [7, 8, 9],
        "holds_group_names": true,
        "group_names": {"5": "Main", "6": "ABCDEFGHIJKLMNOPQ"}
      },
      "modules": [
        {"type": 22, "object_code": "0x0B16", "id": "0x1000000000000101", "group": 5, "model_text": "IN-3I",
         "configuration": 255, "dip_switches": [18, 0],
         "firmware": [{"kind": "0x21", "version_a": "1.0.0", "application": "1.3.0", "boot_loader": "1.0.0"},
                      {"kind": "0x22", "version_a": "0.0.1", "application": "0.9.0", "boot_loader": "0.1.0"}],
         "registers": {"holding": {"0x1000": [11, 12, 13]}, "discrete": {"0x1000": [1, 0, 1]}},
         "configurations": [{"configuration": 3, "type": 33, "object_code": "0x0B21"}]},
        {"type": 35, "object_code": "0x0B23", "id": "0x1000000000000102", "group": 5,
         "absent": [{"table": "holding", "start": "0x5007"}],
         "registers": {"input": {"0x5000": [1200, 1180, 1210, 30]}},
         "live": [{"table": "input", "address": "0x5000", "kind": "ramp", "min": 1000, "max": 1400, "period_ms": 10000},
                  {"table": "input", "address": "0x5034", "kind": "counter", "words": 2, "start": 70000, "per_second": 10}]},
        {"type": 32, "object_code": "0x0B20", "id": "0x1000000000000103", "group": 5},
        {"type": 1000, "object_code": "0x4100", "id": "0x1000000000000201", "group": 6}
      ],
      "links": []
    })");
}

// Byte `at` of an answer, or -1 when the answer is shorter (silence, a cut answer): a check fails
// instead of reading past the end.
inline int ByteAt(const Bytes& answer, size_t at)
{
    return at < answer.size() ? answer[at] : -1;
}

class FieldTest : public ::testing::Test {
protected:
    void Load(const nlohmann::json& scenario) { Load(ParseScenario(scenario.dump(), "test")); }
    void Load(Scenario scenario) { sim = std::make_unique<FieldSimulator>(std::move(scenario), clock); }
    void SetUp() override { Load(BaseScenario()); }

    // The answer PDU, or nothing when the simulator stays silent. Checks the frame around it.
    Bytes Ask(uint8_t slave, const Bytes& pdu)
    {
        KeepPause();
        last = sim->Handle(MakeFrame(slave, pdu));
        Bytes frame;
        for (const auto& chunk : last.chunks)
            frame.insert(frame.end(), chunk.bytes.begin(), chunk.bytes.end());
        if (frame.empty())
            return {};
        EXPECT_EQ(Crc16(frame), 0) << "answer CRC";
        EXPECT_EQ(frame[0], slave) << "answer slave";
        return Bytes(frame.begin() + 1, frame.end() - 2);
    }

    // Waits out, on the fake clock, the pause the last request asks for: 600 ms after one that
    // failed, 150 ms after a broadcast.
    void KeepPause()
    {
        const auto log = sim->Log();
        if (log.empty())
            return;
        const RequestRecord& r = log.back();
        const int64_t due = r.timeMs + (r.failed ? kFailureGapMs : r.broadcast ? kBroadcastGapMs : 0);
        if (clock.MonotonicMs() < due)
            clock.Advance(due - clock.MonotonicMs());
    }

    // The Interface's service, diagnostic, configuration and private sessions, and every module's
    // service, factory, configuration, diagnostic and powerbus sessions (by broadcast).
    void EnterSessions()
    {
        const Bytes interfaceSessions[] = {{0x64, 0x00}, {0x68, 0x00}, {0x67, 0x00}, {0x69, 0x00, 'K', 'Q', '7', '1'}};
        for (const Bytes& pdu : interfaceSessions)
            ASSERT_EQ(Ask(248, pdu), Bytes(pdu.begin(), pdu.begin() + 2));
        const Bytes moduleSessions[] = {
            {0x64, 0x00}, {0x66, 0x00, 'Z', 'W', '3', '8'}, {0x67, 0x00}, {0x68, 0x00}, {0x6B, 0x00}};
        for (const Bytes& pdu : moduleSessions)
            ASSERT_EQ(Ask(248, Forwarded(0, 0, pdu)), (Bytes{0x42, 0x00, 0x01, 0x00}));
    }

    // A forwarded request to one module (group 0 and object code 0: every module).
    static Bytes Forwarded(uint8_t group, uint16_t objectCode, const Bytes& inner)
    {
        const size_t length = inner.size() + 5;
        Bytes pdu{0x42,  static_cast<uint8_t>(length >> 8),     static_cast<uint8_t>(length),     0x00,
                  group, static_cast<uint8_t>(objectCode >> 8), static_cast<uint8_t>(objectCode), 0x00};
        pdu.insert(pdu.end(), inner.begin(), inner.end());
        return pdu;
    }

    // The answer a module's inner answer travels in.
    static Bytes ForwardAnswer(uint8_t group, uint16_t objectCode, const Bytes& inner)
    {
        return Forwarded(group, objectCode, inner);
    }

    static Bytes Id(uint64_t id)
    {
        Bytes b;
        for (int shift = 56; shift >= 0; shift -= 8)
            b.push_back(static_cast<uint8_t>(id >> shift));
        return b;
    }

    static Bytes Cat(Bytes a, const Bytes& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    FakeClock clock{100'000};
    std::unique_ptr<FieldSimulator> sim;
    Reply last;
};

}  // namespace fieldsim::testing
