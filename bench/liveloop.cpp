// One cycle of the live loop over a set of six modules (inputs, command, contactor, pulse counter,
// measure, breaker state) with a mask of the live view, against the field simulator paced like a
// 38400-baud line. A cycle is timed from the loop's start to the end of its first pass (read once,
// read flags cleared, so every block the mask selects is read exactly once). The figure that matters
// is the ratio of that time to the least the line allows: the wire time of the frames exchanged plus
// the pauses the loop must keep inside a cycle (10 ms after each block read). The simulator paces
// both directions byte by byte. "loop_cpu_ms" is the loop thread's own CPU for the cycle, not the
// waiter's.
#include "CommLog.h"
#include "CommThread.h"
#include "Config.h"
#include "FieldSimulator.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Scenario.h"
#include "SerialPort.h"
#include "VariablesLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr double kByteTimeMs = 10.0 * 1000.0 / 38400.0;  // start, 8 data, stop bit

constexpr char kField[] = R"({
  "interface": {"type": 21, "object_code": "0x2101", "address": 3},
  "modules": [
    {"type": 22, "object_code": "0x2201", "id": "0x101", "group": 5},
    {"type": 30, "object_code": "0x3001", "id": "0x102", "group": 5},
    {"type": 32, "object_code": "0x3201", "id": "0x103", "group": 5},
    {"type": 34, "object_code": "0x3401", "id": "0x104", "group": 5},
    {"type": 35, "object_code": "0x3501", "id": "0x105", "group": 5},
    {"type": 23, "object_code": "0x2301", "id": "0x106", "group": 5}
  ]
})";

void LoadModels()
{
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ModuleModels.Clear();
    if (!ModuleModels.Load(text.str()).empty())
        throw std::runtime_error("the model table does not load");
}

void LoopCycle(benchmark::State& state)
{
    LoadModels();
    const auto logDir = std::filesystem::temp_directory_path() / "jek-bench-liveloop";
    std::filesystem::create_directories(logDir);
    Config.AppDataDir = logDir.string();

    SetPseudoTerminalsPaced(true);  // the simulator paces its side like the line
    fieldsim::FieldSimulator sim(fieldsim::ParseScenario(kField, "bench"));
    fieldsim::PtyServer::Options options;
    options.pace = true;
    fieldsim::PtyServer server(sim, options);
    server.Start();
    const std::string port = server.SlavePath();

    TModuleSets project;
    auto set = std::make_unique<TModuleSet>();
    set->Address = 5;
    TModuleSet* added = project.AddSet(std::move(set));
    for (int32_t code : {0x2201, 0x3001, 0x3201, 0x3401, 0x3501, 0x2301}) {
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
        added->AddModule(std::move(module));
    }
    const uint32_t mask = static_cast<uint32_t>(state.range(0));
    project.SetPollFocus(added, mask);

    double elapsedMs = 0, wireMs = 0, pausesMs = 0, loopCpuMs = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        sim.ClearLog();
        const auto start = std::chrono::steady_clock::now();
        project.VariablesLoop({.Start = true, .ReadOnce = true, .ClearReadFlags = true, .Port = port});
        // Waited for in short sleeps: the figure is the loop thread's own CPU, not a waiter's spin.
        while (project.FirstCycle.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        loopCpuMs += static_cast<double>(project.CommThread->CpuTimeNs()) / 1e6;
        project.StopVariablesLoop();
        const auto log = sim.Log();
        blocks = log.size();
        for (const auto& r : log) {
            if (r.failed) {
                state.SkipWithError("a request failed");
                break;
            }
            wireMs += static_cast<double>(r.request.size() + r.answer.size()) * kByteTimeMs;
        }
        pausesMs += static_cast<double>(kLoopPauseMs) * static_cast<double>(log.size());
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["loop_cpu_ms"] = benchmark::Counter(loopCpuMs, benchmark::Counter::kAvgIterations);
    state.counters["cpu_per_block_ms"] =
        blocks > 0 ? loopCpuMs / static_cast<double>(state.iterations()) / static_cast<double>(blocks) : 0;
    state.counters["wire_ms"] = benchmark::Counter(wireMs, benchmark::Counter::kAvgIterations);
    state.counters["pauses_ms"] = benchmark::Counter(pausesMs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = wireMs + pausesMs > 0 ? elapsedMs / (wireMs + pausesMs) : 0;
    CloseCommLog();
}

// The breaker contacts of every set are read each second whatever the page shows. A field of five
// sets, the first on screen with the measure tab's mask, each with a breaker; the fifth is silent in
// one run and answers in the other. The figure is the mean period of the last set's contacts over a
// few silent periods, and "ratio" that of the silent run to the other.
constexpr char kSets[] = R"({
  "interface": {"type": 21, "object_code": "0x2101", "address": 3},
  "modules": [
    {"type": 22, "object_code": "0x2201", "id": "0x101", "group": 5},
    {"type": 35, "object_code": "0x3501", "id": "0x102", "group": 5},
    {"type": 23, "object_code": "0x2301", "id": "0x103", "group": 5},
    {"type": 23, "object_code": "0x2301", "id": "0x104", "group": 6},
    {"type": 23, "object_code": "0x2301", "id": "0x105", "group": 7},
    {"type": 23, "object_code": "0x2301", "id": "0x106", "group": 9},
    {"type": 23, "object_code": "0x2301", "id": "0x107", "group": 10}
  ]
})";

