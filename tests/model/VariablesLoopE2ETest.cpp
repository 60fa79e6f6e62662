// The live loop end to end: the loop's thread and client on a pseudo-terminal, the field simulator
// behind it, sessions enforced.
#include "FieldStructure.h"
#include "LiveLoopSupport.h"
#include "ProjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

using liveloop::Block;
using liveloop::BlockReads;
using liveloop::WaitUntil;
using nlohmann::json;

namespace {

// The modules as a vector: a braced list of one json element would be that element itself with clang
// (a copy, not a one-element array).
json Field(std::vector<json> modules, json interface = {{"type", 21}, {"object_code", "0x2101"}, {"address", 3}})
{
    return json{{"interface", std::move(interface)}, {"modules", json(std::move(modules))}};
}

// registers: the scenario's register object as JSON text.
json Module(int type, const char* objectCode, const char* id, int group, const char* registers = "{}")
{
    json module{{"type", type}, {"object_code", objectCode}, {"id", id}, {"group", group}, {"rotary", group}};
    module["registers"] = json::parse(registers);
    return module;
}

size_t CountForwarded(const std::vector<fieldsim::RequestRecord>& log)
{
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.function == 0x42; }));
}

}  // namespace

TEST_F(LiveLoopTest, ReadsExactlyTheBlocksOfTheModelTypeAndMask)
{
    UseFakeClock();
    struct Case {
        int type;
        const char* objectCode;
        uint32_t mask;
        std::vector<Block> blocks;  // in table order, each once (read-once pass)
    } cases[] = {
        {35, "0x3501", 0x0, {}},  // a page left behind: the scale factors are not needed either
        {35, "0x3501", 0x2, {{4, 0x5000, 4}, {4, 0x500E, 6}, {4, 0x502A, 8}, {4, 0x5040, 15}, {3, 0x5007, 6}}},
        {35, "0x3501", 0x4, {{4, 0x5034, 10}, {4, 0x5055, 24}, {3, 0x5007, 6}}},
        {35, "0x3501", 0x100, {{3, 0x5007, 6}, {3, 0x500D, 6}, {3, 0x5000, 1}}},
        {44, "0x4401", 0x100, {{3, 0x5007, 6}, {3, 0x5001, 1}, {3, 0x500D, 6}, {3, 0x5000, 1}}},
        {22, "0x2201", 0x0, {}},
        {22, "0x2201", 0x1, {{2, 0x1000, 3}}},
        {22, "0x2201", 0x100, {{3, 0x1000, 9}}},
        {23, "0x2301", 0x0, {{2, 0x4000, 3}}},  // the breaker states have a slow period
        {33, "0x3301", 0x1, {{2, 0x4100, 4}, {3, 0x4100, 5}, {1, 0x4900, 1}}},
        {34, "0x3401", 0x1, {{3, 0x7400, 12}}},
        {55, "0x1035", 0xFFFF, {}},  // its communication-error bit is never read
        {1011, "0x6011", 0x0, {{2, 0x4000, 3}}},
        {1011, "0x6011", 0x1, {{2, 0x4000, 3}, {3, 0x5008, 1}, {3, 0x5007, 6}, {2, 0x5000, 11}}},
    };
    for (const Case& c : cases) {
        RunInTime([&] {
            Start(Field({Module(c.type, c.objectCode, "0x100", 5)}));
            project = std::make_unique<TModuleSets>();
            AddSetOf(5, {std::stoi(c.objectCode, nullptr, 16)});
            project->SetPollFocus(nullptr, c.mask);
            RunFirstCycle(true, true);
            project->StopVariablesLoop();
        });
        EXPECT_EQ(BlockReads(sim->Log(), 5), c.blocks) << "type " << c.type << ", mask 0x" << std::hex << c.mask;
        EXPECT_EQ(project->Sets[0]->Modules[0]->CommStatus.load(), c.blocks.empty() ? 0 : 1) << c.type;
    }
}

TEST_F(LiveLoopTest, PollsAtThePeriodWhatTheMaskSelects)
{
    UseFakeClock();
    Start(Field({Module(22, "0x2201", "0x101", 5), Module(23, "0x2301", "0x102", 5)}));
    AddSetOf(5, {0x2201, 0x2301});
    project->SetPollFocus(nullptr, 0x1);
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}));
    const Block inputs{2, 0x1000, 3}, states{2, 0x4000, 3}, configuration{3, 0x1000, 9};
    auto reads = [this](const Block& b) {
        const auto blocks = BlockReads(sim->Log(), 5);
        return std::count(blocks.begin(), blocks.end(), b);
    };
    ASSERT_TRUE(WaitUntil([&] { return reads(inputs) >= 4 && reads(states) >= 4; }));
    // A new mask counts from the next due check.
    project->SetPollFocus(nullptr, 0x100);
    ASSERT_TRUE(WaitUntil([&] { return reads(configuration) >= 2; }));
    project->StopVariablesLoop();

    std::map<Block, std::vector<int64_t>> times;
    for (const auto& r : sim->Log())
        if (r.slave == 5 && r.request.size() >= 6)
            times[{r.function, r.request[2] << 8 | r.request[3], r.request[4] << 8 | r.request[5]}].push_back(r.timeMs);
    for (const auto& [block, at] : times)
        for (size_t i = 1; i < at.size(); ++i) {
            EXPECT_GE(at[i] - at[i - 1], 1000) << std::get<1>(block);
            EXPECT_LT(at[i] - at[i - 1], 1100) << std::get<1>(block);
        }
    // Under the configuration mask the inputs stop; the breaker states go on at their slow period.
    const int64_t switched = times[configuration].front();
    EXPECT_LT(times[inputs].back(), switched);
    EXPECT_GT(times[states].back(), switched);
    EXPECT_TRUE(fieldsim::CheckGaps(sim->Log(), 0).empty());
}

