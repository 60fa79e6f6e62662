// The read-once pass that ends an import (every module's configuration read once), over the 32-set
// installation of large.json on the simulator: with every module answering (on an unpaced pty and on
// a line paced at 38400 baud), and with the field gone silent after the import. The silent figure is
// how long a user waits before the pass gives up (its bound).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Config.h"
#include "FieldSimulator.h"
#include "FieldStructure.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Scenario.h"

namespace {

void LoadModels()
{
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ModuleModels.Clear();
    if (!ModuleModels.Load(text.str()).empty())
        throw std::runtime_error("the model table does not load");
}

void ReadOnce(benchmark::State& state)
{
    const bool silent = state.range(0) != 0;
    fieldsim::PtyServer::Options options;
    options.pace = state.range(1) != 0;
    LoadModels();
    const auto logDir = std::filesystem::temp_directory_path() / "jek-bench-readonce";
    std::filesystem::create_directories(logDir);
    Config.AppDataDir = logDir.string();
    fieldsim::FieldSimulator sim(fieldsim::LoadScenarioFile(JEK_SOURCE_DIR "/tools/fieldsim/scenarios/large.json"));
    fieldsim::PtyServer server(sim, options);
    server.Start();
    const std::string port = server.SlavePath();
    size_t modules = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim.ClearFaults();
        TModuleSets project;
        TFieldStructure s;
        if (project.ReadFieldStructure(s, port) != 0 || project.ReadFieldDipSwitches(s, port) != 0) {
            state.SkipWithError("the field read failed");
            break;
        }
        project.PreCheckBasic(s);
        project.ValidateBasic(s, nullptr);
        project.ImportFieldStructure(s, true);
        modules = 0;
        for (const auto& set : project.Sets)
            modules += set->Modules.size();
        if (silent) {
            fieldsim::FaultRule silence;
            silence.kind = fieldsim::FaultKind::Silence;
            silence.times = 0;
            sim.AddFault(silence);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(project.ReadValuesOnce(port));
    }
    state.counters["modules"] = double(modules);
}
BENCHMARK(ReadOnce)
    ->ArgNames({"silent", "paced"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
