// Scenario text: either a scenario or a ScenarioError, never a crash.
#include "FieldSimulator.h"
#include "Scenario.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        fieldsim::Scenario scenario =
            fieldsim::ParseScenario(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
        // A scenario that parsed must also build a simulator and hand out its table.
        fieldsim::FieldSimulator simulator(std::move(scenario));
        (void)simulator.ConfigurationTable();
    } catch (const fieldsim::ScenarioError&) {
    }
    return 0;
}
