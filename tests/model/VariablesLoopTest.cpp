// The live loop's parts without a field: the due check, the block reads and writes on a scripted
// line, the refusals of the masked writes, the slot's bounds, the loop's log lines.
#include "CommThread.h"
#include "FieldJob.h"
#include "FieldJobsSupport.h"
#include "FieldStructure.h"
#include "Module.h"
#include "ModuleSets.h"
#include "Rtu.h"
#include "VariablesLoop.h"
#include "peers/FakePort.h"
#include "peers/LogSandbox.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// This one address serves as the set's address, as the sender of the scripted answers and as the
// first byte of the expected requests, so they change together.
constexpr uint8_t kGroup = 5;

// A module of one model in a set of a project, and a communication thread (never started) whose
// client talks to a scripted line.
class VariablesLoopTest : public FieldCatalogueTest {
protected:
    void SetUp() override
    {
        FieldCatalogueTest::SetUp();
        SetDefaultClock(&clock);
        line = std::make_shared<peer::FakeLine>();
        // The thread body is a dummy that never runs. The tests call the client from their own
        // thread, so no second thread competes for the scripted line.
        thread =
            std::make_unique<TCommThread>([](TCommThread&, void*) { return true; }, nullptr, peer::FakeOpener(line));
        thread->Client().SetPort("fake");
        ASSERT_TRUE(thread->Client().Open());
        auto owned = std::make_unique<TModuleSet>();
        owned->Address = kGroup;
        // The project takes ownership, and the raw pointer kept here is valid as long as the
        // project keeps the set.
        set = project.AddSet(std::move(owned));
    }
    void TearDown() override
    {
        // The thread goes first, while the fake clock is still installed. The default must then be
        // reset, because the clock is a member and dies with the fixture.
        thread.reset();
        SetDefaultClock(nullptr);
    }

    // Builds the variables from the model before the module joins the set. The set owns the
    // result, so the returned pointer must not be deleted or used after the set drops the module.
    TModule* AddModule(int32_t objectCode)
    {
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.FindByObjectCode(objectCode), false);
        return set->AddModule(std::move(module));
    }
    // Queues one answer. The bytes start at the function code, since the address is passed to the
    // framing separately.
    void Answer(const fieldsim::Bytes& pdu) { line->Answers.push_back(fieldsim::MakeFrame(kGroup, pdu)); }
    // An empty entry stands for one request that gets no reply, so it uses up one try.
    void Silence() { line->Answers.emplace_back(); }
    // Block reads take a position in the module's variable list instead of a pointer. If nothing
    // matches, the result equals the size of the list, which is not a usable position.
    static size_t Index(const TModule& module, const char* name)
    {
        const TVariable* variable = module.FindVariable(name);
        const auto it = std::find_if(module.Variables.begin(), module.Variables.end(),
                                     [variable](const auto& v) { return v.get() == variable; });
        return static_cast<size_t>(it - module.Variables.begin());
    }

    // Members are destroyed in reverse order, so the log and the clock declared here outlive the
    // thread and the project below.
    peer::LogSandbox log;
    FakeClock clock{1'000'000};
    std::shared_ptr<peer::FakeLine> line;
    std::unique_ptr<TCommThread> thread;
    TModuleSets project;
    TModuleSet* set = nullptr;
};

}  // namespace

