// Update notices between the vendor's programs and the main window's update notifications to the
// pages, without a display: the acceptance of notices, what the notification timer sends, and a
// second program whose notice makes this one's updater check again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../update/UpdaterSupport.h"
#include "AppUpdaterThread.h"
#include "Config.h"
#include "EventLoop.h"
#include "Folders.h"
#include "MainForm.h"
#include "SettingsStore.h"
#include "UpdateNotification.h"

namespace {

// Remembers the update notifications it is sent, in order.
class RecorderForm : public TvgForm {
public:
    RecorderForm() : TvgForm(nullptr) {}
    void Dispatch(TvgMessage& m) override
    {
        if (m.Msg == UM_UPDATE_NOTIFY)
            got.emplace_back(m.WParam, m.LParam);
    }
    std::vector<std::pair<int64_t, int64_t>> got;
};

class UpdateNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        char runTemplate[] = "/tmp/jekrun.XXXXXX";
        ASSERT_NE(::mkdtemp(runTemplate), nullptr);
        run = runTemplate;
        SetFolderOverride(FolderKind::Runtime, run);
        Config = TConfig{};
        Config.Vendor = "JEK";
        Config.ProductName = "JEK Configurator";
        Config.ProductId = 7;
        Config.RegistryKey = "Configurator";
        // An update service is configured (nothing listens there): notices then ask for checks.
        SetSettingsRoot(SettingsScope::Machine, run + "/etc");
        SetSettingsRoot(SettingsScope::User, run + "/config");
        std::filesystem::create_directories(run + "/etc/JEK");
        std::ofstream(run + "/etc/JEK/Configurator.conf") << "[Values]\nUpdateServer=https://127.0.0.1:1/\n";
        form = new TMainForm(nullptr);
    }
    void TearDown() override
    {
        delete form;  // a started updater thread is stopped here
        AppUpdaterThread = nullptr;
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        Config = TConfig{};
        ClearFolderOverrides();
        SetSettingsRoot(SettingsScope::Machine, "");
        SetSettingsRoot(SettingsScope::User, "");
        std::filesystem::remove_all(run);
    }
    static std::vector<uint8_t> Record(int32_t target, int32_t sender, int32_t software, int32_t firmware,
                                       size_t size = 540)
    {
        TUpdateNotification n;
        n.ProductName = "Peer";
        n.TargetProductId = target;
        n.SenderProductId = sender;
        n.SoftwareState = software;
        n.FirmwareState = firmware;
        std::vector<uint8_t> bytes = n.Encode();
        bytes.resize(size);
        return bytes;
    }
    std::string run;
    TMainForm* form = nullptr;
    TAppUpdaterThread updater{true, true};  // never started: the handlers only write its fields
};

TEST_F(UpdateNotices, OnlyTheRightNoticesMakeTheUpdatersAct)
{
    struct Case {
        const char* what;
        uint32_t tag;
        size_t size;
        int32_t target, sender, software, firmware;
        int32_t ownFirmware;
        bool checks;            // the program updater is asked to look again
        int32_t firmwareAfter;  // the firmware-file updater's state afterwards
    };
    const Case cases[] = {
        {"own program notice about itself", 1, 540, 7, 7, 4, 0, 0, false, 0},
        {"sibling: installer ready", 1, 540, 7, 9, 4, 0, 0, true, 0},
        {"sibling: no update", 1, 540, 7, 9, 2, 0, 0, true, 0},
        {"sibling: still checking", 1, 540, 7, 9, 3, 0, 0, false, 0},
        {"sibling about another program", 1, 540, 5, 9, 4, 0, 0, false, 0},
        {"program notice of 539 bytes", 1, 539, 7, 9, 4, 0, 0, false, 0},
        {"program notice of 541 bytes", 1, 541, 7, 9, 4, 0, 0, false, 0},
        {"firmware notice with a program state", 2, 540, 7, 9, 1, 2, 0, false, 0},
        {"new firmware files", 2, 540, 7, 9, 0, 2, 0, false, 2},
        {"new firmware files over state 1", 2, 540, 7, 9, 0, 2, 1, false, 2},
        {"state 1 while own state is 2", 2, 540, 7, 9, 0, 1, 2, false, 2},
        {"state 1 while own state is 0", 2, 540, 7, 9, 0, 1, 0, false, 1},
        {"own firmware notice", 2, 540, 7, 7, 0, 2, 0, false, 2},
        {"firmware notice for another program", 2, 540, 5, 9, 0, 2, 0, false, 0},
        {"firmware notice of 539 bytes", 2, 539, 7, 9, 0, 2, 0, false, 0},
        {"firmware notice of 541 bytes", 2, 541, 7, 9, 0, 2, 0, false, 0},
        {"unknown tag", 3, 540, 7, 9, 4, 2, 0, false, 0},
    };
    AppUpdaterThread = &updater;
    TSoftwareUpdater& sw = updater.SoftwareUpdater();
    TExtraCompUpdater& fw = updater.ExtraCompUpdater();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw.SetRequest(1, 3);
        sw.Status = 2;
        fw.State = c.ownFirmware;
        form->WMCopyData(c.tag, Record(c.target, c.sender, c.software, c.firmware, c.size));
        EXPECT_EQ(sw.Status == 3 && sw.Request() == 3 && sw.NotifyFlags() == 0, c.checks);
        if (!c.checks) {
            EXPECT_EQ(sw.Status, 2);
        }
        EXPECT_EQ(fw.State, c.firmwareAfter);
    }
}

