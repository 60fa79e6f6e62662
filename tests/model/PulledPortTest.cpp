// A cable pulled while the field is in use, and put back on the same path: the simulator's
// pseudo-terminal goes away under a symbolic link that the client opens, then comes back under it.
// Real time throughout: what is checked is that nothing hangs and everything recovers in bounds.
#include "FieldStructure.h"
#include "LiveLoopSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using liveloop::BlockReads;
using liveloop::WaitUntil;
using nlohmann::json;

namespace {

json Installation()
{
    json modules = json::array();
    const char* ids[] = {"0x1000000000000201", "0x1000000000000202", "0x1000000000000203",
                         "0x1000000000000204", "0x1000000000000205", "0x1000000000000206"};
    for (int i = 0; i < 6; ++i)
        modules.push_back(
            {{"type", 22}, {"object_code", "0x2201"}, {"id", ids[i]}, {"group", 5 + i / 2}, {"rotary", 5 + i / 2}});
    return json{{"interface", {{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}}, {"modules", modules}};
}

// From the communication log: operations tried and requests sent while the port was lost (after a
// "port lost" close and before the next successful opening), and how many times it was lost. A loop
// that keeps walking the modules on a dead port shows here, whatever the machine's load.
struct LossTrace {
    size_t losses = 0;
    size_t operationsWhileLost = 0;
    size_t requestsWhileLost = 0;
};

LossTrace TraceLosses(const std::vector<std::string>& lines)
{
    LossTrace trace;
    bool lost = false;
    for (const std::string& line : lines) {
        if (line.find("(port lost)") != std::string::npos) {
            ++trace.losses;
            lost = true;
        } else if (line.rfind("- Open COM port", 0) == 0) {
            lost = lost && line.compare(line.size() - 2, 2, "OK") != 0;
        } else if (lost && line.rfind("   -> ", 0) == 0) {
            ++trace.requestsWhileLost;
        } else if (lost && line.rfind("- ", 0) == 0 && line.rfind("- Close COM port", 0) != 0) {
            ++trace.operationsWhileLost;
        }
    }
    return trace;
}

class PulledPortTest : public LiveLoopTest {
protected:
    void Plug()
    {
        server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{.linkPath = link});
        server->Start();
    }
    void StartField()
    {
        sim = std::make_unique<fieldsim::FieldSimulator>(fieldsim::ParseScenario(Installation().dump(), "test"),
                                                         DefaultClock());
        link = (log.Dir() / "ttyJEK0").string();
        Plug();
        port = link;
    }

    std::string link;
};

}  // namespace

// The loop reads, the port goes: within a bound the loop stops walking modules and shows the port
// lost, what was read stays with its last read marked failed; the port comes back on the same path
// and within a bound the loop reads again, without being restarted.
TEST_F(PulledPortTest, TheLoopWaitsForAPulledPortAndRunsAgainWhenItIsBack)
{
    StartField();
    AddSetOf(5, {0x2201, 0x2201});
    AddSetOf(6, {0x2201, 0x2201});
    AddSetOf(7, {0x2201, 0x2201});
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(false, false);
    TVariable* options = project->Sets[2]->Modules[1]->FindVariable("Options 1");
    ASSERT_TRUE(options->Snapshot().Valid);

    // Pulled while the loop reads the first module of the middle set: three modules are left to walk.
    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "slave": 6, "function": 3})"));
    ASSERT_TRUE(WaitUntil([&] { return project->PortLost.load(); }, 30));
    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 5));
    // The pages show the lost port on every module; none of the modules' own reads failed.
    for (const auto& set : project->Sets) {
        EXPECT_EQ(set->CommStatus(), 2);
        for (const auto& module : set->Modules) {
            EXPECT_EQ(module->ShownCommStatus(), 2);
            EXPECT_NE(module->CommStatus.load(), 0);
        }
    }
    const TVariableSnapshot lost = options->Snapshot();
    EXPECT_TRUE(lost.Valid) << "the value read before stays";
    EXPECT_EQ(lost.ReadStatus, 2) << "but is not current";
    EXPECT_EQ(lost.ReadResult, kMbNotOpen);
    // Requests of the pages fail at once while the port is lost, as on a port that is not open.
    TModuleSet& middle = *project->Sets[1];
    EXPECT_FALSE(middle.WriteNameNow());
    EXPECT_EQ(middle.LastRequestResult.load(), 2) << "served, not withdrawn at the time-out";
    middle.PushCommand(reqLedOn, true);
    EXPECT_TRUE(
        WaitUntil([&] { return middle.Modules[0]->Requests.Empty() && middle.Modules[1]->Requests.Empty(); }, 30));

    // Back on the same path: the loop opens it again by itself and reads.
    const size_t before = sim->Log().size();
    Plug();
    ASSERT_TRUE(WaitUntil([&] { return !project->PortLost.load() && options->Snapshot().ReadStatus == 1; }, 30));
    EXPECT_GT(sim->Log().size(), before);
    EXPECT_TRUE(project->LoopAlive());
    project->StopVariablesLoop();

    // The cycle ended at the loss instead of walking the other modules on a dead port: at most the
    // block it was reading is tried once more, and that try finds the port closed.
    const LossTrace trace = TraceLosses(log.Lines());
    EXPECT_EQ(trace.losses, 1u);
    EXPECT_LE(trace.operationsWhileLost, 1u);
    EXPECT_EQ(trace.requestsWhileLost, 0u);
}