// IsDue answers with the number of variables to read from this one on, or 0 when nothing is due,
// so the expected value is the block length itself.
TEST(VariablesLoopDue, ByMaskPeriodAndReadFlag)
{
    // The clock stands just past a wrap of the 32-bit tick counter, so every case counts across it.
    FakeClock clock((int64_t{1} << 32) + 300);
    SetDefaultClock(&clock);
    struct Case {
        const char* what;
        uint32_t groups;
        // Periods count in seconds: with a period of 1, 1000 ms is due and 999 ms is not. The fast
        // one applies when the variable shares a group with the mask, the slow one otherwise, and
        // a slow period of 0 means no polling outside the mask. A block length of 0 is never due.
        int32_t slow, fast, block;
        uint32_t mask;
        // With readOnce a variable not yet read skips the wait but still needs a period that
        // applies: under mask 0x0 with slow period 0 it is not due.
        bool readOnce, readSinceStart;
        int64_t sinceLastReadMs;
        int32_t due;
    } cases[] = {
        {"group in the mask, period passed", 0x2, 0, 1, 4, 0x7, false, false, 1000, 4},
        {"group in the mask, period not yet passed", 0x2, 0, 1, 4, 0x7, false, false, 999, 0},
        {"group outside the mask, no slow period", 0x2, 0, 1, 4, 0x1, false, false, 5000, 0},
        {"group outside the mask, slow period", 0x1, 1, 1, 3, 0x0, false, false, 1000, 3},
        {"configuration and states under the states mask", 0x101, 0, 1, 5, 0x1, false, false, 1000, 5},
        {"scale factors under any group", 0xFFFF, 0, 1, 6, 0x20, false, false, 1000, 6},
        {"scale factors under the empty mask", 0xFFFF, 0, 1, 6, 0x0, false, false, 1000, 0},
        {"computed value", 0x0, 0, 0, 0, 0xFFFF, false, false, 9000, 0},
        {"member of a block", 0x100, 0, 1, 0, 0x100, false, false, 9000, 0},
        {"read once: not yet read is due at once", 0x100, 0, 1, 9, 0x100, true, false, 0, 9},
        {"read once: read already", 0x100, 0, 1, 9, 0x100, true, true, 9000, 0},
        {"read once: still needs a period", 0x100, 0, 1, 9, 0x0, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The variable keeps a pointer to this descriptor, so the descriptor is declared first and
        // outlives it.
        TVariableDescriptor d;
        d.Name = "X";
        d.ValueType = kValueUnsigned;
        d.ReadFunction = 3;
        d.DataFormat = kFormatU16;
        d.PollGroups = c.groups;
        d.SlowPeriod = c.slow;
        d.FastPeriod = c.fast;
        d.BlockLength = c.block;
        TVariable v(&d, nullptr);
        v.ReadSinceLoopStart = c.readSinceStart;
        // The cast keeps the low 32 bits. The clock's low part is 300, so a read 1000 ms ago is
        // stored as 4294966596, and the unsigned difference 300 - 4294966596 wraps back to 1000. A
        // signed or 64-bit comparison with the stored tick would break here.
        v.LastReadTick = static_cast<uint32_t>(clock.MonotonicMs() - c.sinceLastReadMs);
        EXPECT_EQ(v.IsDue(c.mask, c.readOnce), c.due) << c.what;
    }
    // The clock is a local, so the default must be reset before it goes out of scope. The loop
    // uses EXPECT, which lets a failed case still reach this line.
    SetDefaultClock(nullptr);
}

// A block read makes up to three tries. For an optional block, exceptions 1 and 2 mean the module
// lacks the registers: the read ends after one request, counts as success and marks the values
// invalid. Busy or silent devices are tried again, and so is a missing address in a block that
// must be there.
TEST_F(VariablesLoopTest, RegisterBlockRetriesOnlyWhatCanSucceed)
{
    TModule* module = AddModule(0x3501);
    const size_t scale = Index(*module, "V factor");  // the optional block of the scale factors
    const size_t config = Index(*module, "Measure Ev1");
    struct Case {
        const char* what;
        size_t first;
        std::vector<fieldsim::Bytes> answers;  // empty: silence
        size_t requests;
        // An exception gives 0x0300 plus its code, so 0x83 0x06 becomes 0x0306. The high byte is
        // not the function code: a refused coil write, 0x85 0x04, gives 0x0304.
        uint16_t result;
        // 1 stands for a finished read, including an optional block found missing, and 2 for a
        // failed one. Validity has to be checked separately to tell whether there is a value.
        int32_t readStatus;
        bool valid;
    } cases[] = {
        {"optional registers the module lacks", scale, {{0x83, 0x02}}, 1, kMbOk, 1, false},
        {"optional registers, illegal function", scale, {{0x83, 0x01}}, 1, kMbOk, 1, false},
        {"optional registers, device busy", scale, {{0x83, 0x06}, {0x83, 0x06}, {0x83, 0x06}}, 3, 0x0306, 2, true},
        {"registers that must be there", config, {{0x83, 0x02}, {0x83, 0x02}, {0x83, 0x02}}, 3, 0x0302, 2, true},
        {"silence, then an answer", config, {{}, {0x03, 12, 0, 1, 0, 0, 0, 230, 0, 5, 0, 25, 0, 2}}, 2, kMbOk, 1, true},
    };
    for (const Case& c : cases) {
        line->Written.clear();
        for (const auto& a : c.answers)
            a.empty() ? Silence() : Answer(a);
        // Every case starts from valid and unread, so that a cleared validity or a changed status
        // can come from this read alone.
        for (const auto& v : module->Variables) {
            v->Valid = true;  // a failed read keeps the validity, an optional miss clears it
            v->ReadStatus = 0;
        }
        // The length is held by the block's first variable and counts variables, not registers.
        const int32_t length = module->Variables[c.first]->Descriptor->BlockLength;
        EXPECT_EQ(module->ReadRegisterBlock(*thread, c.first, static_cast<size_t>(length)), c.result) << c.what;
        EXPECT_EQ(line->Written.size(), c.requests) << c.what;
        for (int32_t i = 0; i < length; ++i) {
            const TVariable& v = *module->Variables[c.first + static_cast<size_t>(i)];
            EXPECT_EQ(v.ReadStatus, c.readStatus) << c.what << " " << v.Name();
            // Fillers carry no value, so their validity is left out, while the read status is
            // expected on them too.
            if (v.ValueType() != kValueFiller) {
                EXPECT_EQ(v.Valid, c.valid) << c.what << " " << v.Name();
            }
        }
        // Drops answers a case did not use. Otherwise a read that stopped early would feed its
        // leftovers to the next case.
        line->Answers.clear();
    }
    // The last case decoded the block in register order, the 32-bit threshold over two registers.
    EXPECT_EQ(module->FindVariable("Measure Ev1")->AsUInt(), 1u);
    EXPECT_DOUBLE_EQ(module->FindVariable("Threshold Ev1")->AsFloat(), 230.0);
    EXPECT_EQ(module->FindVariable("Delay Ev1")->AsUInt(), 5u);
    EXPECT_DOUBLE_EQ(module->FindVariable("Hysteresis Ev1")->AsFloat(), 2.5);
    EXPECT_EQ(module->FindVariable("Options Ev1")->AsUInt(), 2u);
}

TEST_F(VariablesLoopTest, RegisterBlockRequestCoversTheWholeBlockWithItsFillers)
{
    TModule* module = AddModule(0x3501);
    // Seven variables cover eight registers, because one filler spans two of them. Counting
    // registers by variables would ask for one too few and lose the frequency.
    const size_t p = Index(*module, "P");
    Answer({0x04, 16, 0, 10, 0, 20, 0, 0, 0, 0, 0, 30, 0, 95, 0, 0, 0x13, 0x88});
    // The power values depend on this factor: with 10, raw 10 becomes 1.0 and raw 30 becomes 3.0.
    // The power factor, 95 to 0.95, and the frequency, 0x1388 = 5000 to 50.0, come out in
    // hundredths.
    module->FindVariable("3P factor")->SetInt(10);
    EXPECT_EQ(module->ReadRegisterBlock(*thread, p, 7), kMbOk);
    ASSERT_EQ(line->Written.size(), 1u);
    // Function 4 from 0x502A, 8 registers: P, Q, two skipped, S, PF, one skipped, f.
    const std::vector<uint8_t> request(line->Written[0].begin(), line->Written[0].end() - 2);
    EXPECT_EQ(request, (std::vector<uint8_t>{kGroup, 0x04, 0x50, 0x2A, 0x00, 0x08}));
    EXPECT_DOUBLE_EQ(module->FindVariable("P")->AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(module->FindVariable("S")->AsFloat(), 3.0);
    EXPECT_DOUBLE_EQ(module->FindVariable("PF")->AsFloat(), 0.95);
    EXPECT_DOUBLE_EQ(module->FindVariable("f")->AsFloat(), 50.0);
}

TEST_F(VariablesLoopTest, BitBlockGivesEachVariableItsBit)
{
    TModule* module = AddModule(0x2201);
    // One data byte carries the three bits, lowest first: 0b101 sets inputs 1 and 3 and clears
    // input 2. Input 2 must still be valid, since a 0 bit is a value that was read.
    Answer({0x02, 1, 0b101});
    EXPECT_EQ(module->ReadBitBlock(*thread, Index(*module, "Input 1"), 3), kMbOk);
    const std::vector<uint8_t> request(line->Written.at(0).begin(), line->Written.at(0).end() - 2);
    EXPECT_EQ(request, (std::vector<uint8_t>{kGroup, 0x02, 0x10, 0x00, 0x00, 0x03}));
    EXPECT_TRUE(module->FindVariable("Input 1")->AsBool());
    EXPECT_FALSE(module->FindVariable("Input 2")->AsBool());
    EXPECT_TRUE(module->FindVariable("Input 3")->AsBool());
    EXPECT_TRUE(module->FindVariable("Input 2")->Valid);
}

TEST_F(VariablesLoopTest, PortErrorIsNotRetried)
{
    TModule* module = AddModule(0x2201);
    // With the port closed no try can succeed, so both the read and the write must give up at the
    // first one.
    thread->Client().Close();
    EXPECT_EQ(module->ReadRegisterBlock(*thread, Index(*module, "Map position 1"), 9), kMbNotOpen);
    // This variable is inside the block and not at its head, which shows that a failure is
    // recorded on the members too.
    TVariable* options = module->FindVariable("Options 1");
    EXPECT_EQ(options->ReadStatus, 2);
    EXPECT_EQ(options->ReadResult, kMbNotOpen);
    // A known value that differs from the 7 written next, so a wrongly stored write would show.
    options->SetInt(3);
    EXPECT_FALSE(options->WriteUInt(7, 0xFFFFFFFFu, thread.get()));
    EXPECT_EQ(options->WriteResult, kMbNotOpen);
    EXPECT_EQ(options->AsUInt(), 3u) << "a failed write keeps the value";
    // One line for the failed read and one for the failed write are expected, whatever the number
    // of variables in the block.
    const auto lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("- Read"); }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("- Write"); }),
              1);
}