// A live loop hears from every module each period, whatever its mask: a module with nothing to
// poll is asked for one block a period (its scale factors when it has them, else its first block),
// so its status shows it answering and, once silent, failing; a module whose mask reads something
// gets no extra read. A read-once loop adds none.
TEST_F(LiveLoopTest, EveryModuleIsHeardEachPeriodWhateverItsMask)
{
    UseFakeClock();
    Start(
        Field({Module(22, "0x2201", "0x101", 5), Module(35, "0x3501", "0x102", 6), Module(22, "0x2201", "0x103", 7)}));
    AddSetOf(5, {0x2201});
    AddSetOf(6, {0x3501});
    TModuleSet* focus = AddSetOf(7, {0x2201});
    project->SetPollFocus(focus, 0x1);
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}));
    TModule& inputs = *project->Sets[0]->Modules[0];
    TModule& measure = *project->Sets[1]->Modules[0];
    auto reads = [this](uint8_t slave) { return BlockReads(sim->Log(), slave); };
    ASSERT_TRUE(WaitUntil([&] { return reads(5).size() >= 3 && reads(6).size() >= 3 && reads(7).size() >= 3; }));
    EXPECT_EQ(inputs.CommStatus.load(), 1);
    EXPECT_EQ(measure.CommStatus.load(), 1);
    for (const Block& b : reads(5))
        EXPECT_EQ(b, (Block{2, 0x1000, 3})) << "the first block only";
    for (const Block& b : reads(6))
        EXPECT_EQ(b, (Block{3, 0x5007, 6})) << "the scale factors only";
    for (const Block& b : reads(7))
        EXPECT_EQ(b, (Block{2, 0x1000, 3})) << "what its mask reads, nothing more";
    // One a period, as the mask's own reads.
    std::vector<int64_t> at;
    for (const auto& r : sim->Log())
        if (r.slave == 5)
            at.push_back(r.timeMs);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], 1000);
    // The module goes silent while nothing polls it: its status shows it at the next period.
    Fault(R"({"kind": "silence", "slave": 5, "times": 0})");
    EXPECT_TRUE(WaitUntil([&] { return inputs.CommStatus.load() == 2; }));
    EXPECT_EQ(measure.CommStatus.load(), 1);
    project->StopVariablesLoop();

    // Read once: what it was asked to, once, and nothing for the module without a mask.
    sim->ClearFaults();
    sim->ClearLog();
    inputs.Heard = measure.Heard = false;  // never heard: a live loop would ask them at once
    project->SetPollFocus(focus, 0x100);
    RunFirstCycle(true, true);
    project->StopVariablesLoop();
    EXPECT_FALSE(reads(7).empty());
    EXPECT_TRUE(reads(5).empty());
    EXPECT_TRUE(reads(6).empty());
}