// The port back after a loss: every module's status is current again within a period, also that
// of a module its page does not poll (mask 0, nothing with a period of its own), and no module keeps
// the loss as its own failure.
TEST_F(PulledPortTest, EveryModuleIsCurrentOnceThePortIsBackPolledOrNot)
{
    StartField();
    TModuleSet* focus = AddSetOf(5, {0x2201});
    AddSetOf(6, {0x2201, 0x2201});
    project->SetPollFocus(focus, 0x1);
    RunFirstCycle(false, false);
    TModule& unpolled = *project->Sets[1]->Modules[1];
    ASSERT_TRUE(WaitUntil([&] { return unpolled.CommStatus.load() == 1; }, 30)) << "heard without a mask";
    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear"})"));
    ASSERT_TRUE(WaitUntil([&] { return project->PortLost.load(); }, 30));
    EXPECT_EQ(project->Sets[1]->CommStatus(), 2) << "the lost port shows";
    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 5));
    Plug();
    ASSERT_TRUE(WaitUntil([&] { return !project->PortLost.load(); }, 30));
    sim->ClearLog();
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& set : project->Sets)
                if (set->CommStatus() != 1)
                    return false;
            return !BlockReads(sim->Log(), 6).empty();
        },
        30));
    project->StopVariablesLoop();
}

// The port lost on the cycle's last exchange (the one set's presence check) and a new line on the same
// path before the loop tries it again, as a quick replug: the loss is noted all the same, and the
// first request on the new line keeps the pause that the cut-short one owed.
TEST_F(PulledPortTest, ALossOnTheCyclesLastExchangeIsNotedThoughThePortIsBackAtOnce)
{
    StartField();
    TModuleSet& only = *AddSetOf(6, {0x2201});
    project->SetPollFocus(nullptr, 0);
    RunFirstCycle(false, false);
    ASSERT_TRUE(WaitUntil([&] { return only.Modules[0]->CommStatus.load() == 1; }, 30));
    // The new line takes the path while the old one still answers; the old one leaves it alone.
    auto replugged = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{.linkPath = link});
    replugged->Start();
    const size_t before = sim->Log().size();
    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "slave": 6})"));
    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 30));
    EXPECT_TRUE(WaitUntil([&] { return project->PortLosses.load() == 1; }, 30)) << "the loss noted";
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto records = sim->Log();
            for (size_t i = before; i < records.size(); ++i)
                if (records[i].outcome == "answer")
                    return true;
            return false;
        },
        30))
        << "read again on the new line";
    project->StopVariablesLoop();
    for (const fieldsim::RequestRecord& r : sim->Violations())
        ADD_FAILURE() << fieldsim::FormatRecord(r);
}

// A job whose port goes away mid-way ends at once with a port error instead of trying every step;
// with the port back on the same path the next job runs normally.
TEST_F(PulledPortTest, AJobEndsWithAPortErrorAndTheNextRunsWhenThePortIsBack)
{
    StartField();
    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "occurrence": 3})"));
    TFieldStructure structure;
    const uint32_t result = project->ReadFieldStructure(structure, port);
    EXPECT_EQ(result >> 16, 3u) << std::hex << result;
    EXPECT_EQ(result & 0xFF00, 0x0100u) << std::hex << result;
    EXPECT_EQ(project->CommThread, nullptr);
    const LossTrace trace = TraceLosses(log.Lines());
    EXPECT_EQ(trace.losses, 1u);
    EXPECT_EQ(trace.requestsWhileLost, 0u) << "no try and no leaving of the session on a dead port";

    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 5));
    Plug();
    EXPECT_EQ(project->ReadFieldStructure(structure, port), 0u);
    EXPECT_EQ(structure.Count(), 7u);
}

