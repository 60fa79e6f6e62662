#include "AppUpdaterThread.h"
#include "Clock.h"
#include "IniFile.h"
#include "InstanceMessages.h"
#include "Md5.h"
#include "NamedMutex.h"
#include "SoftwareUpdater.h"
#include "UpdaterSupport.h"

#include <gmock/gmock.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

using namespace updtest;
using ::testing::HasSubstr;
using ::testing::Not;

class SoftwareUpdaterTest : public UpdaterFixture {
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        MachineValue("UpdateServer", "https://127.0.0.1:1/");  // nothing listens there
    }
    // A package in the store, indexed with its digest unless told otherwise.
    std::string Package(const std::string& name, const std::string& version, const std::string& internal = "JEK;CFG",
                        const std::string& package = "jek-configurator")
    {
        const std::string path = store + "/" + name;
        auto fields = Fields(version, internal);
        fields[0].second = package;
        BuildDeb(path, fields, name);
        return path;
    }
    void Index(const std::string& name, const std::optional<std::string>& hash)
    {
        IniFile index;
        index.Load(store + "/contents.ini");
        index.WriteString(name, "Other", "x");
        if (hash)
            index.WriteString(name, "Hash", *hash);
        index.Save(store + "/contents.ini");
    }
    void Notes(const std::string& fullText) { testfiles::WriteFile(store + "/relnotes_" + fullText + ".html", "<p/>"); }
};

TEST_F(SoftwareUpdaterTest, ScanPurgesEveryInvalidInstallerAndKeepsTheFirstOfEqualValidOnes)
{
    struct Case {
        const char* name;
        const char* version;
        const char* internal;
        enum { Digest, UpperDigest, NoSection, NoHash, WrongHash } index;
        const char* reason;  // nullptr: stays
        bool notes;
        const char* package = "jek-configurator";
    };
    const Case cases[] = {
        {"a-other.deb", "1.0.1.0-1", "JEK;OTHER", Case::Digest, "unmatched internal name", false},
        {"b-equal.deb", "1.0.0.0-" JEK_RUNNING_REVISION, "JEK;CFG", Case::Digest, "outdated version", true},
        {"c-older.deb", "0.9.0.0-7", "JEK;CFG", Case::Digest, "outdated version", false},
        {"d-unindexed.deb", "1.0.2.0-1", "JEK;CFG", Case::NoSection, "unindexed file", true},
        {"e-nohash.deb", "1.0.2.0-2", "JEK;CFG", Case::NoHash, "index does not contain hash", false},
        {"f-wronghash.deb", "1.0.2.0-3", "JEK;CFG", Case::WrongHash, "file is corrupted", false},
        {"g-valid.deb", "1.0.3.0-2", "JEK;CFG", Case::Digest, nullptr, false},
        {"h-valid.deb", "1.0.3.0-2", "JEK;CFG", Case::UpperDigest, nullptr, false},
        {"i-name-case.deb", "1.0.2.0-4", "jek;cfg", Case::Digest, "unmatched internal name", false},
        // Our custom field on a package of another name: installing it would replace that package.
        {"m-other-package.deb", "1.0.4.0-1", "JEK;CFG", Case::Digest, "unmatched internal name", false,
         "coreutils-audit-fake"},
    };
    for (const auto& c : cases) {
        const std::string path = Package(c.name, c.version, c.internal, c.package);
        const std::string digest = Md5OfFile(path);
        switch (c.index) {
        case Case::Digest: Index(c.name, digest); break;
        case Case::UpperDigest: {
            std::string upper = digest;
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Index(c.name, upper);
            break;
        }
        case Case::NoSection: break;
        case Case::NoHash: Index(c.name, std::nullopt); break;
        case Case::WrongHash: Index(c.name, std::string(32, '0')); break;
        }
        if (c.notes)
            Notes(TSwVersion(path).FullText());
    }
    // A package cut short: its control fields cannot be read, so its identity does not match.
    const std::string whole = testfiles::ReadFile(store + "/g-valid.deb");
    testfiles::WriteFile(store + "/j-truncated.deb", whole.substr(0, 100));
    Index("j-truncated.deb", Md5OfFile(store + "/j-truncated.deb"));
    testfiles::WriteFile(store + "/k-not-a-package.txt", "kept");
    testfiles::WriteFile(store + "/.l-cut-short.deb.part", "half a download");

    TSoftwareUpdater updater(nullptr, true);
    ASSERT_TRUE(updater.GatherProductInfo());
    updater.ProductLog = std::make_unique<TLogFile>(store + "/swupdlog.txt", 0, 0, false);
    std::vector<TUpdateNotification> notices;
    updater.CollectResult(1, notices);

    const std::string log = Log();
    IniFile index;
    ASSERT_TRUE(index.Load(store + "/contents.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(store + "/" + c.name), c.reason == nullptr);
        EXPECT_EQ(index.SectionExists(c.name), c.reason == nullptr);
        if (c.reason) {
            EXPECT_THAT(log, HasSubstr(std::string("\n") + std::string(16, ' ') + ". " + c.name + "\n" +
                                       std::string(16, ' ') + "  -> " + c.reason + ", OK, " + (c.notes ? "OK" : "--")));
        }
    }
    EXPECT_FALSE(FileExists(store + "/j-truncated.deb"));
    EXPECT_THAT(log, HasSubstr(". j-truncated.deb\n" + std::string(16, ' ') + "  -> unmatched internal name, OK, --"));
    EXPECT_TRUE(FileExists(store + "/k-not-a-package.txt"));
    EXPECT_FALSE(FileExists(store + "/.l-cut-short.deb.part"));
    EXPECT_FALSE(FileExists(store + "/relnotes_1.00.00.00-" + std::to_string(JEK_REVISION) + ".html"));
    EXPECT_THAT(log, HasSubstr("Start checking local directory " + store));
    EXPECT_THAT(log, HasSubstr(". g-valid.deb\n" + std::string(16, ' ') + "  IN: JEK;CFG - PV: 1.00.03.00-2"));
    // Scanned in name order, whatever order the file system lists them in.
    size_t previous = 0;
    for (const auto& c : cases) {
        const size_t at = log.find(std::string(". ") + c.name + "\n" + std::string(16, ' ') + "  IN: ");
        ASSERT_NE(at, std::string::npos) << c.name;
        EXPECT_GT(at, previous) << c.name;
        previous = at;
    }

    EXPECT_EQ(updater.Status, 4);
    EXPECT_EQ(updater.BestPath, store + "/g-valid.deb");
    EXPECT_EQ(updater.GetAvailableVersion(2), "1.00.03.00-2");
    EXPECT_EQ(updater.GetAvailableVersion(0, "jek CONFIGURATOR"), "1.00.03");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].SoftwareState, 4);
    EXPECT_EQ(notices[0].FirmwareState, 1);
    EXPECT_EQ(notices[0].TargetProductId, 7);
}