// A set gone silent, or a module of another type in the set on screen (its blocks are refused), costs
// a try each silent period: the breaker contacts of the other sets are still read about each second.
// The silent set, once it answers again, is read at its period.
TEST_F(LiveLoopTest, ASilentOrRefusingModuleHoldsUpNoOtherSet)
{
    UseFakeLine();
    const Block contacts{2, 0x4000, 3};
    auto times = [this](uint8_t slave, const Block& block) {
        std::vector<int64_t> at;
        for (const auto& r : sim->Log())
            if (r.slave == slave && r.request.size() >= 6 &&
                Block{r.function, r.request[2] << 8 | r.request[3], r.request[4] << 8 | r.request[5]} == block)
                at.push_back(r.timeMs);
        return at;
    };
    struct Case {
        const char* what;
        std::vector<int32_t> objectCodes;  // of the set at 7, the set on screen
        std::vector<Block> costly;         // its blocks that fail or are refused
        bool silent;
    } cases[] = {
        {"a set gone silent", {0x2301}, {contacts}, true},
        {"a module of another type", {0x2201, 0x3501}, {{3, 0x5007, 6}, {2, 0x5000, 11}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(Field({Module(23, "0x2301", "0x101", 5),
                     Module(c.silent ? 23 : 22, c.silent ? "0x2301" : "0x2201", "0x102", 7)}));
        project = std::make_unique<TModuleSets>();
        AddSetOf(5, {0x2301});
        TModuleSet* focus = AddSetOf(7, {});
        for (int32_t code : c.objectCodes) {
            auto module = std::make_unique<TModule>();
            module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
            focus->AddModule(std::move(module));
        }
        if (c.silent)
            Fault(R"({"kind": "silence", "slave": 7, "times": 0})");
        project->SetPollFocus(focus, 0x1);
        ASSERT_TRUE(project->VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}));
        // Past the first tries.
        ASSERT_TRUE(WaitUntil([&] { return times(5, contacts).size() >= 2; }));

        sim->ClearLog();
        const int64_t from = fakeClock.MonotonicMs();
        ASSERT_TRUE(WaitUntil([&] { return fakeClock.MonotonicMs() - from >= 6000; }));
        const std::vector<int64_t> read = times(5, contacts);
        ASSERT_GE(read.size(), 2u);
        // About 1.1 s here against 2.9 s before; the bound leaves room for a loaded machine, and the
        // count of costly tries below tells the two apart where the period alone would not.
        EXPECT_LE((read.back() - read.front()) / static_cast<int64_t>(read.size() - 1), 1500)
            << read.size() << " reads of the contacts in 6 s";
        for (const Block& costly : c.costly)
            EXPECT_LE(times(7, costly).size(), 2u) << "one try a silent period";
        if (c.silent) {
            EXPECT_EQ(focus->Modules[0]->CommStatus.load(), 2);
            // Back: heard at its next try and then read each second.
            sim->ClearFaults();
            ASSERT_TRUE(WaitUntil([&] { return times(7, contacts).size() >= 4; }));
            const std::vector<int64_t> back = times(7, contacts);
            EXPECT_LE(back.back() - back[back.size() - 2], 1200);
            EXPECT_EQ(focus->Modules[0]->CommStatus.load(), 1);
        }
        project->StopVariablesLoop();
    }
}

TEST_F(LiveLoopTest, OptionalBlockTheModuleLacksIsReadButNotValid)
{
    UseFakeClock();
    json module = Module(35, "0x3501", "0x100", 6, R"({"holding": {"0x500D": [1]}})");
    module["absent"] = json::array({{{"table", "holding"}, {"start", "0x5007"}}});
    Start(Field({module}));
    AddSetOf(6, {0x3501});
    project->SetPollFocus(nullptr, 0x100);
    RunInTime([&] {
        sim->ClearLog();
        RunFirstCycle(true, true);
        project->StopVariablesLoop();
    });

    const TModule& m = *project->Sets[0]->Modules[0];
    for (const char* name : {"V factor", "I factor", "E factor"}) {
        EXPECT_FALSE(m.FindVariable(name)->Valid) << name;
        EXPECT_EQ(m.FindVariable(name)->ReadStatus, 1) << name;
    }
    EXPECT_TRUE(m.FindVariable("Measure Ev1")->Valid);
    EXPECT_EQ(m.FindVariable("Measure Ev1")->AsUInt(), 1u);
    EXPECT_EQ(m.CommStatus.load(), 1);
    const auto blocks = BlockReads(sim->Log(), 6);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), Block{3, 0x5007, 6}), 1) << "not tried again";
    EXPECT_TRUE(fieldsim::CheckGaps(sim->Log(), 0).empty());
}

// After the exception of a block the module lacks the field is owed a pause before the next request:
// a page that moves the focus during that pause gets none of the old focus's blocks read.
TEST_F(LiveLoopTest, AFocusMovedDuringThePauseAfterALackingBlockReadsNothingOfTheOldOne)
{
    json meter = Module(35, "0x3501", "0x100", 11);
    meter["absent"] =
        json::array({{{"table", "input"}, {"start", "0x5094"}}, {{"table", "input"}, {"start", "0x5096"}}});
    Start(Field({meter, Module(22, "0x2201", "0x101", 1)}));
    TModuleSet* meters = AddSetOf(11, {0x3501});
    TModuleSet* inputs = AddSetOf(1, {0x2201});
    project->SetPollFocus(meters, 0x10);  // the harmonics
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .Port = port}));
    int64_t refused = -1;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : sim->Log())
            if (r.slave == 11 && r.request.size() >= 4 && (r.request[2] << 8 | r.request[3]) == 0x5096 &&
                r.outcome.rfind("exception", 0) == 0)
                refused = r.timeMs;
        return refused >= 0;
    }));
    // The middle of the 600 ms pause: the loop has long chosen its next block by then.
    ASSERT_TRUE(WaitUntil([&] { return DefaultClock().MonotonicMs() >= refused + 300; }));
    project->SetPollFocus(inputs, 0x1);
    const size_t moved = sim->Log().size();
    // The new focus read twice: well past the pause.
    ASSERT_TRUE(WaitUntil([&] {
        const auto log = sim->Log();
        return std::count_if(log.begin() + static_cast<std::ptrdiff_t>(moved), log.end(),
                             [](const auto& r) { return r.slave == 1 && r.function == 2; }) >= 2;
    }));
    project->StopVariablesLoop();
    const auto log = sim->Log();
    for (size_t i = moved; i < log.size(); ++i)
        if (log[i].slave == 11 && log[i].function == 4)
            ADD_FAILURE() << "read after the focus moved: " << fieldsim::FormatRecord(log[i]);
}

