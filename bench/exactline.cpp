// Figures through the exact line: a 38400-baud serial line emulated byte by byte between two
// pseudo-terminals (tools/linesim). Printed as ratios to baselines measured in the same run:
//  - a read of 10 holding registers by our client, by libmodbus's client and by a floor client (a
//    prebuilt request and one blocking read), against libmodbus's slave and against the simulator:
//    wall time per exchange and the calling thread's CPU per exchange;
//  - the full read of the field (the structure job) and the first live-loop cycle for 1, 16, 64
//    and 192 modules, as ratios to the wire time of the frames plus the pauses the protocol asks for.
#include "CommLog.h"
#include "CommThread.h"
#include "Config.h"
#include "FieldSimulator.h"
#include "FieldStructure.h"
#include "LineEmulator.h"
#include "ModbusClient.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Scenario.h"
#include "SerialPort.h"
#include "VariablesLoop.h"

#include <modbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kByteMs = 10.0 * 1000.0 / 38400.0;
constexpr int kRegisters = 10;
constexpr int kExchanges = 200;

int64_t ThreadCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void LoadModels()
{
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ModuleModels.Clear();
    if (!ModuleModels.Load(text.str()).empty())
        throw std::runtime_error("the model table does not load");
}

// ---- Peers on end B of a line ----

// libmodbus's RTU slave at address 1 with registers 0..99.
class LibmodbusSlave {
public:
    explicit LibmodbusSlave(const std::string& path)
    {
        ctx_ = modbus_new_rtu(path.c_str(), 38400, 'N', 8, 1);
        if (!ctx_ || modbus_set_slave(ctx_, 1) != 0 || modbus_connect(ctx_) != 0)
            throw std::runtime_error("libmodbus slave cannot open " + path);
        modbus_set_indication_timeout(ctx_, 0, 200000);
        mapping_ = modbus_mapping_new(0, 0, 100, 0);
        for (int i = 0; i < 100; ++i)
            mapping_->tab_registers[i] = static_cast<uint16_t>(0x1200 + i);
        thread_ = std::thread([this] {
            uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!stop_) {
                const int rc = modbus_receive(ctx_, query);
                if (rc > 0)
                    modbus_reply(ctx_, query, rc, mapping_);
            }
        });
    }
    ~LibmodbusSlave()
    {
        stop_ = true;
        thread_.join();
        modbus_mapping_free(mapping_);
        modbus_close(ctx_);
        modbus_free(ctx_);
    }

private:
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---- Clients on end A ----

struct Figures {
    double wallMs = 0;  // per exchange, median of the rounds
    double cpuMs = 0;   // per exchange, the calling thread, median of the rounds
    int failures = 0;
};

constexpr int kRounds = 10;

// One client in rounds of exchanges taken in turn with the other clients, so that a change of the
// machine's load meets all of them alike. Each round opens it anew: the line's settings belong to
// the terminal, not to one client's handle.
struct Client {
    const char* name;
    std::function<bool()> exchange;
    std::function<void()> close;
    bool fieldThread = false;  // runs with the field thread's small timer slack, as in the program
    std::vector<double> wall, cpu;
    int failures = 0;
};
using ClientOpener = std::function<Client()>;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<Client> RunRounds(const std::vector<ClientOpener>& openers)
{
    std::vector<Client> results;
    for (int round = 0; round < kRounds; ++round)
        for (size_t k = 0; k < openers.size(); ++k) {
            Client c = openers[k]();
            ::prctl(PR_SET_TIMERSLACK, c.fieldThread ? 1000UL : 0UL, 0, 0, 0);
            for (int i = 0; i < 3; ++i)
                c.exchange();  // warm up
            const int n = kExchanges / kRounds;
            const double start = NowMs();
            const int64_t cpu = ThreadCpuNs();
            int failures = 0;
            for (int i = 0; i < n; ++i)
                failures += !c.exchange();
            const double cpuMs = static_cast<double>(ThreadCpuNs() - cpu) / 1e6 / n;
            const double wallMs = (NowMs() - start) / n;
            c.close();
            if (results.size() <= k)
                results.push_back({c.name, {}, {}, c.fieldThread, {}, {}, 0});
            results[k].wall.push_back(wallMs);
            results[k].cpu.push_back(cpuMs);
            results[k].failures += failures;
        }
    ::prctl(PR_SET_TIMERSLACK, 0UL, 0, 0, 0);
    return results;
}

Figures Result(const Client& c)
{
    return {Median(c.wall), Median(c.cpu), c.failures};
}