TEST_F(SoftwareUpdaterTest, AnswersTheGuiFromTheInstallerList)
{
    TSoftwareUpdater updater(nullptr, true);
    ASSERT_TRUE(updater.GatherProductInfo());
    std::vector<TUpdateNotification> notices;
    updater.CollectResult(3, notices);
    EXPECT_EQ(updater.Status, 2);
    EXPECT_EQ(updater.GetAvailableVersion(2), "");
    EXPECT_EQ(updater.GetReleaseNotesFile(), "");
    EXPECT_FALSE(updater.RunInstaller("", true));

    const std::string path = Package("p.deb", "1.2.3.4-55");
    Index("p.deb", Md5OfFile(path));
    notices.clear();
    updater.CollectResult(3, notices);
    EXPECT_EQ(updater.GetAvailableVersion(0), "1.02.03 Pre-release 4");
    EXPECT_EQ(updater.GetAvailableVersion(1), "1.02.03-PR4");
    EXPECT_EQ(updater.GetReleaseNotesFile(), "");
    Notes("1.02.03.04-55");
    EXPECT_EQ(updater.GetReleaseNotesFile(), store + "/relnotes_1.02.03.04-55.html");
    EXPECT_EQ(updater.GetAvailableVersion(2, "Another Product"), "");

    // Once the installer is gone, the next result no longer offers it.
    std::filesystem::remove(path);
    updater.CollectResult(3, notices);
    EXPECT_EQ(updater.Status, 2);
    EXPECT_EQ(updater.GetAvailableVersion(2), "");
}

TEST_F(SoftwareUpdaterTest, MissingStoreSetsTheErrorAndSendsNothing)
{
    TSoftwareUpdater updater(nullptr, true);
    Config.SwUpdateDir = dir + "/nowhere";
    ASSERT_TRUE(updater.GatherProductInfo());
    std::vector<TUpdateNotification> notices;
    updater.CollectResult(1, notices);
    EXPECT_EQ(updater.Status, 1);
    EXPECT_EQ(updater.ErrorText(), "Unable to access local repository");
    EXPECT_TRUE(notices.empty());
}

TEST_F(SoftwareUpdaterTest, DisabledUpdaterDoesNothing)
{
    TSoftwareUpdater updater(nullptr, false);
    updater.Run();
    updater.SetRequest(2, 2);
    EXPECT_EQ(updater.Status, 0);
    EXPECT_EQ(updater.Request(), 1);
    EXPECT_FALSE(FileExists(store + "/swupdlog.txt"));
}

// No update service is built in: without an UpdateServer value no cycle runs and nothing shows an
// error; the machine-wide or the user's value turns the checks on.
TEST_F(UpdaterFixture, WithoutAConfiguredServerNoCheckRuns)
{
    TSoftwareUpdater updater(nullptr, true);
    updater.SetRequest(2, 0);
    updater.Run();
    EXPECT_EQ(ConfiguredUpdateServer(), "");
    EXPECT_EQ(updater.Status, 0);
    EXPECT_EQ(updater.RemoteResult, 0);
    EXPECT_EQ(updater.ErrorText(), "");
    EXPECT_EQ(updater.Request(), 0);
    EXPECT_FALSE(FileExists(store + "/swupdlog.txt"));

    testfiles::WriteFile(dir + "/config/JEK/Configurator.conf", "[Values]\nUpdateServer=https://127.0.0.1:1\n");
    EXPECT_EQ(ConfiguredUpdateServer(), "https://127.0.0.1:1/");
    MachineValue("UpdateServer", "https://127.0.0.2:1/");
    EXPECT_EQ(ConfiguredUpdateServer(), "https://127.0.0.2:1/") << "the machine-wide value first";
    FakeClock clock(0, static_cast<int64_t>(std::time(nullptr)));  // the retries' pauses
    SetDefaultClock(&clock);
    updater.SetRequest(2, 0);
    updater.Run();
    SetDefaultClock(nullptr);
    EXPECT_EQ(updater.RemoteResult, 2) << "tried";
}

TEST_F(SoftwareUpdaterTest, RescanRequestContactsNoServer)
{
    TSoftwareUpdater updater(nullptr, true);
    updater.RemoteResult = 2;  // of an earlier cycle
    updater.SetRequest(3, 0);
    updater.Run();
    EXPECT_EQ(updater.Status, 2);
    EXPECT_EQ(updater.RemoteResult, 0);
    EXPECT_EQ(updater.Request(), 0);
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("***** Software update thread execution *****"));
    EXPECT_THAT(log, HasSubstr("-> JEK Configurator/7/CFG, 1.00.00.00-" + std::to_string(JEK_REVISION) + ", 00"));
    EXPECT_THAT(log, Not(HasSubstr("sanitizing")));
    EXPECT_THAT(log, Not(HasSubstr("remote storage")));
}