TEST_F(LiveLoopTest, FailedBlockKeepsValuesAndMarksTheModule)
{
    UseFakeClock();
    Start(Field({Module(22, "0x2201", "0x101", 5)}));
    AddSetOf(5, {0x2201});
    TVariable* options = project->Sets[0]->Modules[0]->FindVariable("Options 1");
    options->SetUInt(7);
    Fault(R"({"kind": "exception", "slave": 5, "function": 3, "code": 2, "times": 0})");
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(true, true);
    project->StopVariablesLoop();
    EXPECT_EQ(options->ReadStatus, 2);
    EXPECT_EQ(options->ReadResult, 0x0302);
    EXPECT_TRUE(options->Valid);
    EXPECT_EQ(options->AsUInt(), 7u);
    EXPECT_EQ(project->Sets[0]->CommStatus(), 2);
    const auto blocks = BlockReads(sim->Log(), 5);
    EXPECT_GE(std::count(blocks.begin(), blocks.end(), Block{3, 0x1000, 9}), 3) << "three tries";
}

TEST_F(LiveLoopTest, WritesThroughThePendingSlotWhileTheLoopRuns)
{
    Start(Field({Module(22, "0x2201", "0x101", 5, R"({"holding": {"0x1000": [0, 241, 10]}})"),
                 Module(30, "0x3001", "0x102", 5)}));
    AddSetOf(5, {0x2201, 0x3001});
    TModule& inputs = *project->Sets[0]->Modules[0];
    TModule& command = *project->Sets[0]->Modules[1];
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(true, false);  // read once: the configuration is known and then left alone

    TVariable* options = inputs.FindVariable("Options 1");
    ASSERT_TRUE(options->Valid);
    ASSERT_EQ(options->AsUInt(), 0xF1u);
    struct Case {
        uint32_t value, mask;
        uint16_t field;
    } cases[] = {{4, 0x0C, 0x00F5}, {4, 0x04, 0x00F5}, {4, 0x08, 0x00F1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(options->WriteUInt(0xF1));
        EXPECT_TRUE(options->WriteUInt(c.value, c.mask)) << c.mask;
        EXPECT_EQ(Holding(5, 0x1001), c.field) << c.mask;
        EXPECT_EQ(options->AsUInt(), c.field) << c.mask;
        EXPECT_EQ(project->PendingWrite.load(), nullptr);
    }

    EXPECT_TRUE(inputs.FindVariable("Alarm time 1")->WriteFloat(2.5));
    EXPECT_EQ(Holding(5, 0x1002), 25);
    EXPECT_TRUE(command.FindVariable("Output 2")->WriteBool(true));
    EXPECT_EQ(Registers(5, 1, 0x1100, 2), (std::vector<uint16_t>{0, 1}));

    const size_t writes = liveloop::CountWrites(sim->Log());
    EXPECT_FALSE(inputs.FindVariable("Input 1")->WriteBool(true)) << "a discrete input";
    project->StopVariablesLoop();
    EXPECT_EQ(liveloop::CountWrites(sim->Log()), writes) << "nothing sent for it";
    EXPECT_FALSE(options->WriteUInt(1)) << "no loop any more";
}

TEST_F(LiveLoopTest, LedRequestsGoThroughTheInterfaceAddress)
{
    Start(Field({Module(22, "0x2201", "0x101", 5)}));
    TModuleSet* set = AddSetOf(5, {0x2201});
    project->InterfaceAddress = 3;
    TModule& module = *set->Modules[0];
    // Read once with mask 0: nothing else to read, and no module heard each period, so the status
    // comes from the LED sequence alone.
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .ReadOnce = true, .Port = port}));

    struct Step {
        TExtCommRequest request;
        const char* fault;
        int32_t status;
        bool led;
    } steps[] = {
        {reqLedOn, nullptr, 1, true},
        {reqLedToggle, nullptr, 1, false},
        {reqLedToggle, nullptr, 1, true},
        {reqLedOff, R"({"kind": "module_exception", "inner_function": "0x68", "inner_sub": "0x15", "times": 0})", 2,
         true},
    };
    for (const Step& s : steps) {
        if (s.fault)
            Fault(s.fault);
        module.CommStatus = 0;
        set->PushCommand(s.request, true);
        ASSERT_TRUE(WaitUntil([&] { return module.CommStatus.load() != 0; }));
        EXPECT_EQ(module.CommStatus.load(), s.status) << s.request;
        EXPECT_EQ(module.LedState.load(), s.led) << s.request;
        EXPECT_EQ(sim->Module(0).led, s.led) << s.request;
        EXPECT_EQ(sim->Module(0).sessions, 0u) << "service session left";
    }
    // A request the module queue does not know is dropped unserved.
    const size_t forwarded = CountForwarded(sim->Log());
    module.Requests.Push(reqWriteGroupName);
    ASSERT_TRUE(WaitUntil([&] { return module.Requests.Empty(); }));
    project->StopVariablesLoop();
    const auto records = sim->Log();
    EXPECT_EQ(CountForwarded(records), forwarded);
    for (const auto& r : records) {
        EXPECT_NE(r.slave, fieldsim::kServiceAddress) << fieldsim::FormatRecord(r);
        EXPECT_FALSE(r.sessionViolation) << fieldsim::FormatRecord(r);
    }
    EXPECT_GT(forwarded, 12u);
}