// The read-once pass that ends an import stops when the port goes and names the modules it could not read.
TEST_F(PulledPortTest, TheReadOncePassEndsWhenThePortGoesAndReportsItsModules)
{
    StartField();
    AddSetOf(5, {0x2201, 0x2201});
    AddSetOf(6, {0x2201, 0x2201});
    AddSetOf(7, {0x2201, 0x2201});
    // The port vanishes at the third module's block read.
    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "function": 3, "occurrence": 3})"));
    std::vector<TModule*> failed;
    EXPECT_FALSE(project->ReadValuesOnce(port, &failed));
    EXPECT_EQ(failed.size(), 4u);
    EXPECT_EQ(project->CommThread, nullptr);
    // The block being read is tried once more and finds the port closed; the other modules are not walked.
    EXPECT_LE(TraceLosses(log.Lines()).operationsWhileLost, 1u);

    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 5));
    Plug();
    EXPECT_TRUE(project->ReadValuesOnce(port, &failed));
    EXPECT_TRUE(failed.empty());

    // Pulled again in a later pass: what the earlier pass read does not count for the modules this
    // pass never reached.
    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "function": 3, "occurrence": 3})"));
    EXPECT_FALSE(project->ReadValuesOnce(port, &failed));
    EXPECT_EQ(failed.size(), 4u);
    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 5));
}

// A write through the loop meets the port's loss: by the time the writer learns its failure the
// loss is shown, so a page tells a lost connection from a refused write. Then the port comes back on
// its path and a write made before the loop's own next try opens it at once and is written, instead
// of failing on the closed port or waiting for the loop's turn.
TEST_F(PulledPortTest, AWriteMeetingTheLossSaysSoAndOneAfterTheReturnOpensThePort)
{
    StartField();
    AddSetOf(5, {0x2201});
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(false, false);
    TVariable* options = project->Sets[0]->Modules[0]->FindVariable("Options 1");
    ASSERT_NE(options, nullptr);
    const uint16_t address = options->Descriptor->Register;
    const uint16_t before = sim->HoldingRegisters(5, address, 1).at(0);

    sim->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "slave": 5, "function": 16})"));
    const uint32_t losses = project->PortLosses.load();
    EXPECT_FALSE(options->WriteUInt(before ^ 0x1, 0xFFFFFFFFu));
    EXPECT_EQ(options->WriteStatus, 2);
    EXPECT_TRUE(project->PortLost.load() || project->PortLosses.load() != losses) << "the loss not shown yet";
    ASSERT_TRUE(WaitUntil([&] { return server->Disappeared(); }, 5));
    EXPECT_EQ(sim->HoldingRegisters(5, address, 1).at(0), before);

    // The loop has tried to open the port since, and waits for its next try.
    const uint32_t tries = project->CommThread->OpenTries();
    ASSERT_TRUE(WaitUntil([&] { return project->CommThread->OpenTries() > tries; }, 5));
    Plug();
    EXPECT_TRUE(options->WriteUInt(before ^ 0x2, 0xFFFFFFFFu)) << "result 0x" << std::hex << options->WriteResult;
    EXPECT_EQ(sim->HoldingRegisters(5, address, 1).at(0), before ^ 0x2);
    EXPECT_TRUE(project->LoopAlive());
    project->StopVariablesLoop();
}

// The cable pulled and put back while a read-once loop has nothing left to read, so it sends nothing
// and keeps the dead port's handle: the first write after it, and a diagnostic LED after another
// replug, each finds the port as it is now and reaches the field, and no loss is shown.
TEST_F(PulledPortTest, TheFirstRequestsAfterAnUnseenReplugReachTheField)
{
    StartField();
    TModuleSet& set = *AddSetOf(5, {0x2201});
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(true, true);
    TVariable* options = set.Modules[0]->FindVariable("Options 1");
    ASSERT_TRUE(options->Snapshot().Valid);
    const uint16_t address = options->Descriptor->Register;
    const uint16_t before = sim->HoldingRegisters(5, address, 1).at(0);

    server.reset();  // pulled...
    Plug();          // ...and put back on the same path, the idle loop none the wiser
    const size_t requests = sim->Log().size();
    EXPECT_TRUE(options->WriteUInt(before ^ 0x1, 0xFFFFFFFFu)) << "result 0x" << std::hex << options->WriteResult;
    EXPECT_EQ(sim->HoldingRegisters(5, address, 1).at(0), before ^ 0x1);
    EXPECT_GT(sim->Log().size(), requests);
    EXPECT_FALSE(project->PortLost.load());
    EXPECT_EQ(project->PortLosses.load(), 0u);

    server.reset();
    Plug();
    set.PushCommand(reqLedOn, true);
    EXPECT_TRUE(WaitUntil([&] { return set.Modules[0]->LedState.load(); }, 30)) << "the LED request failed";
    EXPECT_EQ(set.Modules[0]->CommStatus.load(), 1);
    EXPECT_TRUE(project->LoopAlive());
    project->StopVariablesLoop();
}