TEST_F(SoftwareUpdaterTest, PeriodicCycleComesAfterWholeDays)
{
    FakeClock clock(0, 1'700'000'000);
    SetDefaultClock(&clock);
    TSoftwareUpdater updater(nullptr, true);
    updater.Run();
    EXPECT_EQ(updater.RemoteResult, 2);
    EXPECT_THAT(Log(), HasSubstr(". attempt 1: KO (Socket error: "));
    EXPECT_THAT(Log(), Not(HasSubstr(". attempt 2")));
    EXPECT_EQ(updater.Request(), 0);
    EXPECT_DOUBLE_EQ(updater.LastCheck, 1'700'000'000 / 86400.0);

    clock.Advance(86'399'000);
    updater.Run();  // not a whole day yet
    EXPECT_EQ(updater.RemoteResult, 2);
    EXPECT_EQ(updater.Request(), 0);
    updater.RemoteResult = 0;
    updater.Run();
    EXPECT_EQ(updater.RemoteResult, 0);
    clock.Advance(1'000);
    updater.Run();
    EXPECT_EQ(updater.RemoteResult, 2);
    EXPECT_DOUBLE_EQ(updater.LastCheck, 1'700'086'400 / 86400.0);

    // A wall clock set back by a day or more counts as a day gone by.
    for (const auto& [seconds, runs] : {std::pair{1'700'000'001, false}, std::pair{1'700'000'000, true}}) {
        FakeClock earlier(0, seconds);
        SetDefaultClock(&earlier);
        updater.RemoteResult = 0;
        updater.Run();
        EXPECT_EQ(updater.RemoteResult, runs ? 2 : 0) << seconds;
    }
    SetDefaultClock(nullptr);
}

TEST_F(SoftwareUpdaterTest, AnotherProcessHoldingTheMarkerPostponesTheCycle)
{
    Child holder({JEK_UPDATER_PEER, "hold", run, "JEK software updating"});
    ASSERT_EQ(holder.ReadLine(), "held");
    TSoftwareUpdater updater(nullptr, true);
    updater.SetRequest(3, 0);
    updater.Run();
    EXPECT_EQ(updater.Request(), 3);
    EXPECT_EQ(updater.Status, 3);
    EXPECT_FALSE(FileExists(store + "/swupdlog.txt"));

    holder.CloseInput();
    NamedMutex probe;  // the marker goes with its holder
    for (int i = 0; i < 500 && probe.Create("JEK software updating") != NamedMutex::Result::Acquired; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    probe.Close();
    updater.Run();
    EXPECT_EQ(updater.Request(), 0);
    EXPECT_EQ(updater.Status, 2);
}

TEST_F(SoftwareUpdaterTest, CycleNotifiesTheOwnWindowAndKeepsARequestMadeMeanwhile)
{
    std::vector<InstanceMessage> received;
    std::mutex mutex;
    SetInstancePoster([](std::function<void()> task) { task(); });
    TSoftwareUpdater updater(nullptr, true);
    InstanceWindow own(kMainWindowClass, "JEK Configurator", [&](const InstanceMessage& m) {
        std::lock_guard lock(mutex);
        received.push_back(m);
        updater.SetRequest(2, 2);  // the settings page asks while the cycle still runs
        return 0;
    });
    InstanceWindow stranger(kMainWindowClass, "Other vendor", [&](const InstanceMessage& m) {
        std::lock_guard lock(mutex);
        received.push_back(m);
        return 0;
    });
    ASSERT_TRUE(own.Open());
    ASSERT_TRUE(stranger.Open());
    updater.SetRequest(2, 1);
    updater.Run();
    EXPECT_EQ(updater.Request(), 2);
    EXPECT_EQ(updater.NotifyFlags(), 2u);
    own.Close();
    stranger.Close();
    SetInstancePoster(nullptr);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Tag, CD_SOFTWARE_NOTIFICATION);
    const auto notice = TUpdateNotification::Decode(received[0].Data);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->TargetProductId, 7);
    EXPECT_EQ(notice->SenderProductId, 7);
    EXPECT_EQ(notice->SoftwareState, 2);
    EXPECT_EQ(notice->FirmwareState, 2);
    EXPECT_EQ(notice->FirmwareRequest, 0);
}

class RunInstallerTest : public SoftwareUpdaterTest {
protected:
    void SetUp() override
    {
        SoftwareUpdaterTest::SetUp();
        recorder = dir + "/bin/recorder.sh";
        // Records its working folder and arguments; fails when its first argument is "fail".
        testfiles::WriteFile(recorder,
                             "#!/bin/sh\nout=$1; shift\n{ pwd; echo \"$@\"; } > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out\"\n[ \"$1\" != fail ]\n");
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        const std::string path = Package("p.deb", "1.2.3.0-9");
        Index("p.deb", Md5OfFile(path));
        ASSERT_TRUE(updater.GatherProductInfo());
        std::vector<TUpdateNotification> notices;
        updater.CollectResult(1, notices);
        ASSERT_EQ(updater.Status, 4);
    }
    static std::string Wait(const std::string& path)
    {
        for (int i = 0; i < 1000 && !FileExists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return testfiles::ReadFile(path);
    }
    std::string recorder;
    TSoftwareUpdater updater{nullptr, true};
};

TEST_F(RunInstallerTest, RunsTheInstallCommandInTheStoreAndRestartsAfterIt)
{
    struct Case {
        const char* verb;
        bool run;
        bool restarted;
    };
    const Case cases[] = {{"install", false, false}, {"install", true, true}, {"fail", true, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb + std::string(c.run ? " run" : ""));
        const std::string installOut = dir + "/install" + std::to_string(n);
        const std::string restartOut = dir + "/restart" + std::to_string(n++);
        updater.InstallCommand = {recorder, installOut, c.verb, "-y", "{file}"};
        updater.Restart = {recorder, restartOut, "again"};
        ASSERT_TRUE(updater.RunInstaller("", c.run));
        EXPECT_EQ(Wait(installOut), store + "\n" + c.verb + " -y ./p.deb\n");
        if (c.restarted) {
            EXPECT_EQ(Wait(restartOut), store + "\nagain\n");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(FileExists(restartOut));
        }
    }
    updater.InstallCommand = {dir + "/bin/no-such-program", "{file}"};
    EXPECT_FALSE(updater.RunInstaller("", false));
    EXPECT_FALSE(updater.RunInstaller("Another Product", false));
}

// The file the scan chose is read again just before the install: one replaced in the store since
// is refused and nothing is run.
TEST_F(RunInstallerTest, AnInstallerSwappedAfterTheScanIsRefused)
{
    const std::string path = store + "/p.deb";
    const std::string original = testfiles::ReadFile(path);
    struct Case {
        const char* name;
        const char* version;
        const char* package;
        const char* payload;
        const char* why;
    };
    const Case cases[] = {
        {"other content", "1.2.3.0-9", "jek-configurator", "other", "changed after its download"},
        {"other package", "1.2.3.0-9", "coreutils-audit-fake", "p.deb", "not a package of this program"},
        {"older version", "0.9.0.0-1", "jek-configurator", "p.deb", "not a newer version"},
        {"not a package", nullptr, nullptr, nullptr, "cannot be read"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.version) {
            auto fields = Fields(c.version);
            fields[0].second = c.package;
            BuildDeb(path, fields, c.payload);
        } else {
            testfiles::WriteFile(path, "#!/bin/sh\n");
        }
        Index("p.deb", Md5OfFile(path));  // the index may be rewritten as well
        const std::string out = dir + "/swapped" + std::to_string(n++);
        updater.InstallCommand = {recorder, out, "install", "{file}"};
        EXPECT_FALSE(updater.RunInstaller("", false));
        EXPECT_THAT(updater.ErrorText(), HasSubstr(c.why));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(FileExists(out)) << "nothing was run";
    }
    testfiles::WriteFile(path, original);
    const std::string out = dir + "/original";
    updater.InstallCommand = {recorder, out, "install", "{file}"};
    EXPECT_TRUE(updater.RunInstaller("", false));
    EXPECT_EQ(Wait(out), store + "\ninstall ./p.deb\n");
}

// The install runs while the program runs; the program learns how it ended and only then closes
// (after success) or says why (after a failure) and keeps running.
TEST_F(RunInstallerTest, AnInstallReportsHowItEnded)
{
    const auto script = [this](const std::string& name, const std::string& body) {
        const std::string path = dir + "/bin/" + name;
        testfiles::WriteFile(path, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const std::string dpkgFails = script("apt-fails",
                                         "echo 'Reading package lists...'\n"
                                         "echo 'E: Sub-process /usr/bin/dpkg returned an error code (1)' >&2\n"
                                         "echo 'done'\nexit 100");
    const std::string killed = script("apt-killed", "kill -9 $$");
    const std::string asRoot = script("as-root", "exec \"$@\"");
    const std::string cancelled = script("cancelled", "exit 126");
    const std::string noAgent =
        script("no-agent", "echo 'Error executing command as another user: No authentication agent found.'\nexit 127");
    // Every install waits at this gate until the test has tried a second start, so the first is
    // still running then however the threads are scheduled; the wait is bounded should the test stop.
    const std::string gateOpen = dir + "/gate-open";
    const std::string gate = script("gate", "i=0\nwhile [ ! -e '" + gateOpen +
                                                "' ] && [ $i -lt 3000 ]; do\n"
                                                "sleep 0.01; i=$((i+1))\ndone\nexec \"$@\"");
    const auto gated = [&](std::vector<std::string> command) {
        command.insert(command.begin(), gate);
        return command;
    };
    struct Case {
        const char* name;
        std::vector<std::string> elevate;
        std::vector<std::string> install;
        int state;
        const char* why;
    };
    const std::string out = dir + "/installed";
    const Case cases[] = {
        {"succeeds", {}, {recorder, out, "install", "{file}"}, TSoftwareUpdater::InstallSucceeded, ""},
        {"succeeds elevated", {asRoot}, {recorder, out, "install", "{file}"}, TSoftwareUpdater::InstallSucceeded, ""},
        {"starts and fails",
         {},
         {dpkgFails, "{file}"},
         TSoftwareUpdater::InstallFailed,
         "the installer ended with code 100: Sub-process /usr/bin/dpkg returned an error code (1)"},
        {"killed", {}, {killed}, TSoftwareUpdater::InstallFailed, "the installer was stopped (signal 9)"},
        {"cancelled elevation",
         {cancelled},
         {recorder, out, "install", "{file}"},
         TSoftwareUpdater::InstallFailed,
         "the authentication was cancelled"},
        {"no authentication agent",
         {noAgent},
         {recorder, out, "install", "{file}"},
         TSoftwareUpdater::InstallFailed,
         "not authorised to install"},
    };
    updater.RunsAsRoot = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(out);
        std::filesystem::remove(gateOpen);
        // The gate goes before the first program run: the elevating helper when there is one.
        updater.Elevate = c.elevate.empty() ? c.elevate : gated(c.elevate);
        updater.InstallCommand = c.elevate.empty() ? gated(c.install) : c.install;
        ASSERT_TRUE(updater.StartInstall());
        EXPECT_FALSE(updater.StartInstall()) << "one install at a time";
        testfiles::WriteFile(gateOpen, "");
        for (int i = 0; i < 3000 && updater.InstallState == TSoftwareUpdater::Installing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(updater.InstallState, c.state);
        EXPECT_THAT(updater.InstallError(), HasSubstr(c.why));
        if (c.state == TSoftwareUpdater::InstallSucceeded) {
            EXPECT_EQ(testfiles::ReadFile(out),
                      store + "\ninstall " + (c.elevate.empty() ? "./p.deb" : store + "/p.deb") + "\n");
        }
        EXPECT_EQ(updater.ManualInstallCommand(), "");
    }

    // Restarted as the new version after the install.
    const std::string restarted = dir + "/restarted";
    updater.Restart = {recorder, restarted, "again"};
    EXPECT_TRUE(updater.StartNewVersion());
    EXPECT_EQ(Wait(restarted), "/\nagain\n");

    // Without the elevating helper nothing starts; the user is told how to install by hand.
    updater.Elevate = {"no-such-elevating-helper"};
    updater.InstallCommand = {recorder, out, "install", "{file}"};
    EXPECT_FALSE(updater.StartInstall());
    EXPECT_EQ(updater.InstallState, TSoftwareUpdater::InstallFailed);
    EXPECT_THAT(updater.InstallError(), HasSubstr("no-such-elevating-helper is not installed"));
    EXPECT_EQ(updater.ManualInstallCommand(), "sudo " + recorder + " " + out + " install " + store + "/p.deb");
}

// An install takes room where the helper copies the package and where the program is unpacked
// (adding up on one file system); without it nothing starts and the box says how much is missing
// where. The store's room decides only where the installer's words go: a full store keeps them in
// memory and the install runs whole.
TEST_F(RunInstallerTest, AnInstallChecksItsRoomFirstAndItsWordsNeverDecideIt)
{
    const std::string path = store + "/p.deb";
    auto fields = Fields("1.2.3.0-9");
    fields.push_back({"Installed-Size", "20000"});  // KiB: 20.48 MB unpacked
    BuildDeb(path, fields, "p.deb");
    Index("p.deb", Md5OfFile(path));
    std::vector<TUpdateNotification> notices;
    updater.CollectResult(1, notices);
    ASSERT_EQ(updater.Status, 4);
    const int64_t package = static_cast<int64_t>(std::filesystem::file_size(path));
    const int64_t unpacked = 20000 * 1024;
    // Writes its words as a package tool does and gives up when it cannot, as dpkg does.
    const std::string installer = dir + "/bin/wordy-installer";
    testfiles::WriteFile(installer, "#!/bin/sh\necho 'Unpacking jek-configurator' || exit 2\ntouch '" + dir +
                                        "/unpacked'\necho 'Setting up jek-configurator' || exit 2\ntouch '" + dir +
                                        "/configured'\n");
    std::filesystem::permissions(installer, std::filesystem::perms::owner_all);
    updater.InstallCommand = {installer, "{file}"};
    updater.Elevate = {};
    struct Case {
        const char* what;
        std::string spool, usr;  // where the helper copies, where the program goes
        std::map<std::string, int64_t> free;
        const char* why;    // empty: installs
        std::string where;  // the folder the box names
    };
    // The copy on a file system of its own (the shared-memory one), the program on the test folder's.
    const std::string spool = "/dev/shm", usr = dir + "/usr";
    CreateFolders(usr);
    CreateFolders(dir + "/spool");
    struct stat a {
    }, b{};
    if (::stat(spool.c_str(), &a) != 0 || ::stat(dir.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << spool << " is not a file system of its own here";
    const int64_t plenty = int64_t(1) << 40;
    const Case cases[] = {
        {"a full store",
         spool + "/jek-no-such-folder/update",
         usr,
         {{store, 1000}, {spool, plenty}, {usr, plenty}},
         "",
         ""},
        {"no room for the copy",
         spool + "/jek-no-such-folder/update",
         usr,
         {{store, plenty}, {spool, package - 1}, {usr, plenty}},
         "0.1 MB more free space is needed in ",
         spool},
        {"no room for the program",
         spool,
         usr,
         {{store, plenty}, {spool, plenty}, {usr, unpacked - 10'000'000}},
         "10.0 MB more free space is needed in ",
         usr},
        // Either fits alone; on one file system both do not.
        {"both on one file system",
         dir + "/spool",
         usr,
         {{store, plenty}, {dir + "/spool", unpacked + package - 1}, {usr, unpacked + package - 1}},
         "0.1 MB more free space is needed in ",
         dir + "/spool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir + "/unpacked");
        std::filesystem::remove(dir + "/configured");
        std::filesystem::remove(store + "/install-output.txt");
        updater.SpoolDir = c.spool;
        updater.InstallDir = c.usr;
        updater.FreeSpace = [&c](const std::string& folder) -> int64_t {
            const auto it = c.free.find(folder);
            return it == c.free.end() ? -1 : it->second;
        };
        const bool started = updater.StartInstall();
        for (int i = 0; i < 3000 && updater.InstallState == TSoftwareUpdater::Installing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (*c.why == 0) {
            EXPECT_TRUE(started);
            EXPECT_EQ(updater.InstallState, TSoftwareUpdater::InstallSucceeded) << updater.InstallError();
            EXPECT_TRUE(FileExists(dir + "/configured"));
            EXPECT_FALSE(std::filesystem::exists(store + "/install-output.txt")) << "the full store was written";
        } else {
            EXPECT_FALSE(started);
            EXPECT_EQ(updater.InstallState, TSoftwareUpdater::InstallFailed);
            EXPECT_THAT(updater.InstallError(), HasSubstr(c.why));
            EXPECT_THAT(updater.InstallError(), testing::EndsWith(" " + c.where));
            EXPECT_FALSE(FileExists(dir + "/unpacked")) << "the install started";
        }
    }
}

// The fault as it was seen: the store on a small file system filled to the last byte. The
// installer, which gives up when it cannot write its words, runs whole. Needs root to mount.
TEST_F(RunInstallerTest, OnAFullStoreTheInstallRunsWhole)
{
    const std::string full = dir + "/full";
    CreateFolders(full);
    if (::geteuid() != 0 || ::mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{full};
    std::filesystem::copy_file(store + "/p.deb", full + "/p.deb");
    std::filesystem::copy_file(store + "/contents.ini", full + "/contents.ini");
    Config.SwUpdateDir = full;
    ASSERT_TRUE(updater.GatherProductInfo());
    std::vector<TUpdateNotification> notices;
    updater.CollectResult(1, notices);
    ASSERT_EQ(updater.FindInstaller("")->Path, full + "/p.deb");
    {
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    std::ofstream probe(full + "/probe");
    ASSERT_FALSE(probe << std::string(8192, 'x') << std::flush) << "the store is not full";
    const std::string installer = dir + "/bin/wordy-installer";
    testfiles::WriteFile(installer, "#!/bin/sh\necho 'Unpacking jek-configurator' || exit 2\ntouch '" + dir +
                                        "/unpacked'\necho 'Setting up jek-configurator' || exit 2\ntouch '" + dir +
                                        "/configured'\n");
    std::filesystem::permissions(installer, std::filesystem::perms::owner_all);
    updater.InstallCommand = {installer, "{file}"};
    updater.Elevate = {};
    updater.SpoolDir = updater.InstallDir = dir;
    ASSERT_TRUE(updater.StartInstall()) << updater.InstallError();
    for (int i = 0; i < 3000 && updater.InstallState == TSoftwareUpdater::Installing; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(updater.InstallState, TSoftwareUpdater::InstallSucceeded) << updater.InstallError();
    EXPECT_TRUE(FileExists(dir + "/configured")) << "the package was left half installed";
}

// A FIFO given a package's name, or the name of the store's index or log, is never opened: the
// cycle ends, the valid installer is found, and an installer swapped for a FIFO is refused at
// once. Each run is bounded; whoever waits on a FIFO is let go afterwards.
TEST_F(SoftwareUpdaterTest, FifosInTheStoreAreNeitherOpenedNorWaitedOn)
{
    const std::string path = Package("p.deb", "1.2.3.0-9");
    Index("p.deb", Md5OfFile(path));
    std::vector<std::string> fifos;
    for (const char* name : {"a.deb", "z.deb", "swupdlog.txt"}) {
        fifos.push_back(store + "/" + name);
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
    }
    const auto bounded = [&fifos](auto work) {
        auto run = std::async(std::launch::async, work);
        const bool ended = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        while (run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            for (const auto& fifo : fifos) {  // both a reader and a writer: any waiting open returns
                const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        run.get();
        return ended;
    };
    TSoftwareUpdater updater{nullptr, true};
    updater.Terminated = [] { return false; };
    EXPECT_TRUE(bounded([&] { updater.Run(); })) << "the cycle waited on a FIFO";
    EXPECT_EQ(updater.Status, 4);
    EXPECT_EQ(updater.FindInstaller("")->Path, path);
    for (const auto& fifo : fifos) {
        struct stat info {};
        EXPECT_TRUE(::lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << fifo;
    }

    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    fifos.push_back(path);
    updater.Elevate = {};
    updater.InstallCommand = {"/bin/true", "{file}"};
    bool started = true;
    EXPECT_TRUE(bounded([&] { started = updater.StartInstall(); })) << "the install waited on a FIFO";
    EXPECT_FALSE(started);
    EXPECT_THAT(updater.InstallError(), HasSubstr("cannot be read"));
}

// The install outlives the program: ended (SIGTERM) while the installer is held between unpacking and
// configuring, with a Ctrl+C in its terminal (SIGINT to its process group) too, the installer goes on,
// says what it did into its output file and configures.
TEST_F(SoftwareUpdaterTest, AnInstallRunsToItsEndWhenTheProgramEndsDuringIt)
{
    const std::string gate = dir + "/gate", output = dir + "/install-output.txt";
    const std::string installer = dir + "/bin/stand-in-installer";
    testfiles::WriteFile(installer, "#!/bin/sh\necho 'Unpacking jek-configurator'\ntouch '" + dir +
                                        "/unpacked'\ni=0\nwhile [ ! -e '" + gate +
                                        "' ] && [ $i -lt 3000 ]; do\n"
                                        "sleep 0.01; i=$((i+1))\ndone\necho 'Setting up jek-configurator'\ntouch '" +
                                        dir + "/configured'\n");
    std::filesystem::permissions(installer, std::filesystem::perms::owner_all);
    Child program({JEK_UPDATER_PEER, "install", run, output, installer});
    for (int i = 0; i < 1000 && !FileExists(dir + "/unpacked"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(FileExists(dir + "/unpacked"));
    ::kill(-program.Pid(), SIGINT);
    ::kill(program.Pid(), SIGTERM);
    ASSERT_TRUE(program.Ended());
    testfiles::WriteFile(gate, "");
    for (int i = 0; i < 3000 && !FileExists(dir + "/configured"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(FileExists(dir + "/configured")) << "the installer stopped with the program";
    EXPECT_EQ(testfiles::ReadFile(output), "Unpacking jek-configurator\nSetting up jek-configurator\n");
}

// The package tool writes the new program beside the running one and renames it over it: the
// restart after the install starts the file now at the program's path, the new version.
TEST_F(SoftwareUpdaterTest, TheRestartStartsTheFileRenamedOverTheRunningProgram)
{
    const std::string folder = dir + "/installed", program = folder + "/jekcfg", ran = dir + "/new-version-ran";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(JEK_UPDATER_PEER, program);
    Child old({program, "restart", run, "-"});
    ASSERT_EQ(old.ReadLine(), "ready");
    testfiles::WriteFile(program + ".dpkg-new",
                         "#!/bin/sh\necho \"$0\" > '" + ran + ".tmp'\nmv '" + ran + ".tmp' '" + ran + "'\n");
    std::filesystem::permissions(program + ".dpkg-new", std::filesystem::perms::owner_all);
    std::filesystem::rename(program + ".dpkg-new", program);
    old.Send("go");
    EXPECT_EQ(old.ReadLine(), "started 1");
    for (int i = 0; i < 1000 && !FileExists(ran); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testfiles::ReadFile(ran), program + "\n") << "the new version did not run";
}

// The command for an install by hand is the install helper's with its arguments, the file named
// whatever its path holds: a shell given it reads back exactly those words.
TEST_F(SoftwareUpdaterTest, TheManualInstallCommandIsQuotedForAnyPath)
{
    TSoftwareUpdater updater{nullptr, true};
    updater.RunsAsRoot = false;
    updater.Elevate = {"no-such-elevating-helper"};
    updater.InstallHelper = dir + "/bin/the helper's";
    testfiles::WriteFile(updater.InstallHelper, "");
    for (const std::string folder : {"plain", "it's", "a b $HOME `x` \\ \"q\" ''"}) {
        SCOPED_TRACE(folder);
        Config.SwUpdateDir = dir + "/" + folder;
        CreateFolders(Config.SwUpdateDir);
        store = Config.SwUpdateDir;
        BuildDeb(dir + "/built.deb", Fields("1.2.3.0-9"));
        const std::string path = store + "/p'1.deb";
        std::filesystem::rename(dir + "/built.deb", path);
        Index("p'1.deb", Md5OfFile(path));
        ASSERT_TRUE(updater.GatherProductInfo());
        std::vector<TUpdateNotification> notices;
        updater.CollectResult(1, notices);
        const std::string command = updater.ManualInstallCommand();
        ASSERT_THAT(command, testing::StartsWith("sudo "));
        const std::string out = dir + "/said";
        testfiles::WriteFile(dir + "/say.sh",
                             "set -- " + command.substr(5) + "\nprintf '%s|' \"$#\" \"$@\" > '" + out + "'\n");
        ASSERT_EQ(Shell("sh '" + dir + "/say.sh'"), 0);
        EXPECT_EQ(testfiles::ReadFile(out),
                  "5|" + updater.InstallHelper + "|jek-configurator|1.2.3.0-9|" + Md5OfFile(path) + "|" + path + "|");
    }
}

// The default command: the elevating helper runs our install helper, which copies the package out
// of the store, checks the copy and installs it. Stand-ins: the elevation holds like a password
// prompt until the test lets it go on; the package tool records what it was given; the installed
// version is 1.0.0.0-1. The helper is the one the package installs, with its folder and tools
// pointed into the test folder.
class InstallHelperTest : public RunInstallerTest {
protected:
    void SetUp() override
    {
        RunInstallerTest::SetUp();
        std::string text = testfiles::ReadFile(JEK_INSTALL_HELPER_SCRIPT);
        const auto replace = [&text](const std::string& from, const std::string& to) {
            const auto at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, text.find('\n', at) - at, to);
        };
        replace("PATH=", "PATH=" + dir + "/tools:/usr/sbin:/usr/bin:/sbin:/bin");
        replace("spool=", "spool=" + dir + "/spool");
        replace("internal=", "internal='JEK;CFG'");
        helper = dir + "/bin/jekcfg-install";
        testfiles::WriteFile(helper, text);
        const auto script = [](const std::string& path, const std::string& body) {
            testfiles::WriteFile(path, "#!/bin/sh\n" + body + "\n");
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        };
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        // The prompt: says what it would run, then waits for the user. Said whole or not at all: the
        // test reads it as soon as it is there, and a file the shell has opened is there before the
        // words are in it.
        script(dir + "/bin/elevate", "echo \"$@\" > '" + dir + "/prompt.tmp'\nmv '" + dir + "/prompt.tmp' '" + dir +
                                         "/prompt'\nwhile [ ! -e '" + dir +
                                         "/answered' ]; do sleep 0.01; done\nexec \"$@\"");
        script(dir + "/tools/dpkg-query", "echo 1.0.0.0-1");
        // The package tool; "swap" in the test folder makes it replace the store's file first.
        script(dir + "/tools/apt-get",
               "f=$3\n[ -e '" + dir + "/swap' ] && cp '" + dir + "/swap' '" + store +
                   "/p.deb'\n{ echo \"$@\"; dpkg-deb -f \"$f\" Package Version; md5sum < \"$f\" "
                   "| cut -c1-32; } > '" +
                   dir + "/apt'\necho 'Setting up jek-configurator'");
        updater.InstallHelper = helper;
        updater.InstallLogPath = dir + "/install.log";
        updater.Elevate = {dir + "/bin/elevate"};
        updater.RunsAsRoot = false;
        original = testfiles::ReadFile(store + "/p.deb");
        CreateFolders(dir + "/spool");
    }
    // A package file of these fields, elsewhere than the store.
    std::string Other(const std::string& name, const std::string& version,
                      const std::string& package = "jek-configurator", const std::string& payload = "other")
    {
        auto fields = Fields(version);
        fields[0].second = package;
        const std::string path = dir + "/" + name;
        BuildDeb(path, fields, payload);
        return path;
    }
    std::string helper;
    std::string original;
};

TEST_F(InstallHelperTest, WhatIsInstalledIsTheCheckedCopy)
{
    const std::string digest = Md5OfFile(store + "/p.deb");
    const std::string changed = Other("changed.deb", "1.2.3.0-9");
    const std::string foreign = Other("foreign.deb", "1.2.3.0-9", "evil-other");
    struct Case {
        const char* attack;
        std::string duringPrompt;  // written over the store's file while the prompt waits
        std::string afterCopy;     // written over it by the time the package tool runs
        const char* why;           // empty: installed
    };
    const Case cases[] = {
        {"none", "", "", ""},
        {"other content during the prompt", changed, "", "the file was changed after its download"},
        {"another package during the prompt", foreign, "", "the file is not a package of this program"},
        {"another package after the copy", "", foreign, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        testfiles::WriteFile(store + "/p.deb", original);
        for (const char* name : {"/prompt", "/answered", "/apt", "/swap", "/install.log"})
            std::filesystem::remove(dir + name);
        if (!c.afterCopy.empty())
            std::filesystem::copy_file(c.afterCopy, dir + "/swap");
        ASSERT_TRUE(updater.StartInstall()) << updater.InstallError();
        // The prompt names the helper, the package and its version.
        EXPECT_EQ(Wait(dir + "/prompt"), helper + " jek-configurator 1.2.3.0-9 " + digest + " " + store + "/p.deb\n");
        if (!c.duringPrompt.empty())
            testfiles::WriteFile(store + "/p.deb", testfiles::ReadFile(c.duringPrompt));
        testfiles::WriteFile(dir + "/answered", "");
        for (int i = 0; i < 3000 && updater.InstallState == TSoftwareUpdater::Installing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string log = testfiles::ReadFile(dir + "/install.log");
        if (*c.why) {
            EXPECT_EQ(updater.InstallState, TSoftwareUpdater::InstallFailed);
            EXPECT_THAT(updater.InstallError(), HasSubstr(c.why));
            EXPECT_FALSE(FileExists(dir + "/apt")) << "the package tool was not run";
            EXPECT_THAT(log, HasSubstr(std::string("E: ") + c.why));
        } else {
            EXPECT_EQ(updater.InstallState, TSoftwareUpdater::InstallSucceeded) << updater.InstallError();
            // The copy in the spool, ours and unchanged, whatever the store holds now.
            const std::string apt = Wait(dir + "/apt");
            EXPECT_THAT(apt, testing::StartsWith("install -y " + dir + "/spool/install."));
            EXPECT_THAT(apt, HasSubstr("/update.deb\nPackage: jek-configurator\nVersion: 1.2.3.0-9\n" + digest + "\n"));
            EXPECT_THAT(log, HasSubstr("Install: " + dir + "/bin/elevate " + helper));
            EXPECT_THAT(log, HasSubstr("-> OK"));
            EXPECT_THAT(log, HasSubstr("Setting up jek-configurator"));
        }
        // The copy does not outlive the install.
        EXPECT_TRUE(std::filesystem::is_empty(dir + "/spool"));
    }
}

// Without the elevating helper the user is offered the helper's own command: run by hand, it copies,
// checks and installs the package as the elevated install would.
TEST_F(InstallHelperTest, TheManualCommandIsTheHelpersAndInstalls)
{
    updater.Elevate = {"no-such-elevating-helper"};
    const std::string command = updater.ManualInstallCommand();
    ASSERT_THAT(command, testing::StartsWith("sudo " + helper + " jek-configurator 1.2.3.0-9 " +
                                             Md5OfFile(store + "/p.deb") + " "));
    // As sudo would run it; the test's user stands in for root.
    const std::string out = dir + "/manual.out";
    ASSERT_EQ(Shell(command.substr(5) + " > '" + out + "' 2>&1"), 0) << testfiles::ReadFile(out);
    EXPECT_THAT(testfiles::ReadFile(dir + "/apt"), testing::StartsWith("install -y " + dir + "/spool/install."));
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/spool"));
}

// Called directly, as anyone could through the elevation, the helper installs nothing but a newer
// package of ours with the digest asked for.
TEST_F(InstallHelperTest, RefusesWhatIsNotANewerPackageOfOurs)
{
    const std::string ours = store + "/p.deb";
    const std::string older = Other("older.deb", "0.9.0.0-1", "jek-configurator", "p.deb");
    const std::string foreign = Other("foreign.deb", "1.2.3.0-9", "evil-other");
    const std::string stranger = dir + "/stranger.deb";
    BuildDeb(stranger, Fields("1.2.3.0-9", "JEK;OTHER"), "x");
    // Our control file and another package's under another spelling of its path.
    const std::string spelled = dir + "/spelled";
    testfiles::WriteFile(spelled + "/ours/control",
                         "Package: jek-configurator\nVersion: 1.2.3.0-9\nJek-Internal-Name: JEK;CFG\n");
    testfiles::WriteFile(spelled + "/theirs/control", "Package: evil-other\nVersion: 1.2.3.0-9\n");
    testfiles::WriteFile(spelled + "/debian-binary", "2.0\n");
    testfiles::WriteFile(spelled + "/data/payload", "x");
    ASSERT_EQ(Shell("cd '" + spelled +
                    "' && tar czf data.tar.gz -C data payload && tar --owner=0 --group=0 -czf "
                    "control.tar.gz -C ours ./control -P --transform 's,^control$,/./control,' -C ../theirs control "
                    "2>/dev/null && ar qc ../spelled.deb debian-binary control.tar.gz data.tar.gz"),
              0);
    // Its only control file a link to our fields elsewhere; and a hard link of a script to it.
    const std::string linked = dir + "/linked";
    testfiles::WriteFile(linked + "/elsewhere",
                         "Package: jek-configurator\nVersion: 1.2.3.0-9\nJek-Internal-Name: JEK;CFG\n");
    testfiles::WriteFile(linked + "/debian-binary", "2.0\n");
    testfiles::WriteFile(linked + "/data/payload", "x");
    testfiles::WriteFile(linked + "/hard/control",
                         "Package: jek-configurator\nVersion: 1.2.3.0-9\nJek-Internal-Name: JEK;CFG\n");
    ASSERT_EQ(Shell("cd '" + linked + "' && mkdir ctl && ln -s '" + linked +
                    "/elsewhere' ctl/control && tar czf "
                    "data.tar.gz -C data payload && tar --owner=0 --group=0 -czf control.tar.gz -C ctl ./control && "
                    "ar qc ../linked.deb debian-binary control.tar.gz data.tar.gz && ln hard/control hard/postinst && "
                    "tar --owner=0 --group=0 -czf control.tar.gz -C hard ./control ./postinst && "
                    "ar qc ../hard.deb debian-binary control.tar.gz data.tar.gz"),
              0);
    // A package the user who asked cannot read (pkexec tells who asked): root can, the helper must not.
    const std::string hidden = dir + "/hidden";
    CreateFolders(hidden);
    std::filesystem::copy_file(ours, hidden + "/p.deb");
    std::filesystem::permissions(hidden, std::filesystem::perms::owner_all);
    // And one anybody can read, in a folder anybody can reach whatever the test folder's parents allow.
    const std::string shared = "/tmp/jek-helper-" + std::to_string(::getpid());
    std::filesystem::remove_all(shared);
    CreateFolders(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    std::filesystem::copy_file(ours, shared + "/p.deb");
    std::filesystem::permissions(shared + "/p.deb",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    struct RemoveShared {
        std::string path;
        ~RemoveShared() { std::filesystem::remove_all(path); }
    } removeShared{shared};
    struct Case {
        const char* attack;
        std::string name, version, file;
        int code;
        const char* why;
        const char* asker = nullptr;  // PKEXEC_UID: the user the file is read as
    };
    const Case cases[] = {
        {"a lower version", "jek-configurator", "0.9.0.0-1", older, 5, "not newer than the installed 1.0.0.0-1"},
        {"a foreign name asked", "evil-other", "1.2.3.0-9", foreign, 4, "is not the package of this program"},
        {"a foreign package", "jek-configurator", "1.2.3.0-9", foreign, 4, "not a package of this program"},
        {"our name, another product's field", "jek-configurator", "1.2.3.0-9", stranger, 4,
         "not a package of this program"},
        {"another version than asked", "jek-configurator", "9.9.9.0-1", ours, 5, "is not version 9.9.9.0-1"},
        {"a second control file spelled /./control", "jek-configurator", "1.2.3.0-9", dir + "/spelled.deb", 4,
         "control files: 2"},
        {"a control file that links elsewhere", "jek-configurator", "1.2.3.0-9", dir + "/linked.deb", 4,
         "a control member is not a regular file"},
        {"a script hard-linked to the control file", "jek-configurator", "1.2.3.0-9", dir + "/hard.deb", 4,
         "a control member is not a regular file"},
        {"a file the user gave that does not exist", "jek-configurator", "1.2.3.0-9", dir + "/none.deb", 3,
         "cannot read"},
        {"a file the user cannot read", "jek-configurator", "1.2.3.0-9", hidden + "/p.deb", 3, "cannot read", "65534"},
        {"an empty file", "jek-configurator", "1.2.3.0-9", dir + "/empty.deb", 3, "is empty"},
        {"ours, read as the user who asked", "jek-configurator", "1.2.3.0-9", shared + "/p.deb", 0, "", "65534"},
        {"ours", "jek-configurator", "1.2.3.0-9", ours, 0, ""},
    };
    testfiles::WriteFile(dir + "/empty.deb", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        std::filesystem::remove(dir + "/apt");
        const std::string digest = FileExists(c.file) ? Md5OfFile(c.file) : std::string(32, '0');
        const std::string out = dir + "/helper.out";
        // The helper reads as the asker only when it runs as root.
        if (c.asker && ::geteuid() != 0)
            continue;
        const std::string asker = c.asker ? std::string("PKEXEC_UID=") + c.asker + " " : std::string();
        const int status = Shell(asker + "'" + helper + "' '" + c.name + "' '" + c.version + "' " + digest + " '" +
                                 c.file + "' > '" + out + "' 2>&1");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << testfiles::ReadFile(out);
        EXPECT_THAT(testfiles::ReadFile(out), HasSubstr(c.why));
        EXPECT_EQ(FileExists(dir + "/apt"), c.code == 0);
        EXPECT_TRUE(std::filesystem::is_empty(dir + "/spool"));
    }
}

TEST_F(SoftwareUpdaterTest, UpdaterThreadRunsTheFirstCycleAfterATickAndStopsOnRequest)
{
    TAppUpdaterThread thread(true, false);
    auto& updater = thread.SoftwareUpdater();
    thread.Start();
    // Meanwhile the GUI thread reads and asks, as the settings page does.
    for (int i = 0; i < 1000 && (updater.Request() != 0 || updater.Status == 3 || updater.Status == 0); ++i) {
        (void)updater.ErrorText();
        (void)updater.GetAvailableVersion(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(updater.Request(), 0);
    EXPECT_EQ(updater.Status, 2);
    EXPECT_EQ(updater.RemoteResult, 2);
    updater.SetRequest(3, 0);
    thread.Terminate();
    thread.WaitFor();
    EXPECT_EQ(updater.Request(), 3);                  // left for a later cycle
    EXPECT_EQ(thread.ExtraCompUpdater().Request, 1);  // disabled: never ran
}

TEST(UpdateNotification, RecordLayout)
{
    TUpdateNotification n;
    n.ProductName = "Jék";
    n.TargetProductId = -2;
    n.SenderProductId = 0x01020304;
    n.SoftwareState = 4;
    n.FirmwareState = 2;
    n.FirmwareRequest = 1;
    const auto bytes = n.Encode();
    ASSERT_EQ(bytes.size(), 540u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{'J', 0, 0xE9, 0, 'k', 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 520, bytes.end()),
              (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    const auto back = TUpdateNotification::Decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->SenderProductId, 0x01020304);
    EXPECT_FALSE(TUpdateNotification::Decode(std::vector<uint8_t>(539)));
    EXPECT_FALSE(TUpdateNotification::Decode(std::vector<uint8_t>(541)));

    n.ProductName = std::string(300, 'x');  // cut to 259 characters and a zero
    const auto cut = n.Encode();
    EXPECT_EQ(cut[2 * 258], 'x');
    EXPECT_EQ(cut[2 * 259], 0);
}

}  // namespace

namespace {

using namespace updtest;

class NoticesBetweenProgramsTest : public UpdaterFixture {};

TEST_F(NoticesBetweenProgramsTest, TwoProgramsExchangeNotices)
{
    std::mutex mutex;
    std::vector<TUpdateNotification> received;
    SetInstancePoster([](std::function<void()> task) { task(); });
    InstanceWindow own(kMainWindowClass, "JEK Configurator", [&](const InstanceMessage& m) {
        std::lock_guard lock(mutex);
        if (const auto n = TUpdateNotification::Decode(m.Data); n && m.Tag == CD_EXTRA_NOTIFICATION)
            received.push_back(*n);
        return 0;
    });
    ASSERT_TRUE(own.Open());
    Child peer({JEK_UPDATER_PEER, "window", run, "JEK Peer tool", "9"});
    ASSERT_EQ(peer.ReadLine(), "ready");

    TUpdateNotification notice;
    notice.ProductName = "JEK Configurator";
    notice.TargetProductId = 9;
    notice.SenderProductId = 7;
    notice.SoftwareState = 4;
    notice.FirmwareState = 3;
    const auto targets = SendUpdateNotification(CD_SOFTWARE_NOTIFICATION, notice, false, true);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].Caption, "JEK Peer tool");
    EXPECT_TRUE(targets[0].Answered);
    EXPECT_EQ(peer.ReadLine(), "got 1 540 9 7 4 3 0");

    peer.Send("send 2 7 0");
    EXPECT_EQ(peer.ReadLine(), "sent 1");
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].TargetProductId, 7);
    EXPECT_EQ(received[0].SenderProductId, 9);
    EXPECT_EQ(received[0].SoftwareState, 0);
    EXPECT_EQ(received[0].FirmwareState, 3);
    SetInstancePoster(nullptr);
}

}  // namespace