TEST_F(UpdateNotices, NoticesBeforeTheUpdaterExistsAreIgnoredAndDisabledUpdatersStayAlone)
{
    // Before the start timer has made the updater thread.
    EXPECT_EQ(form->WMCopyData(1, Record(7, 9, 4, 0)), 0);
    EXPECT_EQ(form->WMCopyData(2, Record(7, 9, 0, 2)), 0);

    TAppUpdaterThread disabled(false, false);
    AppUpdaterThread = &disabled;
    disabled.SoftwareUpdater().Status = 2;
    form->WMCopyData(1, Record(7, 9, 4, 0));
    form->WMCopyData(2, Record(7, 9, 0, 2));
    EXPECT_EQ(disabled.SoftwareUpdater().Status, 2);
    EXPECT_EQ(disabled.SoftwareUpdater().Request(), 1);
    EXPECT_EQ(disabled.ExtraCompUpdater().State, 0);
    AppUpdaterThread = nullptr;
}

TEST_F(UpdateNotices, TheTimerAnnouncesAnUpdateOnceAndEveryFirmwareStateChange)
{
    using Sent = std::vector<std::pair<int64_t, int64_t>>;
    struct Tick {
        int32_t status, firmware;
        Sent sent;
    };
    const std::vector<std::pair<const char*, std::vector<Tick>>> runs = {
        {"an installer becomes ready, then goes",
         {{0, 0, {{2, 0}}},  // the first tick tells the firmware-file state
          {3, 0, {}},        // checking says nothing
          {105, 0, {}},      // nor does downloading
          {4, 0, {{1, 1}}},  // installer ready
          {2, 0, {}},        // gone again: the buttons stay shown
          {4, 0, {}},        // and are never announced twice
          {4, 2, {{2, 2}}},  // new firmware files: the state, but no second announcement
          {4, 2, {}},
          {4, 1, {{2, 1}}}}},
        {"firmware files first",
         {{1, 2, {{1, 1}, {2, 2}}},  // an updater error with new firmware files
          {2, 0, {{2, 0}}}}},
    };
    for (const auto& [what, ticks] : runs) {
        SCOPED_TRACE(what);
        delete form;
        form = new TMainForm(nullptr);
        TAppUpdaterThread thread(true, true);
        AppUpdaterThread = &thread;
        RecorderForm page;
        for (size_t i = 0; i < ticks.size(); ++i) {
            SCOPED_TRACE("tick " + std::to_string(i + 1));
            thread.SoftwareUpdater().Status = ticks[i].status;
            thread.ExtraCompUpdater().State = ticks[i].firmware;
            page.got.clear();
            form->UpdateNotifyTimerTimer(nullptr);
            EXPECT_EQ(page.got, ticks[i].sent);
        }
        AppUpdaterThread = nullptr;
    }
}

// Waits for the condition while running the loop, at most 10 s.
bool Await(const std::function<bool()>& done)
{
    TEventLoop& loop = TEventLoop::Instance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        loop.ProcessOne(true, 20);
    }
    return true;
}

TEST_F(UpdateNotices, ASecondProgramsNoticeMakesTheUpdaterCheckAgain)
{
    AppUpdaterThread = &updater;
    TSoftwareUpdater& sw = updater.SoftwareUpdater();
    sw.Status = 2;
    updtest::Child peer({JEK_UPDATER_PEER, "window", run, "JEK Peer tool", "9"});
    ASSERT_EQ(peer.ReadLine(), "ready");
    // The peer waits for this program's answer, which comes once the loop has run the handler.
    std::string line;
    auto answered = [&] { return !(line = peer.ReadLine(5)).empty(); };
    // About another program, then about this one with an installer ready.
    peer.Send("send 1 5 4");
    ASSERT_TRUE(Await(answered));
    EXPECT_EQ(line, "sent 1");
    EXPECT_EQ(sw.Status, 2);
    peer.Send("send 1 7 4");
    ASSERT_TRUE(Await(answered));
    EXPECT_EQ(line, "sent 1");
    EXPECT_EQ(sw.Status, 3);
    EXPECT_EQ(sw.Request(), 3);
    EXPECT_EQ(sw.NotifyFlags(), 0u);
}

}  // namespace
