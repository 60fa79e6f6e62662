/*
 * Tests the communication thread, the rules for repeating job steps, and the jobs that run on such
 * a thread. A TCommThread gets a callback, a data pointer and a port opener; it opens its port,
 * calls the callback pass after pass and ends when the callback returns true or Terminate is
 * called. A fake line notes the port names opened, and a fake clock governs the wait before
 * reopening, while WaitFor counts real time. The step tests need no thread: they feed scripted
 * return codes and compare the number of tries and the recorded result.
 */
#include "CommThread.h"

#include "Clock.h"
#include "FieldJob.h"
#include "ModuleSets.h"
#include "ThreadName.h"
#include "peers/FakePort.h"
#include "peers/LogSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>

namespace {

struct CommThreadTest : ::testing::Test {
    CommThreadTest() { SetDefaultClock(&clock); }
    ~CommThreadTest() override { SetDefaultClock(nullptr); }
    peer::LogSandbox log;
    FakeClock clock;
    // Shared with the opener handed to each thread, so the names opened can still be read after
    // the thread has ended.
    std::shared_ptr<peer::FakeLine> line = std::make_shared<peer::FakeLine>();
};

}  // namespace

TEST_F(CommThreadTest, CallsTheCallbackOnItsOwnNamedThreadUntilItIsDone)
{
    // Plain fields are enough because the test reads them after WaitFor has reported the end; the
    // ASSERT on it keeps a timeout from reading them while the thread still runs.
    struct Seen {
        int calls = 0;
        bool open = true;
        std::string name;
    } seen;
    TCommThread thread(
        [](TCommThread& t, void* data) {
            auto* s = static_cast<Seen*>(data);
            // Once false it stays false, so a single pass with a closed port is remembered.
            s->open = s->open && t.Client().IsOpen();
            s->name = CurrentThreadName();
            return ++s->calls == 3;
        },
        &seen, peer::FakeOpener(line));
    thread.SetPort("ttyFAKE0");
    EXPECT_EQ(thread.PortName(), "ttyFAKE0");
    EXPECT_FALSE(thread.Finished());
    thread.Start();
    ASSERT_TRUE(thread.WaitFor(10000));
    EXPECT_EQ(seen.calls, 3);
    EXPECT_TRUE(seen.open) << "the port is opened before the passes";
    EXPECT_EQ(seen.name, "CommThread");
    EXPECT_THAT(line->Opened, ::testing::ElementsAre("ttyFAKE0")) << "an open port is not opened again";
    EXPECT_FALSE(thread.Client().IsOpen()) << "the port is closed when the thread ends";
}

TEST_F(CommThreadTest, ReopensAPortThatWasClosedBetweenPasses)
{
    int calls = 0;
    TCommThread thread(
        [](TCommThread& t, void* data) {
            int& n = *static_cast<int*>(data);
            // Passes one and two both close the port. The second pass can therefore happen only
            // after another opening, which is why the line sees the name twice.
            t.Client().Close();  // as a lost port would leave it
            return ++n == 2;
        },
        &calls, peer::FakeOpener(line));
    thread.SetPort("ttyFAKE1");
    thread.Start();
    // The next try waits for the clock: without it moving, the thread stays at one try.
    while (thread.OpenTries() < 1)
        std::this_thread::yield();
    // Real milliseconds pass here while the fake clock stands still, so a thread that retried by
    // real time would be caught.
    EXPECT_FALSE(thread.WaitFor(30));
    EXPECT_EQ(thread.OpenTries(), 1u);
    // The clock has not moved before the first try was counted, so the interval runs from its
    // starting value. One millisecond short must not be enough, and the next one must be.
    clock.Advance(kReopenIntervalMs - 1);
    EXPECT_FALSE(thread.WaitFor(30)) << "not before the interval";
    clock.Advance(1);
    ASSERT_TRUE(thread.WaitFor(10000));
    EXPECT_THAT(line->Opened, ::testing::ElementsAre("ttyFAKE1", "ttyFAKE1"));
    EXPECT_EQ(thread.OpenTries(), 2u);
}

