// The live loop between its passes: it sleeps until a variable is due or a page wakes it, and walks
// the variables only then.
#include "LiveLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using liveloop::Block;
using liveloop::BlockReads;
using liveloop::WaitUntil;
using nlohmann::json;

namespace {

json InputsAndBreaker()
{
    return json{
        {"interface", {{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}},
        {"modules",
         json::array({{{"type", 22}, {"object_code", "0x2201"}, {"id", "0x101"}, {"group", 5}, {"rotary", 5}},
                      {{"type", 23}, {"object_code", "0x2301"}, {"id", "0x102"}, {"group", 5}, {"rotary", 5}}})}};
}

size_t Count(const std::vector<Block>& blocks, const Block& block)
{
    return static_cast<size_t>(std::count(blocks.begin(), blocks.end(), block));
}

}  // namespace

// On the fake clock, which the waiting loop moves along as real time passes: a read-once loop that
// has read everything makes no pass at all, and a polling loop makes about one pass per due block.
TEST_F(LiveLoopTest, BetweenDueVariablesTheLoopMakesNoPass)
{
    UseFakeClock();
    Start(InputsAndBreaker());
    AddSetOf(5, {0x2201, 0x2301});
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(true, true);
    int64_t from = fakeClock.MonotonicMs();
    ASSERT_TRUE(WaitUntil([&] { return fakeClock.MonotonicMs() - from >= 20; }));  // the first pass counted
    const uint64_t passes = project->CommThread->Passes();
    from = fakeClock.MonotonicMs();
    ASSERT_TRUE(WaitUntil([&] { return fakeClock.MonotonicMs() - from >= 500; }));
    EXPECT_EQ(project->CommThread->Passes(), passes) << "nothing due, nothing woke it";
    project->StopVariablesLoop();

    // Polling the inputs' states and the breaker's (slow period): two blocks due each second.
    const Block inputs{2, 0x1000, 3}, states{2, 0x4000, 3};
    sim->ClearLog();
    project->SetPollFocus(nullptr, 0x1);
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}));
    ASSERT_TRUE(WaitUntil([&] { return Count(BlockReads(sim->Log(), 5), inputs) >= 1; }));
    const uint64_t start = project->CommThread->Passes();
    ASSERT_TRUE(WaitUntil([&] {
        const auto blocks = BlockReads(sim->Log(), 5);
        return Count(blocks, inputs) >= 5 && Count(blocks, states) >= 5;
    }));
    const uint64_t made = project->CommThread->Passes() - start;
    project->StopVariablesLoop();
    // Walking every millisecond made about a thousand a second; a block read a little after its
    // neighbour may take a pass of its own, and the first cycle's reads a few.
    EXPECT_LE(made, 4u * 3u) << "passes over four periods";
    EXPECT_GE(made, 4u);
}

// A read-once loop that has read everything waits for a page: each way of waking it is served at
// once, in a pass or two, not at a bound or a period.
TEST_F(LiveLoopTest, AWaitingLoopIsWokenByWhatItServes)
{
    Start(InputsAndBreaker());
    TModuleSet* set = AddSetOf(5, {0x2201, 0x2301});
    project->InterfaceAddress = 3;
    TModule& inputs = *set->Modules[0];
    project->SetPollFocus(nullptr, 0x100);
    RunFirstCycle(true, true);
    struct Case {
        const char* what;
        std::function<void()> wake;
        std::function<bool()> served;
    } cases[] = {
        {"a new poll focus", [&] { project->SetPollFocus(nullptr, 0x101); },
         [&] {
             return Count(BlockReads(sim->Log(), 5), Block{2, 0x1000, 3}) == 1;
         }},
        {"a recheck", [&] { project->RecheckModules(); }, [&] { return BlockReads(sim->Log(), 5).size() >= 2; }},
        {"a diagnostic-LED request",
         [&] {
             inputs.CommStatus = 0;
             inputs.Requests.Push(reqLedOn);
         },
         [&] { return inputs.CommStatus.load() == 1 && inputs.LedState.load(); }},
    };
    for (const Case& c : cases) {
        sim->ClearLog();
        const uint64_t passes = project->CommThread->Passes();
        c.wake();
        EXPECT_TRUE(WaitUntil(c.served, 20)) << c.what;
        EXPECT_LE(project->CommThread->Passes() - passes, 3u) << c.what;
    }
    // A write through the slot: its writer would otherwise wait for its bound.
    TVariable* options = inputs.FindVariable("Options 1");
    ASSERT_TRUE(options->Valid);
    EXPECT_TRUE(options->WriteUInt(0xF5));
    EXPECT_EQ(Holding(5, 0x1001), 0xF5);

    // The stop: the thread waiting with nothing due ends.
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        project->StopVariablesLoop();
        stopped = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }, 20));
    if (!stopped)
        WakeCommThreads();  // let the test end
    stopper.join();
}

// Sets outside the pages' focus are heard from once a period each, not once per module: the modules
// of a set answer at one address. A set that goes silent is then asked on its module's own period.
TEST_F(LiveLoopTest, PresenceChecksAskEachSetOnceAPeriodNotEachModule)
{
    UseFakeClock();
    const json field{
        {"interface", {{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}},
        {"modules",
         json::array({{{"type", 22}, {"object_code", "0x2201"}, {"id", "0x101"}, {"group", 5}, {"rotary", 5}},
                      {{"type", 30}, {"object_code", "0x3001"}, {"id", "0x102"}, {"group", 5}, {"rotary", 5}},
                      {{"type", 22}, {"object_code", "0x2201"}, {"id", "0x103"}, {"group", 6}, {"rotary", 6}}})}};
    Start(field);
    AddSetOf(5, {0x2201, 0x3001});
    AddSetOf(6, {0x2201});
    project->SetPollFocus(nullptr, 0);  // nothing on screen: only the presence checks read
    ASSERT_TRUE(project->VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}));
    ASSERT_TRUE(
        WaitUntil([&] { return BlockReads(sim->Log(), 5).size() >= 1 && BlockReads(sim->Log(), 6).size() >= 1; }));
    sim->ClearLog();
    const int64_t from = fakeClock.MonotonicMs();
    ASSERT_TRUE(WaitUntil([&] { return fakeClock.MonotonicMs() - from >= 6000; }));
    const size_t twoModules = BlockReads(sim->Log(), 5).size(), oneModule = BlockReads(sim->Log(), 6).size();
    project->StopVariablesLoop();
    EXPECT_GE(oneModule, 4u);
    EXPECT_LE(oneModule, 8u);
    EXPECT_LE(twoModules, oneModule + 1) << "a set of two modules asked as two";
    for (const auto& m : project->Sets[0]->Modules)
        EXPECT_EQ(m->CommStatus.load(), 1);
}
