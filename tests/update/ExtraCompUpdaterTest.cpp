#include "Clock.h"
#include "ExtraCompUpdater.h"
#include "InstanceMessages.h"
#include "NamedMutex.h"
#include "UpdaterSupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <mutex>

namespace {

using namespace updtest;
using ::testing::HasSubstr;
using ::testing::Not;

class ExtraCompUpdaterTest : public UpdaterFixture {
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        // Runs each task at once in whichever thread posts it, so no message loop is needed; the
        // handler and Received() therefore share a mutex.
        SetInstancePoster([](std::function<void()> task) { task(); });
        window =
            std::make_unique<InstanceWindow>(kMainWindowClass, "JEK Configurator", [this](const InstanceMessage& m) {
                std::lock_guard lock(mutex);
                received.push_back(m);
                return 0;
            });
        ASSERT_TRUE(window->Open());
    }
    void TearDown() override
    {
        // The handler uses mutex and received, which are declared after window and so would be
        // destroyed before it. Closing the window here, ahead of the poster and the base fixture,
        // keeps the handler from outliving them.
        window.reset();
        SetInstancePoster(nullptr);
        UpdaterFixture::TearDown();
    }
    // The library beside a program of its own: a library once loaded may stay mapped, so every
    // copy gets a fresh folder.
    void Library(const char* built, const std::string& control)
    {
        bin = dir + "/bin" + std::to_string(++programs);
        CreateFolders(bin);
        SetFolderOverride(FolderKind::ProgramFile, bin + "/jekcfg");
        std::filesystem::copy_file(built, bin + "/jekcfgU.so");
        testfiles::WriteFile(bin + "/exupdate-control.txt", control);
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    std::string Trace() const { return testfiles::ReadFile(bin + "/exupdate-trace.txt"); }
    std::string Log() const { return testfiles::ReadFile(dir + "/data/exupdate/exupdlog.txt"); }
    std::vector<InstanceMessage> Received()
    {
        std::lock_guard lock(mutex);
        return received;
    }

    std::string bin;
    int programs = 0;
    std::unique_ptr<InstanceWindow> window;
    std::mutex mutex;
    std::vector<InstanceMessage> received;
};

TEST_F(ExtraCompUpdaterTest, CallsTheLibraryInOrderAndMapsItsResults)
{
    const std::string ex = dir + "/data/exupdate";
    const std::string init = "Init 0 JEK | JEK Configurator | 1.00.00 | 0\n";
    const std::string updated =
        "IsSoftwareUpdated 0 CFG | 1.00.00.00 | " JEK_RUNNING_REVISION " | 1 | " + ex + "/exupdlog.txt\n";
    // Captures bin by reference because Library() changes it for every case; the text is right
    // only when built after that call.
    const auto fwz = [&] {
        return "UpdateFwzFiles 0 " + bin + "/jekcfgR.res | /srv/fw | 0 | " + ex + " | " + ex + "/exupdlog.txt\n";
    };
    struct Case {
        const char* name;
        const char* library;
        const char* extra;
        std::string control;
        std::string trace;
        int32_t stateBefore;
        int32_t stateAfter;
        int notices;  // firmware state of the notice sent, 0: none
        std::string logLine;
    };
    // A trailing F in trace stands for the refresh call. Result 0 gives state 2 and notice 2;
    // result 1 gives notice 1 but does not lower a state already at 2. Other results leave the
    // state alone and send nothing. The letters in the log line name the entry points found, not
    // those called: "init refuses" still logs I, U, F after Init alone.
    const Case cases[] = {
        {"new files", JEK_EXUPDATE_LIB, "1", "fwz=0", init + updated + "F", 0, 2, 2, "OK (I, U, F)"},
        {"up to date", JEK_EXUPDATE_LIB, "3", "fwz=1", init + updated + "F", 0, 1, 1, "OK (I, U, F)"},
        {"up to date after new", JEK_EXUPDATE_LIB, "1", "fwz=1", init + updated + "F", 2, 2, 1, "OK (I, U, F)"},
        {"result 2", JEK_EXUPDATE_LIB, "1", "fwz=2", init + updated + "F", 1, 1, 0, "OK (I, U, F)"},
        {"result 3", JEK_EXUPDATE_LIB, "1", "fwz=3", init + updated + "F", 0, 0, 0, "OK (I, U, F)"},
        {"result out of range", JEK_EXUPDATE_LIB, "1", "fwz=7", init + updated + "F", 0, 0, 0,
         "Unexpected result 7 of ExUpdate_UpdateFwzFiles"},
        {"refresh off", JEK_EXUPDATE_LIB, "2", "fwz=0", init + updated, 0, 0, 0, "OK (I, U, F)"},
        {"init refuses", JEK_EXUPDATE_LIB, "1", "init=1", init, 0, 0, 0, "OK (I, U, F)"},
        {"program not current", JEK_EXUPDATE_LIB, "1", "updated=5", init + updated, 0, 0, 0, "OK (I, U, F)"},
        {"no refresh entry point", JEK_EXUPDATE_LIB_NOFWZ, "1", "fwz=0", init + updated, 0, 0, 0, "OK (I, U, -)"},
        {"feature off", JEK_EXUPDATE_LIB, "0", "fwz=0", "", 0, 0, 0,
         "-> JEK Configurator/7/CFG, 1.00.00.00-" JEK_RUNNING_REVISION ", 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir + "/etc");
        // The log is checked by substring, so a line left by an earlier case could make this one
        // pass.
        std::filesystem::remove_all(dir + "/data/exupdate");
        MachineValue("ExtraComponents", c.extra);
        MachineValue("FirmwareDir", "/srv/fw");
        Config.AllowFlags = 1;
        Library(c.library, c.control);
        {
            std::lock_guard lock(mutex);
            received.clear();
        }
        TExtraCompUpdater updater(nullptr, true);
        updater.State = c.stateBefore;
        updater.Run();
        std::string trace = c.trace;
        // Real trace lines end in a newline, so a final F can only be the placeholder.
        if (!trace.empty() && trace.back() == 'F')
            trace = trace.substr(0, trace.size() - 1) + fwz();
        EXPECT_EQ(Trace(), trace);
        EXPECT_EQ(updater.State, c.stateAfter);
        EXPECT_EQ(updater.Request, 0);
        const std::string log = Log();
        EXPECT_THAT(
            log, HasSubstr("***** Extra component update thread execution *****\n" + std::string(16, ' ') +
                           "Client name: JEK Configurator 1.00.00\n" + std::string(16, ' ') + "Publisher name: JEK"));
        EXPECT_THAT(log, HasSubstr(c.logLine));
        const auto got = Received();
        // Stops the test here on a wrong count, before got[0] is read.
        ASSERT_EQ(got.size(), c.notices ? 1u : 0u);
        if (c.notices) {
            EXPECT_EQ(got[0].Tag, CD_EXTRA_NOTIFICATION);
            const auto n = TUpdateNotification::Decode(got[0].Data);
            ASSERT_TRUE(n);
            EXPECT_EQ(n->TargetProductId, 7);
            EXPECT_EQ(n->SoftwareState, 0);
            EXPECT_EQ(n->FirmwareState, c.notices);
            EXPECT_EQ(n->FirmwareRequest, 1);
        }
    }
}

TEST_F(ExtraCompUpdaterTest, MissingLibraryIsLoggedEveryFifteenMinutes)
{
    FakeClock clock(0, 1'700'000'000);
    SetDefaultClock(&clock);
    MachineValue("ExtraComponents", "1");
    TExtraCompUpdater updater(nullptr, true);
    updater.Run();
    EXPECT_EQ(Count(Log(), "extra component update DLL not found"), 1);
    // 899,000 ms, one second short of the 900,000 ms interval; the next advance reaches it
    // exactly.
    clock.Advance(14 * 60'000 + 59'000);
    updater.Run();
    EXPECT_EQ(Count(Log(), "extra component update DLL not found"), 1);
    clock.Advance(1'000);
    updater.Run();
    EXPECT_EQ(Count(Log(), "extra component update DLL not found"), 2);
    FakeClock earlier(0, 1'700'000'000 - 15 * 60);  // a wall clock set back counts as time gone by
    SetDefaultClock(&earlier);
    updater.Run();
    EXPECT_EQ(Count(Log(), "extra component update DLL not found"), 3);
    SetDefaultClock(&clock);

    // A file that is not a library: loading fails with the loader's reason, and is tried again.
    testfiles::WriteFile(dir + "/bin/jekcfgU.so", "not a library");
    SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
    updater.Request = 1;
    updater.Run();
    EXPECT_THAT(Log(), HasSubstr("-> unable to load extra component update DLL ("));
    Library(JEK_EXUPDATE_LIB, "fwz=1");
    // The clock stands still from here on, so the runs are asked for through Request: the first
    // calls the newly placed library, the second reports its result from the cache.
    updater.Request = 1;
    updater.Run();
    updater.Request = 1;
    updater.Run();
    EXPECT_THAT(Log(), HasSubstr("-> OK (I, U, F)"));
    EXPECT_THAT(Log(), HasSubstr("-> OK from cache"));
    // The fake clocks are locals, so the default must not point at them once the test returns.
    SetDefaultClock(nullptr);
}

TEST_F(ExtraCompUpdaterTest, AnotherProcessHoldingTheMarkerPostponesTheCycleAndDisabledDoesNothing)
{
    MachineValue("ExtraComponents", "1");
    Library(JEK_EXUPDATE_LIB, "fwz=0");
    {
        Child holder({JEK_UPDATER_PEER, "hold", run, "JEK extra component updating"});
        // Waits until the other process reports that it holds the marker; without this the updater
        // could get there first.
        ASSERT_EQ(holder.ReadLine(), "held");
        TExtraCompUpdater updater(nullptr, true);
        updater.Run();
        // The request stays set, so the postponed cycle is still due.
        EXPECT_EQ(updater.Request, 1);
        EXPECT_EQ(Trace(), "");
    }
    TExtraCompUpdater disabled(nullptr, false);
    disabled.Run();
    disabled.AdoptState(2);
    EXPECT_EQ(disabled.State, 0);
    EXPECT_EQ(Trace(), "");
    // Covers both updaters: the postponed run wrote no log either.
    EXPECT_EQ(Log(), "");
}

}  // namespace