TEST_F(VariablesLoopTest, MaskedWriteMergesIntoTheLastValueRead)
{
    TModule* module = AddModule(0x2201);
    TVariable* options = module->FindVariable("Options 1");  // holding register 0x1001
    struct Case {
        uint32_t value, mask;
        // The result is the old value outside the mask joined with the new value inside it. From
        // 0xF1, value 4 under mask 0x0C gives 0xF1 | 0x04 = 0xF5. Under mask 0x08 the 4 lies
        // outside the mask, so 0xF1 goes out unchanged. The full mask replaces all the bits.
        uint16_t written;
    } cases[] = {{4, 0x0C, 0x00F5}, {4, 0x04, 0x00F5}, {4, 0x08, 0x00F1}, {0x1234, 0xFFFFFFFFu, 0x1234}};
    for (const Case& c : cases) {
        // A successful write stores what it sent, so the starting value has to be set again for
        // each case.
        options->SetUInt(0x00F1);
        line->Written.clear();
        Answer({0x10, 0x10, 0x01, 0x00, 0x01});
        EXPECT_TRUE(options->WriteUInt(c.value, c.mask, thread.get())) << c.mask;
        ASSERT_EQ(line->Written.size(), 1u);
        const std::vector<uint8_t> request(line->Written[0].begin(), line->Written[0].end() - 2);
        // After the address come function 0x10, register 0x1001, a count of one register, two data
        // bytes, and the value with its high byte first.
        EXPECT_EQ(request,
                  (std::vector<uint8_t>{kGroup, 0x10, 0x10, 0x01, 0x00, 0x01, 0x02,
                                        static_cast<uint8_t>(c.written >> 8), static_cast<uint8_t>(c.written)}))
            << c.mask;
        EXPECT_EQ(options->AsUInt(), c.written) << "the value written becomes the value";
        EXPECT_EQ(options->WriteStatus, 1);
    }
}