TEST_F(LiveLoopTest, GroupNameWriteThroughTheSetQueue)
{
    Start(Field({Module(22, "0x2201", "0x101", 5)},
                {{"type", 48}, {"object_code", "0x4801"}, {"address", 3}, {"holds_group_names", true}}));
    TModuleSet* set = AddSetOf(5, {0x2201});
    set->Name = "Küche";
    project->InterfaceAddress = 3;
    project->SetInterfaceModel(0x4801);
    ASSERT_TRUE(project->FindGroupNameHolder());
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .Port = port}));
    EXPECT_TRUE(set->WriteNameNow());
    EXPECT_EQ(sim->GroupName(5), "Küche");

    // Another value in a set queue is dropped: nothing sent, the last result left as it was.
    const size_t before = sim->Log().size();
    set->Requests.Push(reqLedOn);
    ASSERT_TRUE(WaitUntil([&] { return set->Requests.Empty(); }));
    EXPECT_EQ(set->LastRequestResult.load(), 1);

    Fault(R"({"kind": "exception", "slave": 248, "function": "0x67", "times": 0})");
    set->Name = "Keller";
    EXPECT_FALSE(set->WriteNameNow()) << "the holder refuses";
    EXPECT_EQ(set->LastRequestResult.load(), 2);
    project->StopVariablesLoop();
    EXPECT_EQ(sim->GroupName(5), "Küche");
    // A write for the dropped request would show as configuration requests the holder answered.
    const auto records = sim->Log();
    for (size_t i = before; i < records.size(); ++i)
        EXPECT_FALSE(records[i].function == 0x67 && records[i].outcome == "answer")
            << fieldsim::FormatRecord(records[i]);
}

TEST_F(LiveLoopTest, ImportEndsWithOneReadOfEveryConfiguration)
{
    UseFakeClock();
    Start(Field(
        {Module(22, "0x2201", "0x101", 5, R"({"holding": {"0x1000": [1, 2, 30, 4, 5, 60, 7, 8, 90]}})"),
         Module(35, "0x3501", "0x102", 6, R"({"holding": {"0x5000": [4352], "0x500D": [3, 0, 230, 1, 25, 2]}})")}));
    TFieldStructure structure;
    ASSERT_EQ(project->ReadFieldStructure(structure, port), 0u);
    project->ImportFieldStructure(structure, false);
    ASSERT_EQ(project->Sets.size(), 2u);
    for (const auto& set : project->Sets)
        for (const auto& module : set->Modules) {
            module->FastPollMask = 0x2;
            for (const auto& v : module->Variables)
                v->ReadSinceLoopStart = true;  // cleared by the pass
        }
    bool complete = false;
    int passes = 0;
    RunInTime([&] {
        sim->ClearLog();
        complete = project->ReadValuesOnce(port);
        ++passes;
    });
    ASSERT_TRUE(complete);
    EXPECT_FALSE(project->LoopRunning());
    TModule* inputs = project->FindSetByAddress(5)->Modules[0].get();
    TModule* measure = project->FindSetByAddress(6)->Modules[0].get();
    EXPECT_EQ(inputs->FastPollMask.load(), 0x100u);
    EXPECT_EQ(inputs->FindVariable("Options 1")->AsUInt(), 2u);
    EXPECT_DOUBLE_EQ(inputs->FindVariable("Alarm time 3")->AsFloat(), 9.0);
    EXPECT_EQ(measure->FindVariable("Options")->AsUInt(), 4352u);
    EXPECT_EQ(measure->FindVariable("Measure Ev1")->AsUInt(), 3u);
    EXPECT_DOUBLE_EQ(measure->FindVariable("Threshold Ev1")->AsFloat(), 230.0);
    EXPECT_FALSE(measure->FindVariable("I1")->Valid) << "no measure in a configuration pass";
    EXPECT_EQ(BlockReads(sim->Log(), 5), (std::vector<Block>{{3, 0x1000, 9}}));
    EXPECT_EQ(BlockReads(sim->Log(), 6), (std::vector<Block>{{3, 0x5007, 6}, {3, 0x500D, 6}, {3, 0x5000, 1}}));
    const auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN VARIABLES LOOP (COM port: " + port + ")"), passes);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "END VARIABLES LOOP"), passes);
}

