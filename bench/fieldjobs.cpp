// A full read of the field as the module-list page makes it (structure, clock, versions, dip
// switches, links) of a 32-set installation, against the field simulator paced like a 38400-baud
// line. The figure that matters is the ratio of the time taken to the wire time of the frames
// exchanged plus the pauses the protocol asks for (150 ms after each broadcast, 600 ms after a failure).
#include "CommLog.h"
#include "Config.h"
#include "FieldLinks.h"
#include "FieldSimulator.h"
#include "FieldStructure.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Scenario.h"
#include "SerialPort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr double kByteTimeMs = 10.0 * 1000.0 / 38400.0;  // start, 8 data, stop bit

void LoadModels()
{
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ModuleModels.Clear();
    if (!ModuleModels.Load(text.str()).empty())
        throw std::runtime_error("the model table does not load");
}

void FullRead(benchmark::State& state)
{
    LoadModels();
    const auto logDir = std::filesystem::temp_directory_path() / "jek-bench-fieldjobs";
    std::filesystem::create_directories(logDir);
    Config.AppDataDir = logDir.string();

    SetPseudoTerminalsPaced(true);  // the simulator paces its side like the line
    fieldsim::FieldSimulator sim(fieldsim::LoadScenarioFile(JEK_SOURCE_DIR "/tools/fieldsim/scenarios/large.json"));
    fieldsim::PtyServer::Options options;
    options.pace = true;
    fieldsim::PtyServer server(sim, options);
    server.Start();
    const std::string port = server.SlavePath();

    double elapsedMs = 0;
    double wireMs = 0;
    double floorMs = 0;
    size_t modules = 0;
    for (auto _ : state) {
        sim.ClearLog();
        TModuleSets project;
        TFieldStructure structure;
        TFieldLinks links;
        const auto start = std::chrono::steady_clock::now();
        uint32_t result = project.ReadFieldStructure(structure, port);
        result |= project.ReadInterfaceRtc(structure, port);
        result |= project.ReadFieldVersions(structure, port);
        result |= project.ReadFieldDipSwitches(structure, port);
        result |= project.ReadFieldLinks(links, port);
        elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (result != 0) {
            state.SkipWithError("a job failed");
            break;
        }
        modules = structure.Count() - 1;
        for (const auto& r : sim.Log()) {
            const double wire = static_cast<double>(r.request.size() + r.answer.size()) * kByteTimeMs;
            wireMs += wire;
            // The prescribed pauses run from a request's start: 150 ms after a broadcast, 600 ms
            // after a failure; the wire time of that exchange lies within them.
            floorMs += r.failed ? std::max(wire, 600.0) : r.broadcast ? std::max(wire, 150.0) : wire;
        }
    }
    state.counters["modules"] = static_cast<double>(modules);
    state.counters["wire_ms"] = benchmark::Counter(wireMs, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorMs, benchmark::Counter::kAvgIterations);
    // Time taken over wire time plus prescribed pauses: 1 is the line's own limit.
    state.counters["ratio"] = floorMs > 0 ? elapsedMs / floorMs : 0;
    CloseCommLog();
}

}  // namespace

BENCHMARK(FullRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