TEST_F(VariablesLoopTest, WritesByValueTypeAndFormat)
{
    TModule* inputs = AddModule(0x2201);
    TModule* command = AddModule(0x3001);
    // A real with scale 0.1 goes out as tenths; a boolean coil as ON; a refused answer is tried
    // three times and leaves the value.
    TVariable* alarm = inputs->FindVariable("Alarm time 1");
    Answer({0x10, 0x10, 0x02, 0x00, 0x01});
    EXPECT_TRUE(alarm->WriteFloat(12.5, thread.get()));
    // Seven bytes precede the value: address, function, two of register, two of count and the byte
    // count. 12.5 at scale 0.1 is 125, which fits in the low byte.
    EXPECT_EQ(line->Written.back()[7], 0x00);
    EXPECT_EQ(line->Written.back()[8], 125);

    TVariable* output = command->FindVariable("Output 1");
    // The device confirms a coil write by echoing it, and 0xFF00 is the protocol's code for ON.
    Answer({0x05, 0x11, 0x00, 0xFF, 0x00});
    EXPECT_TRUE(output->WriteBool(true, thread.get()));
    const std::vector<uint8_t> coil(line->Written.back().begin(), line->Written.back().end() - 2);
    EXPECT_EQ(coil, (std::vector<uint8_t>{kGroup, 0x05, 0x11, 0x00, 0xFF, 0x00}));
    EXPECT_TRUE(output->AsBool());

    line->Written.clear();
    // One refusal is queued per try. The write sends exactly three requests and then reports the
    // exception code in its result.
    for (int i = 0; i < 3; ++i)
        Answer({0x85, 0x04});
    EXPECT_FALSE(output->WriteBool(false, thread.get()));
    EXPECT_EQ(line->Written.size(), 3u);
    EXPECT_EQ(output->WriteStatus, 2);
    EXPECT_EQ(output->WriteResult, 0x0304);
    EXPECT_TRUE(output->AsBool()) << "a failed write keeps the value";

    // A value the register cannot carry is refused before anything is sent.
    line->Written.clear();
    // 0x10000 is one more than 16 bits can hold. The full mask rules out a refusal for unknown old
    // bits, so the result must be the bad value code.
    EXPECT_FALSE(inputs->FindVariable("Options 2")->WriteUInt(0x10000, 0xFFFFFFFFu, thread.get()));
    EXPECT_TRUE(line->Written.empty());
    EXPECT_EQ(inputs->FindVariable("Options 2")->WriteResult, kMbBadValue);
}