// A module that never answers: the pass still ends, and fails naming that module alone.
TEST_F(LiveLoopTest, ReadOncePassFailsNamingTheModulesItCouldNotRead)
{
    Start(Field({Module(22, "0x2201", "0x101", 5)}));
    AddSetOf(5, {0x2201});
    AddSetOf(9, {0x2201});  // nothing in the field answers at 9
    bool complete = true;
    std::vector<TModule*> failed;
    RunInTime([&] { complete = project->ReadValuesOnce(port, &failed); });
    EXPECT_FALSE(complete);
    EXPECT_EQ(failed, std::vector<TModule*>{project->FindSetByAddress(9)->Modules[0].get()});
    EXPECT_EQ(project->FindSetByAddress(5)->Modules[0]->FindVariable("Options 1")->Snapshot().ReadStatus, 1);
    EXPECT_FALSE(project->LoopRunning());
}

// A large field whose pass takes far longer than the stall bound, every block answered: the pass
// waits for it whole. Each request costs a second on the fake clock, so sixteen modules take 16 s.
TEST_F(LiveLoopTest, ReadOncePassOfALargeFieldTakesAsLongAsItsBlocksDo)
{
    UseFakeClock();
    std::vector<json> modules;
    for (int group = 1; group <= 16; ++group) {
        const std::string id = "0x" + std::to_string(100 + group);
        modules.push_back(Module(22, "0x2201", id.c_str(), group));
    }
    Start(Field(modules));
    for (uint8_t group = 1; group <= 16; ++group)
        AddSetOf(group, {0x2201});
    sim->SetLogSink([this](const std::string&) { fakeClock.Advance(1000); });
    bool complete = false;
    std::vector<TModule*> failed;
    const int64_t start = fakeClock.MonotonicMs();
    RunInTime([&] {
        sim->ClearLog();
        complete = project->ReadValuesOnce(port, &failed);
    });
    sim->SetLogSink(nullptr);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(failed.empty()) << failed.size() << " modules not read";
    EXPECT_GE(fakeClock.MonotonicMs() - start, 16000) << "the pass is longer than the stall bound";
    for (uint8_t group = 1; group <= 16; ++group)
        EXPECT_EQ(BlockReads(sim->Log(), group).size(), 1u) << int(group);
}

// A field gone silent: the pass gives up at its bound (on the fake clock) instead of waiting out
// every block's tries in turn, stops the loop and names every module it did not read, also those of
// the sets it never reached.
TEST_F(LiveLoopTest, ReadOncePassGivesUpAtItsBound)
{
    UseFakeClock();
    Start(Field({Module(22, "0x2201", "0x101", 5)}));
    AddSetOf(9, {0x2201, 0x2201});  // nothing answers at 9: each block waits out its tries
    AddSetOf(5, {0x2201});
    bool complete = true;
    std::vector<TModule*> failed;
    std::thread pass([&] { complete = project->ReadValuesOnce(port, &failed); });
    // Once the pass is at the silent set, its time runs out.
    const bool asked = WaitUntil([this] { return !BlockReads(sim->Log(), 9).empty(); });
    fakeClock.Advance(kReadOnceStallMs);
    pass.join();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(complete);
    EXPECT_FALSE(project->LoopRunning());
    std::vector<TModule*> expected;
    for (uint8_t address : {9, 5})
        for (const auto& module : project->FindSetByAddress(address)->Modules)
            expected.push_back(module.get());
    EXPECT_EQ(failed, expected);
    EXPECT_TRUE(BlockReads(sim->Log(), 5).empty()) << "the pass went on after its bound";
    EXPECT_LE(BlockReads(sim->Log(), 9).size(), 3u) << "one block's tries at most";
}

// A read-once loop that has read everything sends nothing; a recheck has it read each module's
// first block once more, so a module gone silent shows its error without a request of the user's.
TEST_F(LiveLoopTest, RecheckReadsEachModuleOnceMoreAndShowsASilentOne)
{
    Start(Field({Module(22, "0x2201", "0x101", 5), Module(35, "0x3501", "0x102", 6)}));
    AddSetOf(5, {0x2201});
    AddSetOf(6, {0x3501});
    project->SetPollFocus(nullptr, kPollConfiguration);
    RunFirstCycle(true, true);
    TModule* inputs = project->FindSetByAddress(5)->Modules[0].get();
    TModule* measure = project->FindSetByAddress(6)->Modules[0].get();
    ASSERT_EQ(inputs->CommStatus.load(), 1);
    const auto first5 = BlockReads(sim->Log(), 5), first6 = BlockReads(sim->Log(), 6);
    ASSERT_FALSE(first5.empty());
    ASSERT_FALSE(first6.empty());
    project->RecheckModules();
    ASSERT_TRUE(WaitUntil([&] {
        return BlockReads(sim->Log(), 5).size() == first5.size() + 1 &&
               BlockReads(sim->Log(), 6).size() == first6.size() + 1;
    }));
    EXPECT_EQ(BlockReads(sim->Log(), 5).back(), first5.front()) << "the module's first block";
    EXPECT_EQ(BlockReads(sim->Log(), 6).back(), first6.front());
    // With the field silent the next recheck shows the error.
    Fault(R"({"kind": "silence", "times": 0})");
    project->RecheckModules();
    EXPECT_TRUE(WaitUntil([&] { return inputs->CommStatus.load() == 2 && measure->CommStatus.load() == 2; }));
    project->StopVariablesLoop();
}

