// Bytes from the line: assembled into frames and answered, in strict and lenient mode, never a crash.
#include "FieldSimulator.h"
#include "Rtu.h"
#include "Scenario.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* const kScenario = R"({
  "interface": {"type": 21, "object_code": "0x2101", "address": 1, "holds_group_names": true,
                "group_names": {"5": "Main"}, "alarm_log": [1, 2, 3], "clock": "2026-01-31T12:45:00",
                "firmware": [{"kind": "0x11", "application": "1.2.4"}]},
  "modules": [
    {"type": 22, "object_code": "0x2201", "id": "0x101", "group": 5, "dip_switches": [0, 1],
     "configurations": [{"configuration": 3, "type": 33, "object_code": "0x3301"}]},
    {"type": 35, "object_code": "0x3501", "id": "0x102", "group": 5,
     "live": [{"table": "input", "address": "0x5000", "kind": "ramp", "min": 0, "max": 100}]},
    {"type": 48, "object_code": "0x4801", "id": "0x103", "group": 7, "holds_group_names": true}
  ],
  "links": [["0x101", "0x102"]],
  "page_words": 7
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fieldsim::FieldSimulator simulator(fieldsim::ParseScenario(kScenario, "fuzz"));
    simulator.SetLenient(data[0] & 1);
    // A second apart, so that the pauses are kept and every request reaches the rules behind them.
    int64_t arrival = 0;
    // The rest is either raw line bytes or, with bit 1 set, PDUs whose frames get a right CRC.
    if (data[0] & 2) {
        size_t at = 1;
        while (at + 1 < size) {
            const size_t length = data[at] % 64 + 1;
            const uint8_t slave = data[at + 1];
            at += 2;
            const size_t take = std::min(length, size - at);
            const fieldsim::Bytes pdu(data + at, data + at + take);
            at += take;
            (void)simulator.Handle(fieldsim::MakeFrame(slave, pdu), arrival += 1000);
        }
    } else {
        fieldsim::FrameAssembler assembler;
        for (const auto& frame : assembler.Feed(data + 1, size - 1))
            (void)simulator.Handle(frame, arrival += 1000);
    }
    return 0;
}