// Write takes no value and sends what the variable holds, choosing the function by type: registers
// go out with 0x10, whether integer or real, and the coil with 0x05. The coil was never set, so
// the scripted echo says OFF.
TEST_F(VariablesLoopTest, WriteDispatchesOnTheValueType)
{
    TModule* inputs = AddModule(0x2201);
    TModule* command = AddModule(0x3001);
    struct Case {
        TVariable* variable;
        fieldsim::Bytes answer;
        uint8_t function;
    } cases[] = {
        {inputs->FindVariable("Options 3"), {0x10, 0x10, 0x07, 0x00, 0x01}, 0x10},
        {inputs->FindVariable("Alarm time 3"), {0x10, 0x10, 0x08, 0x00, 0x01}, 0x10},
        {command->FindVariable("Output 2"), {0x05, 0x11, 0x01, 0x00, 0x00}, 0x05},
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_TRUE(c.variable->Write(thread.get())) << c.variable->Name();
        EXPECT_EQ(line->Written.back()[1], c.function) << c.variable->Name();
    }
    // No answer is queued for this one: a variable without a write function must be refused before
    // the line is used.
    EXPECT_FALSE(inputs->FindVariable("Input 1")->Write(thread.get())) << "read only";
}

TEST_F(VariablesLoopTest, RefusedWritesSendNothing)
{
    TModule* module = AddModule(0x2201);
    TVariable* input = module->FindVariable("Input 1");      // discrete input: no write function
    TVariable* options = module->FindVariable("Options 1");  // never read: bits unknown
    struct Case {
        const char* what;
        TVariable* variable;
        uint32_t mask;
        bool valid;
    } cases[] = {
        {"read-only variable", input, 0xFFFFFFFFu, true},
        {"partial mask, never read", options, 0x0C, false},
    };
    for (const Case& c : cases) {
        // The input is marked valid so that its refusal can come from the missing write function
        // alone.
        c.variable->Valid = c.valid;
        EXPECT_FALSE(c.variable->WriteUInt(1, c.mask, thread.get())) << c.what;
        // Without a thread the write goes through the project's slot. The same refusals must come
        // before that step, since a slot write without a loop would set the status to 2, not leave
        // it at 0.
        EXPECT_FALSE(c.variable->WriteUInt(1, c.mask)) << c.what;
        EXPECT_EQ(c.variable->WriteStatus, 0) << c.what << ": no write was attempted";
    }
    EXPECT_TRUE(line->Written.empty());
}