// A recheck while a set is out of the pages' focus leaves its modules unread, whatever their first
// block answers (here the meter's optional scale factors, which it lacks): once the set comes into
// the focus, every module of it is read.
TEST_F(LiveLoopTest, ARecheckOutsideTheFocusLeavesTheSetToBeReadWhenItComesIntoIt)
{
    UseFakeClock();
    json meter = Module(44, "0x4401", "0x102", 17, R"({"holding": {"0x5001": [200]}})");
    meter["absent"] = json::array({{{"table", "holding"}, {"start", "0x5007"}}});
    Start(Field({Module(22, "0x2201", "0x101", 1), meter,
                 Module(30, "0x3001", "0x103", 17, R"({"holding": {"0x1100": [7]}})")}));
    TModuleSet* inputs = AddSetOf(1, {0x2201});
    TModuleSet* board = AddSetOf(17, {0x4401, 0x3001});
    // The modules page on the inputs' set: the board is out of the focus.
    project->SetPollFocus(inputs, kPollConfiguration);
    RunFirstCycle(true, true);
    ASSERT_TRUE(BlockReads(sim->Log(), 17).empty());
    // The module-sets page asks every module again meanwhile.
    const size_t before = BlockReads(sim->Log(), 1).size();
    project->RecheckModules();
    ASSERT_TRUE(WaitUntil([&] { return BlockReads(sim->Log(), 1).size() == before + 1; }));
    // Then the board opened.
    project->SetPollFocus(board, kPollConfiguration);
    const TModule* command = board->FindByType(30);
    const TModule* measure = board->FindByType(44);
    const bool read = WaitUntil(
        [&] {
            return command->FindVariable("Map position 1")->Snapshot().ReadStatus != 0 &&
                   measure->FindVariable("Options")->Snapshot().ReadStatus != 0 &&
                   measure->FindVariable("3P factor")->Snapshot().ReadStatus != 0;
        },
        20);
    project->StopVariablesLoop();
    ASSERT_TRUE(read) << "the board's modules were never read";
    EXPECT_EQ(command->FindVariable("Map position 1")->AsUInt(), 7u);
    EXPECT_EQ(measure->FindVariable("CT Ratio")->AsUInt(), 200u);
    EXPECT_FALSE(measure->FindVariable("3P factor")->Valid) << "the block it lacks";
    EXPECT_EQ(measure->FindVariable("3P factor")->ReadStatus, 1);
    EXPECT_EQ(command->CommStatus.load(), 1);
    EXPECT_EQ(measure->CommStatus.load(), 1);
}

// A port that is not there: the loop does not walk the modules at all, shows the port lost and
// keeps trying to open it; the log gets its first failure, then the tries as one line a minute.
TEST_F(LiveLoopTest, PortThatCannotOpenShowsThePortLost)
{
    UseFakeClock();
    AddSetOf(5, {0x2201});
    project->SetPollFocus(nullptr, 0x100);
    port = (log.Dir() / "no-such-port").string();
    const int64_t started = fakeClock.MonotonicMs();
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .Port = port}));
    ASSERT_TRUE(liveloop::WaitUntil([this] { return project->PortLost.load(); }));
    // The thread waits for the clock between tries: the test moves it one interval at a time and
    // sees each try made.
    while (fakeClock.MonotonicMs() - started <= 2 * kOpenFailureSummaryMs + 3 * kReopenIntervalMs) {
        const uint32_t tried = project->CommThread->OpenTries();
        fakeClock.Advance(kReopenIntervalMs);
        ASSERT_TRUE(liveloop::WaitUntil([&] { return project->CommThread->OpenTries() > tried; }));
    }
    const TModule& module = *project->Sets[0]->Modules[0];
    EXPECT_EQ(module.ShownCommStatus(), 2) << "shown with the lost port while the loop runs";
    project->StopVariablesLoop();
    const int64_t ran = fakeClock.MonotonicMs() - started;
    EXPECT_EQ(module.FindVariable("Options 1")->ReadStatus, 0) << "never asked";
    EXPECT_EQ(module.CommStatus.load(), 0) << "never asked";
    EXPECT_EQ(module.ShownCommStatus(), 0) << "with no loop, no loss is shown";
    EXPECT_TRUE(project->FirstCycle.load());
    size_t errors = 0, summaries = 0;
    unsigned long tries = 0;
    for (const std::string& line : log.Lines()) {
        if (line.find("- Open COM port") == std::string::npos)
            continue;
        errors += line.find(": ERROR 0x0100") != std::string::npos;
        unsigned long n = 0;
        if (std::sscanf(line.c_str() + line.rfind(": ") + 2, "%lu more tries failed", &n) == 1) {
            ++summaries;
            tries += n;
        }
    }
    EXPECT_EQ(errors, 1u) << "the first failure only";
    EXPECT_GE(summaries, 2u) << "one line a minute";
    EXPECT_LE(summaries, static_cast<size_t>(ran / kOpenFailureSummaryMs) + 1);
    EXPECT_GE(tries, static_cast<unsigned long>(2 * kOpenFailureSummaryMs / kReopenIntervalMs) - 2) << "tried again";
    EXPECT_LE(tries, static_cast<unsigned long>(ran / kReopenIntervalMs) + 1)
        << "no more often than the reopen interval";
}