// The mean period of group 10's contacts over the window, in ms.
double ContactsPeriodMs(bool oneSilent, int64_t windowMs)
{
    fieldsim::FieldSimulator sim(fieldsim::ParseScenario(kSets, "bench"));
    if (oneSilent)
        sim.AddFault(fieldsim::ParseFault(R"({"kind": "silence", "slave": 9, "times": 0})"));
    fieldsim::PtyServer::Options options;
    options.pace = true;
    fieldsim::PtyServer server(sim, options);
    server.Start();

    TModuleSets project;
    TModuleSet* focus = nullptr;
    for (const auto& [address, codes] : std::vector<std::pair<uint8_t, std::vector<int32_t>>>{
             {5, {0x2201, 0x3501, 0x2301}}, {6, {0x2301}}, {7, {0x2301}}, {9, {0x2301}}, {10, {0x2301}}}) {
        auto set = std::make_unique<TModuleSet>();
        set->Address = address;
        TModuleSet* added = project.AddSet(std::move(set));
        for (int32_t code : codes) {
            auto module = std::make_unique<TModule>();
            module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
            added->AddModule(std::move(module));
        }
        if (!focus)
            focus = added;
    }
    project.SetPollFocus(focus, 0x2);
    project.VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = server.SlavePath()});
    // Past the first cycle, which tries the silent set three times.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    sim.ClearLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(windowMs));
    project.StopVariablesLoop();
    std::vector<int64_t> at;
    for (const auto& r : sim.Log())
        if (r.slave == 10 && r.function == 2)
            at.push_back(r.timeMs);
    if (at.size() < 2)
        return static_cast<double>(windowMs);
    return static_cast<double>(at.back() - at.front()) / static_cast<double>(at.size() - 1);
}

void ContactsBesideASilentSet(benchmark::State& state)
{
    LoadModels();
    const auto logDir = std::filesystem::temp_directory_path() / "jek-bench-liveloop";
    std::filesystem::create_directories(logDir);
    Config.AppDataDir = logDir.string();
    SetPseudoTerminalsPaced(true);
    double none = 0, silent = 0;
    for (auto _ : state) {
        none += ContactsPeriodMs(false, 16000);
        silent += ContactsPeriodMs(true, 16000);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["none_ms"] = none / runs;
    state.counters["one_silent_ms"] = silent / runs;
    state.counters["ratio"] = none > 0 ? silent / none : 0;
    CloseCommLog();
}

}  // namespace

BENCHMARK(ContactsBesideASilentSet)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Masks of the live view's tabs: states, states with measures and energies, harmonics with THD,
// protection.
BENCHMARK(LoopCycle)
    ->Arg(0x1)
    ->Arg(0x7)
    ->Arg(0x18)
    ->Arg(0x20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

BENCHMARK_MAIN();