TEST_F(VariablesLoopTest, SlotWriteFailsAtOnceWithoutALoop)
{
    TModule* module = AddModule(0x2201);
    TVariable* options = module->FindVariable("Options 1");
    options->SetUInt(0xF1);
    options->WriteStatus = 1;  // an earlier success must not count
    EXPECT_FALSE(options->WriteUInt(4, 0x0C));
    EXPECT_EQ(options->WriteStatus, 2);
    EXPECT_EQ(options->WriteResult, kMbNotOpen);
    EXPECT_EQ(clock.Elapsed(), 0) << "no wait";
    // The slot must not keep a pointer to the variable after the refusal, or a loop started later
    // could pick up a write its caller was told had failed.
    EXPECT_EQ(project.PendingWrite.load(), nullptr);

    TModule loose;  // in no set: no project to write through
    loose.InitFromModel(ModuleModels.FindByObjectCode(0x2201), false);
    EXPECT_FALSE(loose.FindVariable("Options 1")->WriteUInt(1));
}

TEST_F(VariablesLoopTest, SlotWriteGivesUpWhenTheLoopNeverTakesIt)
{
    // The loop walks the project's sets; a set that claims the project without being in its list is
    // never walked, so nothing serves the slot.
    TModuleSets other;
    auto orphan = std::make_unique<TModuleSet>();
    orphan->Project = &other;
    orphan->Address = kGroup;
    auto module = std::make_unique<TModule>();
    module->InitFromModel(ModuleModels.FindByObjectCode(0x3001), false);
    orphan->Modules.push_back(std::move(module));
    TModule* owner = orphan->Modules.back().get();
    // The module was pushed straight into the list, so its link to the set is made by hand. The
    // writer finds the project, and with it the slot, through this link.
    owner->Set = orphan.get();

    // A line that opens but where nothing answers: the loop runs its (empty) cycles.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ASSERT_TRUE(other.VariablesLoop({.Start = true, .Port = ::ptsname(master)}));
    TVariable* output = owner->FindVariable("Output 1");
    // The writer's waits pass in real time too: the bound comes when the test moves the clock on.
    std::thread later([&] {
        // Waiting until the slot holds this output puts the jump in time inside the writer's wait,
        // not ahead of it.
        while (other.PendingWrite.load() != output)
            std::this_thread::yield();
        clock.Advance(kSlotWriteTimeoutMs);
    });
    // This call blocks the test's thread until the helper moves the clock, so the helper has to be
    // running already.
    EXPECT_FALSE(output->WriteBool(true));
    later.join();
    // The loop was alive but did not take the write, hence a timeout and not the code for a port
    // that is not open.
    EXPECT_EQ(output->WriteResult, kMbLoopTimeout);
    EXPECT_GE(clock.Elapsed(), kSlotWriteTimeoutMs);
    EXPECT_EQ(other.PendingWrite.load(), nullptr) << "withdrawn";
    // The loop is stopped before the master is closed and before the local project is destroyed.
    EXPECT_TRUE(other.StopVariablesLoop());
    ::close(master);
}