TEST_F(CommThreadTest, StopsWhenAskedAndTheDestructorWaitsForIt)
{
    // Atomic because the test reads it while the thread is counting, and declared outside the
    // block so that it outlives the thread that writes to it.
    std::atomic<int> calls{0};
    {
        TCommThread thread(
            [](TCommThread&, void* data) {
                ++*static_cast<std::atomic<int>*>(data);
                return false;  // a loop: runs until stopped
            },
            &calls, peer::FakeOpener(line));
        thread.SetPort("ttyFAKE2");
        thread.Start();
        // Waiting for five passes makes sure the stop reaches a thread already in its loop, not
        // one that has yet to begin.
        while (calls.load() < 5)
            std::this_thread::yield();
        thread.Terminate();
        EXPECT_TRUE(thread.Terminated());
        ASSERT_TRUE(thread.WaitFor(10000));
    }
    // More than five is fine: passes may still run between the test seeing the fifth and the
    // thread noticing the request.
    EXPECT_GE(calls.load(), 5);
}

// WaitFor(0) just asks for the present state. Before Terminate the thread may still be started, so
// it does not count as finished; after it, it does, and the opener was not called.
TEST_F(CommThreadTest, ANeverStartedThreadCountsAsFinishedOnceTerminated)
{
    TCommThread thread([](TCommThread&, void*) { return true; }, nullptr, peer::FakeOpener(line));
    EXPECT_FALSE(thread.WaitFor(0));
    thread.Terminate();
    EXPECT_TRUE(thread.WaitFor(0));
    EXPECT_TRUE(line->Opened.empty());
}

// The step rules on scripted codes: which try ends a step, what it leaves in the result.
TEST(JobSteps, FollowTheRulesOfTriesPortErrorsAndSessionAnswers)
{
    // A result holds the step number in its upper half and the last code in its lower half: step 5
    // ending with 0x0302 gives 0x00050302. A step has at most three tries; the fourth code of
    // "three failures" would succeed if it were ever asked for. 0x0101 and 0x0103 end the step at
    // once, while 0x0201, 0x0202 and 0x0302 are tried again. The code in alsoOk counts as success,
    // and the whole code must match: 0x0510 does not pass for 0x0310.
    struct Case {
        const char* name;
        std::vector<uint16_t> codes;  // what each try returns
        uint16_t alsoOk;
        bool ok;
        int tries;
        uint32_t result;
    } cases[] = {
        {"first try", {0}, 0, true, 1, 0},
        {"third try", {0x0302, 0x0201, 0}, 0, true, 3, 0},
        {"three failures", {0x0302, 0x0302, 0x0302, 0}, 0, false, 3, 0x00050302},
        {"port error at once", {0x0101, 0}, 0, false, 1, 0x00050101},
        {"write failed at once", {0x0202, 0x0103}, 0, false, 2, 0x00050103},
        {"already entered", {0x0310}, 0x0310, true, 1, 0},
        {"a module's answer is not the Interface's", {0x0510, 0x0510, 0x0510}, 0x0310, false, 3, 0x00050510},
    };
    for (const Case& c : cases) {
        TModbusClient client;
        TJobSteps job(client);
        job.Result = 0x00040302;  // left by an earlier step
        // A case must list at least as many codes as the step makes tries, since front() on an
        // empty deque is undefined.
        std::deque<uint16_t> codes(c.codes.begin(), c.codes.end());
        int tries = 0;
        const bool ok = job.Step(
            5,
            [&] {
                ++tries;
                const uint16_t code = codes.front();
                codes.pop_front();
                return code;
            },
            c.alsoOk);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(tries, c.tries) << c.name;
        // Success also overwrites the earlier step's failure with 0.
        EXPECT_EQ(job.Result, c.result) << c.name;
    }
}