// A page reads what the loop writes, on its own timer, from another thread: the values, validity
// and statuses of every variable and the module's communication status; meanwhile it changes an
// option under a mask and saves the project, while the loop runs many cycles. Run under ThreadSanitizer.
TEST_F(LiveLoopTest, APageReadsWritesAndSavesWhileTheLoopRuns)
{
    Start(Field({Module(22, "0x2201", "0x1000000000000301", 5, R"({"holding": {"0x1000": [1, 2, 3]}})"),
                 Module(22, "0x2201", "0x1000000000000302", 5)}));
    AddSetOf(5, {0x2201, 0x2201});
    project->SetPollFocus(nullptr, 0x101);
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .Port = port}));
    const std::string saved = (log.Dir() / "live.xml").string();
    TVariable* options = project->Sets[0]->Modules[0]->FindVariable("Options 1");

    std::atomic<bool> stop{false};
    size_t snapshots = 0, valid = 0;
    std::atomic<size_t> writes{0}, saves{0};
    std::thread page([&] {
        uint32_t bit = 0;
        while (!stop.load()) {
            for (const auto& module : project->Sets[0]->Modules) {
                for (const auto& variable : module->Variables) {
                    const TVariableSnapshot s = variable->Snapshot();
                    valid += s.Valid && s.ReadStatus == 1;
                    ++snapshots;
                }
                snapshots += module->CommStatus.load() >= 0;
            }
            snapshots += project->PortLost.load() ? 0 : 1;
            if (options->Snapshot().Valid) {
                writes += options->WriteUInt(bit << 4, 0x10);
                bit ^= 1;
                SaveProjectFile(*project, saved);
                ++saves;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool read = WaitUntil([this] { return !project->FirstCycle.load(); });
    // Many cycles: the loop reads the same blocks again while the page writes and saves.
    const size_t before = sim->Log().size();
    const bool cycled = WaitUntil([&] { return sim->Log().size() > before + 40 && saves >= 5; });
    stop = true;
    page.join();
    project->StopVariablesLoop();
    ASSERT_TRUE(read);
    EXPECT_TRUE(cycled);
    EXPECT_GT(valid, 0u) << "the page saw values the loop read";
    EXPECT_GT(writes.load(), 0u);
    EXPECT_EQ(Holding(5, 0x1001) & 0xFFEF, 2) << "the other bits kept";
    EXPECT_TRUE(std::filesystem::exists(saved));
}

// The bus pauses, seen by the field: 10 ms after each block read before the next request, 1 ms
// after each write of the persistent values; counted on the shared fake clock from the answer's end.
TEST_F(LiveLoopTest, PausesAfterBlockReadsAndPersistentWritesAreKept)
{
    UseFakeClock();
    Start(Field({Module(35, "0x3501", "0x1000000000000401", 5)}));
    AddSetOf(5, {0x3501});
    project->SetPollFocus(nullptr, 0x2);
    RunFirstCycle(true, true);
    project->StopVariablesLoop();
    auto log = sim->Log();
    size_t reads = 0;
    for (size_t i = 1; i < log.size(); ++i)
        if (log[i - 1].function == 4 && log[i].function <= 4) {
            ++reads;
            EXPECT_GE(log[i].timeMs - log[i - 1].timeMs, 10) << fieldsim::FormatRecord(log[i]);
        }
    EXPECT_GE(reads, 3u);

    TCommThread writer([](TCommThread&, void*) { return true; }, nullptr);
    writer.Client().SetPort(port);
    ASSERT_TRUE(writer.Client().Open());
    sim->ClearLog();
    TModule& module = *project->Sets[0]->Modules[0];
    EXPECT_TRUE(module.WritePersistent(&writer));
    log = sim->Log();
    size_t writes = 0;
    for (size_t i = 1; i < log.size(); ++i)
        if (log[i - 1].function == 16 && log[i].function == 16) {
            ++writes;
            EXPECT_GE(log[i].timeMs - log[i - 1].timeMs, 1) << fieldsim::FormatRecord(log[i]);
        }
    EXPECT_GE(writes, 2u);
}