Client OurClient(const std::string& path, uint8_t slave, uint16_t start)
{
    auto client = std::make_shared<TModbusClient>();
    client->SetPort(path);
    if (!client->Open())
        throw std::runtime_error("our client cannot open " + path);
    auto values = std::make_shared<std::vector<uint16_t>>(kRegisters);
    return {"ours",
            [=] { return client->ReadRegisters(slave, 3, start, kRegisters, values->data()) == 0; },
            [client] { client->Close(); },
            true,
            {},
            {},
            0};
}

Client LibmodbusClient(const std::string& path, uint8_t slave, uint16_t start)
{
    modbus_t* ctx = modbus_new_rtu(path.c_str(), 38400, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, slave) != 0 || modbus_connect(ctx) != 0)
        throw std::runtime_error("libmodbus client cannot open " + path);
    modbus_set_response_timeout(ctx, 0, 600000);
    auto values = std::make_shared<std::vector<uint16_t>>(kRegisters);
    return {"libmodbus",
            [=] { return modbus_read_registers(ctx, start, kRegisters, values->data()) == kRegisters; },
            [ctx] {
                modbus_close(ctx);
                modbus_free(ctx);
            },
            false,
            {},
            {},
            0};
}

// The least a client can do: the request built once, written, and the answer taken by one read that
// the terminal itself holds back until every byte is there.
Client FloorClient(const std::string& path, uint8_t slave, uint16_t start)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("floor client cannot open " + path);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 5 + 2 * kRegisters;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    auto request = std::make_shared<std::vector<uint8_t>>(
        std::vector<uint8_t>{slave, 3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0, kRegisters});
    const uint16_t crc = TModbusClient::Crc16(request->data(), 6);
    request->push_back(static_cast<uint8_t>(crc));
    request->push_back(static_cast<uint8_t>(crc >> 8));
    return {"floor",
            [=] {
                uint8_t answer[64];
                if (::write(fd, request->data(), request->size()) != static_cast<ssize_t>(request->size()))
                    return false;
                return ::read(fd, answer, sizeof answer) == 5 + 2 * kRegisters;
            },
            [fd] { ::close(fd); },
            false,
            {},
            {},
            0};
}

linesim::LineEmulator::Options LineTo(const std::string& deviceB)
{
    linesim::LineEmulator::Options options;
    options.deviceB = deviceB;
    return options;
}

void RegisterReads()
{
    std::printf(
        "\n== Read of %d holding registers through the exact line (%d exchanges each, in %d rounds taken in turn; "
        "medians)\n",
        kRegisters, kExchanges, kRounds);
    const double wireMs = (8 + 5 + 2 * kRegisters) * kByteMs;
    std::printf("wire time of request and answer: %.3f ms\n", wireMs);
    std::printf("%-22s %-12s %10s %10s %10s %8s\n", "slave", "client", "wall ms", "cpu ms", "wall/wire", "failed");

    struct Peer {
        const char* name;
        uint8_t slave;
        uint16_t start;
    };
    for (const Peer peer : {Peer{"libmodbus slave", 1, 0}, Peer{"our simulator", 5, 0x7400}}) {
        std::unique_ptr<fieldsim::FieldSimulator> sim;
        std::unique_ptr<fieldsim::PtyServer> server;
        std::unique_ptr<linesim::LineEmulator> line;
        std::unique_ptr<LibmodbusSlave> slave;
        if (peer.slave == 1) {
            line = std::make_unique<linesim::LineEmulator>(LineTo(""));
            line->Start();
            slave = std::make_unique<LibmodbusSlave>(line->PathB());
        } else {
            sim = std::make_unique<fieldsim::FieldSimulator>(fieldsim::ParseScenario(R"({
              "interface": {"type": 21, "object_code": "0x2101", "address": 3},
              "modules": [{"type": 34, "object_code": "0x3401", "id": "0x101", "group": 5}]})",
                                                                                     "bench"));
            server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{});
            server->Start();
            line = std::make_unique<linesim::LineEmulator>(LineTo(server->SlavePath()));
            line->Start();
        }
        const std::string path = line->PathA();
        const std::vector<Client> clients = RunRounds({
            [&] { return LibmodbusClient(path, peer.slave, peer.start); },
            [&] { return FloorClient(path, peer.slave, peer.start); },
            [&] { return OurClient(path, peer.slave, peer.start); },
        });
        const Figures lib = Result(clients[0]), floor = Result(clients[1]), ours = Result(clients[2]);
        for (const Client& c : clients) {
            const Figures f = Result(c);
            std::printf("%-22s %-12s %10.3f %10.4f %10.3f %8d\n", peer.name, c.name, f.wallMs, f.cpuMs,
                        f.wallMs / wireMs, f.failures);
        }
        std::printf(
            "%-22s ours: wall / libmodbus %.3f (goal <= 1.0), wall / floor %.3f (goal <= 1.02), "
            "cpu %.4f ms (goal <= 0.4), cpu / libmodbus %.3f (goal <= 0.33)\n",
            peer.name, ours.wallMs / lib.wallMs, ours.wallMs / floor.wallMs, ours.cpuMs, ours.cpuMs / lib.cpuMs);
    }
}