// Quiet makes the same three tries as Step, yet three times 0x0302 leaves the result at 0. The
// port error 0x0101 is recorded under step 3 as 0x00030101.
TEST(JobSteps, QuietReadsRecordOnlyAPortErrorAndLeavingNeverChangesTheResult)
{
    TModbusClient client;
    TJobSteps job(client);
    int tries = 0;
    EXPECT_FALSE(job.Quiet(3, [&] { return ++tries, uint16_t{0x0302}; }));
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(job.Result, 0u);
    EXPECT_FALSE(job.Quiet(3, [] { return uint16_t{0x0101}; }));
    EXPECT_EQ(job.Result, 0x00030101u);
    EXPECT_TRUE(job.PortLost());

    struct Leave {
        std::vector<uint16_t> codes;
        int tries;
    } leaves[] = {{{0}, 1}, {{0x0201, 0}, 2}, {{0x0201, 0x0201, 0x0201}, 3}, {{0x0101}, 1}};
    for (const Leave& l : leaves) {
        size_t n = 0;
        // Leave is called without a job object and returns nothing the test looks at, so the tries
        // are counted through the index: a failure is repeated up to three times, a port error is
        // not.
        TJobSteps::Leave([&] { return l.codes[n++]; });
        EXPECT_EQ(static_cast<int>(n), l.tries);
    }
    EXPECT_EQ(job.Result, 0x00030101u);
}

TEST(ThreadedJob, IsRefusedWhileTheLiveLoopHoldsTheThreadField)
{
    peer::LogSandbox log;
    TModuleSets project;
    int loopThread = 0;
    // The address of a local int stands in for a running thread. It must never be dereferenced,
    // and the empty deleter keeps it from being deleted; the pointer's being set is enough for the
    // refusal.
    project.CommThread = {reinterpret_cast<TCommThread*>(&loopThread), [](TCommThread*) {}};
    bool ran = false;
    const uint32_t result = RunThreadedJob(project, "GET FIELD STRUCTURE", "ttyX", [&](TModbusClient&) {
        ran = true;
        return uint32_t{0};
    });
    EXPECT_EQ(result, FieldResult(1, kMbPortBusy));
    EXPECT_FALSE(ran);
    EXPECT_EQ(project.CommThread.get(), reinterpret_cast<TCommThread*>(&loopThread)) << "the loop's thread stays";
    // The int is destroyed before the project, so the project has to give up the pointer first.
    project.CommThread.reset();
    EXPECT_TRUE(log.Lines().empty()) << "the loop's log is not written from another thread";
}

// Address 255 means there is no holder and ends the call with success before the missing thread
// matters. Address 0 is a real holder, so the null thread is reported as step 1 with code 0x0101.
TEST(ThreadedJob, WriteGroupNamesWithoutAThreadReportsThePortNotOpen)
{
    TModuleSets project;
    project.HolderAddress = 0;
    EXPECT_EQ(project.WriteGroupNames(nullptr), 0x00010101u);
    project.HolderAddress = 255;
    EXPECT_EQ(project.WriteGroupNames(nullptr), 0u) << "no holder: nothing to write";
}

TEST_F(CommThreadTest, ARunningThreadMovesToANewPortBeforeItsNextPass)
{
    struct Passes {
        std::atomic<int> calls{0};
        std::atomic<bool> sawNewPort{false};
    } passes;
    TCommThread thread(
        [](TCommThread& t, void* data) {
            auto* p = static_cast<Passes*>(data);
            ++p->calls;
            // The callback ends the thread only on the new port. If the change were ignored, the
            // wait below would time out.
            if (t.Client().PortName() == "ttyFAKE4") {
                p->sawNewPort = true;
                return true;
            }
            return false;
        },
        &passes, peer::FakeOpener(line));
    thread.SetPort("ttyFAKE3");
    thread.Start();
    // Two passes on the old port show that the change meets a running loop and is not just the
    // port chosen at the start.
    while (passes.calls.load() < 2)
        std::this_thread::yield();
    thread.SetPort("ttyFAKE4");
    ASSERT_TRUE(thread.WaitFor(10000));
    EXPECT_TRUE(passes.sawNewPort);
    EXPECT_EQ(thread.PortName(), "ttyFAKE4");
}