TEST_F(VariablesLoopTest, EndedLoopFreezesNoWaiter)
{
    TModule* module = AddModule(0x3001);
    ASSERT_TRUE(project.VariablesLoop({.Start = true, .Port = (log.Dir() / "no-such-port").string()}));
    // The thread ends by itself (not through a stop): writers and name writes must not wait for it.
    project.CommThread->Terminate();
    project.CommThread->Wait();
    const int64_t before = clock.Elapsed();
    TVariable* output = module->FindVariable("Output 1");
    EXPECT_FALSE(output->WriteBool(true));
    // The code tells an ended loop from one that is merely slow, which would give kMbLoopTimeout
    // after the full wait.
    EXPECT_EQ(output->WriteResult, kMbNotOpen);
    EXPECT_FALSE(set->WriteNameNow());
    EXPECT_LT(clock.Elapsed() - before, 10);
    EXPECT_FALSE(project.VariablesLoop({.Start = true, .Port = ""})) << "its thread still holds the field";
    // Stopping is still needed, and still succeeds, after the thread has ended by itself: it
    // clears the pointer that blocked the new start.
    EXPECT_TRUE(project.StopVariablesLoop());
    EXPECT_EQ(project.CommThread, nullptr);
}

TEST_F(VariablesLoopTest, LoopLogsItsStartAndStopOnly)
{
    const size_t before = log.Lines().size();
    EXPECT_FALSE(project.StopVariablesLoop()) << "no loop to stop";
    EXPECT_EQ(log.Lines().size(), before);

    const std::string portName = (log.Dir() / "no-such-port").string();
    ASSERT_TRUE(project.VariablesLoop({.Start = true, .ReadOnce = true, .ClearReadFlags = true, .Port = portName}));
    // The loop runs in its own thread and its port does not exist, so by now it may have ended.
    // The first-cycle flag is required only while it is alive.
    EXPECT_TRUE(project.FirstCycle.load() || !project.LoopAlive());
    // The refused second start must not log either: the count of BEGIN lines below stays at 1.
    EXPECT_FALSE(project.VariablesLoop({.Start = true, .Port = portName})) << "one loop at a time";
    EXPECT_TRUE(project.StopVariablesLoop());
    EXPECT_EQ(project.CommThread, nullptr);
    EXPECT_FALSE(project.StopVariablesLoop());

    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN VARIABLES LOOP (COM port: " + portName + ")"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "END VARIABLES LOOP"), 1);
    EXPECT_LT(std::find(lines.begin(), lines.end(), "BEGIN VARIABLES LOOP (COM port: " + portName + ")"),
              std::find(lines.begin(), lines.end(), "END VARIABLES LOOP"));
}

// The loop walks the sets, modules and variables without a lock: nothing may replace them under it.
TEST_F(VariablesLoopTest, NothingReplacesTheModulesWhileTheLoopRuns)
{
    TModule* module = AddModule(0x2201);
    const TVariable* first = module->Variables.front().get();
    ASSERT_TRUE(project.VariablesLoop({.Start = true, .Port = (log.Dir() / "no-such-port").string()}));

    // A refused call must leave the old variables in place, so the first one is compared by
    // address as well.
    EXPECT_FALSE(module->InitFromModel(ModuleModels.FindByObjectCode(0x3001), false));
    EXPECT_EQ(module->Variables.front().get(), first);
    pugi::xml_document document;
    document.append_child("devices");
    // Loading reports the refusal by an exception, while the other two calls return false.
    EXPECT_THROW(project.LoadXml(document), std::runtime_error);
    TFieldStructure structure;
    EXPECT_FALSE(project.ImportFieldStructure(structure, false));
    ASSERT_EQ(project.Sets.size(), 1u);
    EXPECT_EQ(project.Sets[0]->Modules[0].get(), module);

    ASSERT_TRUE(project.StopVariablesLoop());
    // The same empty structure is accepted once the loop has stopped, so the earlier refusal was
    // due to the loop. The import removes the sets, so the module and set pointers must not be
    // used after it.
    EXPECT_TRUE(project.ImportFieldStructure(structure, false));
    EXPECT_TRUE(project.Sets.empty());
}