// ---- Scaling ----

std::string Installation(int modules)
{
    std::string text = R"({"interface": {"type": 21, "object_code": "0x2101", "address": 3}, "modules": [)";
    for (int i = 0; i < modules; ++i) {
        char module[160];
        std::snprintf(module, sizeof module, R"(%s{"type": 22, "object_code": "0x2201", "id": "0x%X", "group": %d})",
                      i ? ", " : "", 0x1000 + i, 5 + i / 4);
        text += module;
    }
    return text + "]}";
}

// Wire time of every exchange the simulator saw, plus the pauses the protocol asks for: 150 ms
// from the start of a broadcast, 600 ms from the start of a failed request, to the next request.
double WirePlusPausesMs(const std::vector<fieldsim::RequestRecord>& log, double pauseAfterEachMs)
{
    double total = 0;
    for (const auto& r : log) {
        double spent = static_cast<double>(r.request.size() + r.answer.size()) * kByteMs;
        if (r.failed)
            spent = std::max(spent, 600.0);
        else if (r.broadcast)
            spent = std::max(spent, 150.0);
        total += spent + pauseAfterEachMs;
    }
    return total;
}

void Scaling()
{
    std::printf("\n== Full read and first loop cycle through the exact line, ratio to wire time + pauses\n");
    std::printf("%8s %10s %10s %8s %10s %10s %8s %12s\n", "modules", "read ms", "floor ms", "ratio", "cycle ms",
                "floor ms", "ratio", "loop cpu ms");
    for (const int n : {1, 16, 64, 192}) {
        fieldsim::FieldSimulator sim(fieldsim::ParseScenario(Installation(n), "bench"));
        fieldsim::PtyServer server(sim, fieldsim::PtyServer::Options{});
        server.Start();
        linesim::LineEmulator line(LineTo(server.SlavePath()));
        line.Start();
        const std::string port = line.PathA();

        TModuleSets project;
        TFieldStructure structure;
        sim.ClearLog();
        double start = NowMs();
        const uint32_t result = project.ReadFieldStructure(structure, port);
        const double readMs = NowMs() - start;
        const double readFloor = WirePlusPausesMs(sim.Log(), 0);
        if (result != 0 || structure.Count() != static_cast<uint32_t>(n + 1))
            std::printf("   (the read failed: 0x%08X, %u entries)\n", result, structure.Count());

        project.ImportFieldStructure(structure, false);
        project.SetPollFocus(nullptr, kPollConfiguration);
        sim.ClearLog();
        start = NowMs();
        project.VariablesLoop({.Start = true, .ReadOnce = true, .ClearReadFlags = true, .Port = port});
        while (project.FirstCycle.load() && project.LoopAlive())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double cycleMs = NowMs() - start;
        const double loopCpuMs = static_cast<double>(project.CommThread->CpuTimeNs()) / 1e6;
        project.StopVariablesLoop();
        const double cycleFloor = WirePlusPausesMs(sim.Log(), static_cast<double>(kLoopPauseMs));
        std::printf("%8d %10.1f %10.1f %8.3f %10.1f %10.1f %8.3f %12.2f\n", n, readMs, readFloor, readMs / readFloor,
                    cycleMs, cycleFloor, cycleMs / cycleFloor, loopCpuMs);
    }
    std::printf("goals: read <= 1.03, loop <= 1.05 at every size\n");
}

}  // namespace

int main()
{
    LoadModels();
    const auto logDir = std::filesystem::temp_directory_path() / "jek-bench-exactline";
    std::filesystem::create_directories(logDir);
    Config.AppDataDir = logDir.string();
    // The line behind the pseudo-terminals is paced: the client may count on its wire time.
    SetPseudoTerminalsPaced(true);
    try {
        RegisterReads();
        Scaling();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_exactline: %s\n", e.what());
        return 1;
    }
    CloseCommLog();
    return 0;
}
