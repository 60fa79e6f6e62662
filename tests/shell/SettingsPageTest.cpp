// The settings page: its state texts and port choices, then on a private display the page for each
// state of the updaters, the rows closing up, Save, the language switch, Install and Restart, with
// pictures compared against references made on this machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "../update/UpdaterSupport.h"
#include "AppUpdaterThread.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "Folders.h"
#include "IniFile.h"
#include "MainForm.h"
#include "Md5.h"
#include "MenuForm.h"
#include "ModuleSets.h"
#include "PortEnum.h"
#include "ReleaseNotesView.h"
#include "SceneDriver.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "ShellApp.h"
#include "ShellControls.h"
#include "Startup.h"
#include "UiTextHandler.h"
#include "VirtualDisplay.h"
#include "vg_animation.h"
#include "vg_backend.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

namespace {

const fs::path Fixtures = JEK_FIXTURES;

TEST(SettingsTexts, TheStateRowFollowsTheUpdaterStatus)
{
    struct Case {
        int status;
        bool failed;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {0, false, ""},
        {1, false, "Unable to access local repository"},
        {2, false, "The current version is up to date"},
        {2, true, "An error occurred while connecting to the update server"},
        {3, false, "Checking..."},
        {4, false, "Version 2.01.03 is ready to be installed"},
        {4, true,
         "An error occurred while connecting to the update server\nA pre-downloaded version 2.01.03 is ready to be "
         "installed"},
        {100, false, "Downloading... 0%"},
        {157, true, "Downloading... 57%"},
        {5, false, std::nullopt},
        {99, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.failed ? " failed" : ""));
        EXPECT_EQ(TSettingsForm::StateText(c.status, c.failed, "Unable to access local repository", "2.01.03"), c.text);
    }
}

TEST(SettingsPorts, AutoComesFirstThenThePortsByName)
{
    struct Case {
        const char* what;
        std::vector<std::string> ports;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"no port", {}, {"Auto"}},
        {"no Interface", {"ttyUSB0=FT232R USB UART", "ttyACM2=Sensor"}, {"Auto", "ttyACM2", "ttyUSB0"}},
        // Sorted as text without regard to case: 10 before 2; the first Interface in that order.
        {"Interface and display",
         {"ttyACM2=JEK Display", "ttyACM10=jek interface", "TTYACM1=USB Modem"},
         {"Auto (ttyACM10)", "TTYACM1", "ttyACM10", "ttyACM2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TSettingsForm::PortItems(c.ports), c.items);
    }
    const std::vector<std::string> items{"Auto (ttyACM1)", "ttyACM0", "ttyACM1"};
    struct Pick {
        const char* stored;
        int index;
    };
    for (const Pick& p : {Pick{"auto", 0}, Pick{"AUTO", 0}, Pick{"TTYACM1", 2}, Pick{"ttyACM7", -1}, Pick{"", -1},
                          Pick{"Auto (ttyACM1)", 0}}) {
        SCOPED_TRACE(p.stored);
        EXPECT_EQ(TSettingsForm::PortItemIndex(items, p.stored), p.index);
    }
}

// Notes on the page: what does not parse or nests without end shows its text and never crashes.
TEST(ReleaseNotes, AnyPageShowsWhatCanBeRead)
{
    struct Case {
        const char* what;
        std::string html;
        const char* text;
        bool plain;
    };
    const Case cases[] = {
        {"plain page", "<html><body><h1>Version 2</h1><p>Faster reading.</p></body></html>", "Faster reading.", false},
        {"unclosed tags", "<h1>Fixes<ul><li>Port <b>list<li>Alarms", "Alarms", false},
        {"not HTML at all", "\x01\x02 just text \xff\xfe", "just text", false},
        {"script and remote style", "<script>alert(1)</script><link rel=stylesheet href='http://x/y.css'><p>Safe</p>",
         "Safe", false},
        {"nested without end", std::string(20000, '<') + "div>" + "deep", "deep", false},
        {"nested elements",
         [] {
             std::string s;
             for (int i = 0; i < 5000; ++i)
                 s += "<div>";
             return s + "bottom";
         }(),
         "bottom", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TReleaseNotesView view;
        int completed = 0;
        view.OnDocumentComplete = [&] { ++completed; };
        view.SetBounds(0, 0, 600, 400);
        view.LoadHtml(c.html);
        EXPECT_EQ(completed, 1);
        EXPECT_NE(view.VisibleText().find(c.text), std::string::npos) << view.VisibleText();
        EXPECT_EQ(view.PlainTextFallback(), c.plain);
        view.AddStyleSheet(TSettingsForm::kNotesStyle);
        EXPECT_EQ(completed, 1);
    }
    // A page longer than the view scrolls, within the page.
    TReleaseNotesView view;
    view.SetBounds(0, 0, 600, 200);
    std::string html;
    for (int i = 0; i < 40; ++i)
        html += "<p>Change " + std::to_string(i) + "</p>";
    view.LoadHtml(html);
    ASSERT_GT(view.ContentHeight(), 400);
    view.ScrollBy(100);
    EXPECT_EQ(view.ScrollTop(), 100);
    view.ScrollBy(100000);
    EXPECT_EQ(view.ScrollTop(), view.ContentHeight() - 200);
    view.ScrollBy(-100000);
    EXPECT_EQ(view.ScrollTop(), 0);
}

// ---- on screen

// Remembers the texts-changed notices it is sent.
class TextsRecorder : public TvgForm {
public:
    TextsRecorder() : TvgForm(nullptr) {}
    void Dispatch(TvgMessage& m) override
    {
        if (m.Msg == UM_TEXTS_CHANGED)
            ++count;
    }
    int count = 0;
};

std::string LanguageFile(const std::string& section, const std::vector<std::array<std::string, 3>>& texts)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LST_TRANSLATIONS lst_translations_name=\"" + section + "\">\n";
    for (const auto& [id, en, it] : texts)
        xml += "<TRANSLATION translation_ids=\"IDS_" + id +
               "\"><LST_VALUES><VALUE value_language=\"en-EN\" value_string=\"" + en +
               "\"/><VALUE value_language=\"it-IT\" value_string=\"" + it + "\"/></LST_VALUES></TRANSLATION>\n";
    return xml + "</LST_TRANSLATIONS>\n";
}

class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        dir = testfiles::FreshDir();
        const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
        fs::create_directories(dir + "/bin/Language");
        testfiles::WriteZip(dir + "/bin/jekcfgR.res",
                            {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                             {"modeltable.txt", testfiles::ReadFile((Fixtures / "project-models.txt").string())},
                             {"style.txt", testfiles::ReadFile(src + "style.txt")}});
        char runTemplate[] = "/tmp/jekrun.XXXXXX";
        ASSERT_NE(::mkdtemp(runTemplate), nullptr);
        run = runTemplate;
        SetFolderOverride(FolderKind::Runtime, run);
        SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
        SetFolderOverride(FolderKind::Documents, dir + "/Documents");
        SetFolderOverride(FolderKind::LocalAppData, dir + "/data");
        SetFolderOverride(FolderKind::Config, dir + "/config");
        SetSettingsRoot(SettingsScope::User, dir + "/config");
        SetSettingsRoot(SettingsScope::Machine, dir + "/etc");
        // An update service is configured (nothing listens there): the page then asks for checks.
        testfiles::WriteFile(dir + "/etc/JEK/Configurator.conf", "[Values]\nUpdateServer=https://127.0.0.1:1/\n");
        SetFormsFolder(std::string(JEK_SOURCE_DIR) + "/resources/forms");
        SetSysfsRoot((Fixtures / "sysfs-ports").string());
        testfiles::WriteFile(dir + "/bin/Language/common.xml",
                             LanguageFile("Common", {{"LANGUAGE_NAME", "English", "Italiano"}}));
        testfiles::WriteFile(
            dir + "/bin/Language/texts.xml",
            LanguageFile("SW Info", {{"HEADERTITLE", "Software configuration", "Configurazione software"},
                                     {"LANGUAGE", "Language :", "Lingua :"},
                                     {"SAVEBUTTON", "Save", "Salva"}}));
        testfiles::WriteFile(
            dir + "/bin/Language/menu.xml",
            LanguageFile("Main menu", {{"SOFTWARECFGBUTTON", "Software configuration", "Configurazione software"},
                                       {"SYSTEMCFGBUTTON", "System configuration", "Configurazione sistema"}}));
        CmdLineSwitches = {};
        Config = {};
        Preferences = {};
        ProjectData = {};
        ShellPages = {};
        TSettingsForm::ShownStatus = -1;
        watchdog = std::jthread([](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, stop, std::chrono::seconds(120), [] { return false; })) {
                if (stop.stop_requested())
                    return;
                ADD_FAILURE() << "the test did not end within 120 s; every loop was told to quit";
                TEventLoop::Instance().Quit(99);
            }
        });
    }
    void TearDown() override
    {
        watchdog = {};
        DestroyShellForms();
        AppUpdaterThread = nullptr;
        updater.reset();
        ShellPages = {};
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        SetFormsFolder("");
        SetSysfsRoot("");
        SetSettingsRoot(SettingsScope::User, "");
        SetSettingsRoot(SettingsScope::Machine, "");
        ClearFolderOverrides();
        fs::remove_all(run);
        vgStopBackend();
    }
    // Starts the program with its updaters switched off, then puts in their place an updater of the
    // test's own, never started, whose state the test sets.
    void Start()
    {
        SetShellArguments({"-nosplash", "-noswupdate", "-noexupdate"});
        CreateShellForms();
        MainForm->Show();
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm && !MainForm->StartTimer->Enabled(); }));
        updater = std::make_unique<TAppUpdaterThread>(true, true);
        AppUpdaterThread = updater.get();
        // A newer installer of this product in the store, with its release notes.
        TSoftwareUpdater& sw = updater->SoftwareUpdater();
        const std::string store = Config.SwUpdateDir;
        ASSERT_FALSE(store.empty());
        const std::string package = store + "/jekcfg-2.1.3.deb";
        updtest::BuildDeb(package, updtest::Fields("2.1.3.0-4", Config.BrandKey + ";" + Config.ProductKey));
        IniFile index;
        index.WriteString("jekcfg-2.1.3.deb", "Hash", Md5OfFile(package));
        index.Save(store + "/contents.ini");
        ASSERT_TRUE(sw.GatherProductInfo());
        std::vector<TUpdateNotification> notices;
        sw.CollectResult(1, notices);
        ASSERT_EQ(sw.Status, 4);
        testfiles::WriteFile(store + "/relnotes_" + sw.FindInstaller("")->Version.FullText() + ".html", kNotes);
    }
    // Opens the page from the menu, as a user does.
    void OpenSettings()
    {
        MainForm->ShowMenu();
        ASSERT_TRUE(gui::WaitFor([] { return MenuForm->Scene->PassCount() > 0; }));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SoftwareCfgButton"));
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == SettingsForm; }));
    }
    // Until the animations that end (a list's scroll) have ended; looping ones never do.
    static void Rest()
    {
        gui::WaitFor([] {
            if (!AniThread)
                return true;
            const auto& running = AniThread->Animations();
            return std::all_of(running.begin(), running.end(), [](const TvgAnimation* a) { return a->Loop(); });
        });
        gui::Settle();
    }
    // Sets the updaters' state and waits until the page shows it.
    void Show(int status, int remote, int firmware)
    {
        TSoftwareUpdater& sw = updater->SoftwareUpdater();
        sw.RemoteResult = remote;
        updater->ExtraCompUpdater().State = firmware;
        TSettingsForm::ShownStatus = -1;
        sw.Status = status;
        ASSERT_TRUE(gui::WaitFor([&] { return TSettingsForm::ShownStatus == status; }));
        ASSERT_TRUE(gui::WaitFor([] { return SettingsForm->Scene->UpdateRects().empty(); }));
        gui::WaitFor(gui::AnimationsAtRest);
    }
    // The release notes, shown in the notes layout's hosted view.
    static TReleaseNotesView* NotesView()
    {
        auto* host = SettingsControl<TvgNonVGLayout>("SwUpdateNotesNonVGLayout");
        return host ? dynamic_cast<TReleaseNotesView*>(host->NonVGControl()) : nullptr;
    }
    // The checking mark turns while it shows: the place pictures leave out.
    static std::vector<TWinRect> Turning()
    {
        TvgVisualObject& mark = *SettingsControl("SwUpdateIconCheckingPanel");
        if (!gui::IsShown(mark))
            return {};
        const TvgRect r = mark.AbsoluteRect();
        return {{int(r.Left) - 1, int(r.Top) - 1, int(r.Right) + 2, int(r.Bottom) + 2}};
    }
    static constexpr const char* kNotes =
        "<html><head><title>2.01.03</title><style>h2 { color: #1F3A5F; }</style></head><body>"
        "<h2>What changed in 2.01.03</h2><p>This version reads the module list faster and keeps the "
        "<b>links</b> of every module when a project is imported.</p>"
        "<ul><li>New: the serial port can be chosen on the settings page.</li>"
        "<li>Fixed: alarms with a long text are shown whole.</li>"
        "<li>Fixed: the program asks before it closes with unsaved changes.</li></ul>"
        "<p><i>Thank you for keeping your installation up to date.</i></p></body></html>";
    std::string dir;
    std::string run;
    std::unique_ptr<TAppUpdaterThread> updater;
    std::jthread watchdog;
};

TEST_F(SettingsPage, EachUpdaterStateShowsItsRows)
{
    Start();
    OpenSettings();
    EXPECT_EQ(SettingsControl<TvgLabel>("HeaderTitleLabel")->Text(), "Software configuration");
    // Every entry from outside asks for a check, telling the other programs.
    TSoftwareUpdater& sw = updater->SoftwareUpdater();
    EXPECT_EQ(sw.Request(), 2);
    EXPECT_EQ(sw.NotifyFlags(), 2u);
    EXPECT_EQ(SettingsControl<TvgLabel>("VersionLabel")->Text(), Config.ProductName + ": " + Config.VersionText);
    const float fwTop = SettingsForm->FwUpdateTop, bottomTop = SettingsForm->BottomTop;
    EXPECT_EQ(fwTop, 154);
    EXPECT_EQ(bottomTop, 214);

    struct Case {
        const char* name;
        int status, remote, firmware;
        bool row, checking, ok, ko, install, notes, fw;
        float fwY, bottomY;
        const char* text;
    };
    const Case cases[] = {
        {"checking", 3, 0, 0, true, true, false, false, false, false, false, 122, 150, "Checking..."},
        {"downloading", 142, 0, 0, true, true, false, false, false, false, false, 122, 150, "Downloading... 42%"},
        {"up-to-date", 2, 1, 0, true, false, true, false, false, false, false, 122, 150,
         "The current version is up to date"},
        {"server-error", 2, 2, 0, true, false, false, true, false, false, false, 122, 150,
         "An error occurred while connecting to the update server"},
        {"ready", 4, 1, 0, true, false, true, false, true, true, false, 154, 182,
         "Version 2.01.03 is ready to be installed"},
        {"ready-offline", 4, 2, 0, true, false, false, true, true, true, false, 154, 182,
         "An error occurred while connecting to the update server\nA pre-downloaded version 2.01.03 is ready to be "
         "installed"},
        // The install row hidden, new firmware files: both rows below move up by 32.
        {"firmware", 2, 1, 2, true, false, true, false, false, false, true, 122, 182,
         "The current version is up to date"},
        {"ready-firmware", 4, 1, 2, true, false, true, false, true, true, true, 154, 214,
         "Version 2.01.03 is ready to be installed"},
        {"off", 0, 0, 0, false, false, true, false, false, false, false, 122, 150, ""},
    };
    // The header's update button comes with the main window's next notice, once an update was ready.
    bool announced = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.status, c.remote, c.firmware);
        announced = announced || c.status == 4 || c.firmware == 2;
        ASSERT_TRUE(gui::WaitFor([&] {
            return SettingsControl("AppUpdateButton")->Visible() == announced &&
                   SettingsForm->Scene->UpdateRects().empty();
        }));
        EXPECT_EQ(gui::IsShown(*SettingsControl("SwUpdate1Layout")), c.row);
        EXPECT_EQ(SettingsControl("SwUpdateIconCheckingPanel")->Visible(), c.checking);
        EXPECT_EQ(SettingsControl("SwUpdateIconResultOkPanel")->Visible(), c.ok);
        EXPECT_EQ(SettingsControl("SwUpdateIconResultKoPanel")->Visible(), c.ko);
        EXPECT_EQ(gui::IsShown(*SettingsControl("SwUpdateInstallButton")), c.install);
        EXPECT_EQ(SettingsControl("SwUpdate2Layout")->Visible(), c.install);
        EXPECT_EQ(gui::IsShown(*SettingsControl("SwUpdateNotesLabel")), c.notes);
        EXPECT_EQ(gui::IsShown(*SettingsControl("FwUpdateLayout")), c.fw);
        EXPECT_EQ(SettingsControl("FwUpdateLayout")->Position()->Y(), c.fwY);
        EXPECT_EQ(SettingsControl("SwInfoBottomLayout")->Position()->Y(), c.bottomY);
        EXPECT_EQ(SettingsControl<TvgLabel>("SwUpdateStateLabel")->Text(), c.text);
        gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), std::string("settings-") + c.name, Turning());
    }

    // The updater's own error, and a status between the known ones keeps the text shown.
    sw.RepositoryDir = dir + "/missing";
    sw.ScanLocalRepository(true);
    sw.RepositoryDir = Config.SwUpdateDir;
    ASSERT_TRUE(gui::WaitFor([] { return TSettingsForm::ShownStatus == 1; }));
    EXPECT_EQ(SettingsControl<TvgLabel>("SwUpdateStateLabel")->Text(), "Unable to access local repository");
    EXPECT_FALSE(SettingsControl("SwUpdateIconResultOkPanel")->Visible());
    EXPECT_FALSE(SettingsControl("SwUpdateIconResultKoPanel")->Visible());
    sw.Status = 7;
    ASSERT_TRUE(gui::WaitFor([] { return TSettingsForm::ShownStatus == 7; }));
    EXPECT_EQ(SettingsControl<TvgLabel>("SwUpdateStateLabel")->Text(), "Unable to access local repository");

    // Hidden, the page stops its timer; shown again from the menu, it asks for a new check.
    ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "HomeButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    EXPECT_FALSE(SettingsForm->UpdateTimer->Enabled());
    sw.SetRequest(1, 3);
    sw.Status = 2;
    MainForm->ShowSettings();
    EXPECT_EQ(sw.Request(), 2);
    EXPECT_EQ(sw.Status, 3);
}

TEST_F(SettingsPage, ASwitchedOffUpdaterIsAskedNothingAndItsStatusShows)
{
    Start();
    TAppUpdaterThread off(false, false);
    off.SoftwareUpdater().Status = 2;
    AppUpdaterThread = &off;
    OpenSettings();
    EXPECT_EQ(off.SoftwareUpdater().Request(), 1);
    EXPECT_EQ(off.SoftwareUpdater().Status, 2);
    ASSERT_TRUE(gui::WaitFor([] { return TSettingsForm::ShownStatus == 2; }));
    EXPECT_EQ(SettingsControl<TvgLabel>("SwUpdateStateLabel")->Text(), "The current version is up to date");
    AppUpdaterThread = updater.get();
}

TEST_F(SettingsPage, UpdateButtonsStayShownWhenTheInstallerGoes)
{
    Start();
    TSoftwareUpdater& sw = updater->SoftwareUpdater();
    sw.Status = 2;
    gui::RunFor(1200);  // longer than the status poll: a button shown would be there by now
    EXPECT_FALSE(MenuControl("AppUpdateButton")->Visible());
    sw.Status = 4;
    ASSERT_TRUE(gui::WaitFor([] { return MenuControl("AppUpdateButton")->Visible(); }, 3000));
    EXPECT_TRUE(SettingsControl("AppUpdateButton")->Visible());
    sw.Status = 2;
    gui::RunFor(2200);  // two status polls: a button put away would be gone by now
    EXPECT_TRUE(MenuControl("AppUpdateButton")->Visible());
    EXPECT_TRUE(SettingsControl("AppUpdateButton")->Visible());
    // The menu's update button leads to the settings page with a fresh check.
    ASSERT_TRUE(gui::WaitFor([] { return MenuForm->Scene->UpdateRects().empty(); }));
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "AppUpdateButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == SettingsForm; }));
    EXPECT_EQ(sw.Request(), 2);
}

TEST_F(SettingsPage, SaveStoresThePortAndBroadcastsOnlyALanguageChange)
{
    Start();
    TextsRecorder recorder;
    Preferences.ComPort = "AUTO";
    OpenSettings();
    TSettingsForm& f = *SettingsForm;
    auto* portBox = SettingsControl<TvgStringComboBox>("ComPortComboBox");
    auto* languageBox = SettingsControl<TvgStringComboBox>("LanguageComboBox");
    TvgVisualObject* saveButton = SettingsControl("SwInfoSaveButton");
    const std::vector<std::string> ports{"Auto (ttyACM1)", "ttyACM0", "ttyACM1", "ttyACM10", "ttyACM2", "ttyUSB0"};
    ASSERT_EQ(portBox->Items().Count(), int(ports.size()));
    for (size_t i = 0; i < ports.size(); ++i)
        EXPECT_EQ(portBox->Items().Get(int(i)), ports[i]);
    EXPECT_EQ(portBox->ItemIndex(), 0);
    ASSERT_EQ(languageBox->Items().Count(), 2);
    EXPECT_EQ(languageBox->ItemIndex(), 0);
    EXPECT_FALSE(saveButton->Enabled());

    struct Case {
        const char* what;
        int language;  // item to choose, -1: as it is
        int port;
        int broadcasts;
        const char* stored;
        const char* title;
        bool keys;  // Save pressed by Tab and Space, not clicked
    };
    const Case cases[] = {
        {"port only", -1, 4, 0, "ttyACM2", "Software configuration", false},
        {"the language", 1, -1, 1, "ttyACM2", "Configurazione software", true},
        {"the same language again", 1, 0, 0, "auto", "Configurazione software", false},
        {"back to English", 0, 5, 1, "ttyUSB0", "Software configuration", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.count = 0;
        if (c.language >= 0) {
            ASSERT_TRUE(hands::Pick(*f.Scene, "LanguageComboBox", c.language));
        }
        if (c.port >= 0) {
            ASSERT_TRUE(hands::Pick(*f.Scene, "ComPortComboBox", c.port));
        }
        ASSERT_TRUE(saveButton->Enabled());
        ASSERT_TRUE(gui::WaitFor([&] { return f.Scene->UpdateRects().empty(); }));
        if (c.keys) {
            for (int tabs = 0; tabs < 20 && f.Scene->GetFocused() != saveButton; ++tabs)
                gui::PressKey(*MainForm->Window(), vk::Tab);
            ASSERT_EQ(f.Scene->GetFocused(), saveButton);
            gui::PressKey(*MainForm->Window(), vk::Space);
        } else {
            ASSERT_TRUE(gui::ClickObject(*f.Scene, "SwInfoSaveButton"));
        }
        ASSERT_TRUE(gui::WaitFor([&] { return !saveButton->Enabled(); }));
        // The ring goes on to the editor's first control, not nowhere (the next Tab at "back").
        EXPECT_EQ(f.Scene->GetFocused(), languageBox)
            << "the ring went to " << (f.Scene->GetFocused() ? f.Scene->GetFocused()->Name() : "nowhere");
        EXPECT_EQ(recorder.count, c.broadcasts);
        EXPECT_EQ(Preferences.ComPort, c.stored);
        const auto key = SettingsKey::OpenRead(SettingsScope::User, SettingsKeyPath());
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ReadString("ComPort").value_or(""), c.stored);
        // The page and the menu are titled in the chosen language.
        EXPECT_EQ(SettingsControl<TvgLabel>("HeaderTitleLabel")->Text(), c.title);
        EXPECT_EQ(MenuControl<TvgPathButton>("SoftwareCfgButton")->Text(), c.title);
    }
    ASSERT_TRUE(hands::Pick(*f.Scene, "LanguageComboBox", 1));
    ASSERT_TRUE(gui::ClickObject(*f.Scene, "SwInfoSaveButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return f.Scene->UpdateRects().empty(); }));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), "settings-italian", Turning());

    // The port list drops below its box, "Auto" first, the chosen port marked.
    ASSERT_TRUE(gui::ClickObject(*f.Scene, "ComPortComboBox"));
    TvgPopup* drop = portBox->DropDownPopup();
    ASSERT_TRUE(gui::WaitFor([&] {
        TvgPopupForm* list = drop->PopupForm();
        return drop->IsOpen() && list && list->Window() && list->Window()->Visible();
    }));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ScreenStill();
    // The list is a window of its own: the screen shows it over the page.
    gui::TPicture screen, page;
    ASSERT_TRUE(gui::XScreenshot(0, screen));
    const auto bounds = MainForm->Window()->ScreenBounds();
    page.Width = int(bounds.Right - bounds.Left);
    page.Height = int(bounds.Bottom - bounds.Top);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x)
            page.Cells.push_back(screen.At(int(bounds.Left) + x, int(bounds.Top) + y));
    gui::ExpectMatchesReference(page, "settings-port-list", Turning());
    gui::PressKey(*drop->PopupForm()->Window(), vk::Escape);
    ASSERT_TRUE(gui::WaitFor([&] { return !drop->IsOpen(); }));

    // A stored port that is not present and no choice made: Save keeps it.
    Preferences.ComPort = "ttyS9";
    MainForm->ShowMenu();
    MainForm->ShowSettings();
    EXPECT_EQ(portBox->ItemIndex(), -1);
    // Save as a user presses it once a choice enabled it; it is done when it turns off again.
    auto save = [&] {
        ASSERT_TRUE(saveButton->Enabled());
        ASSERT_TRUE(gui::WaitFor([&] { return f.Scene->UpdateRects().empty(); }));
        ASSERT_TRUE(gui::ClickObject(*f.Scene, "SwInfoSaveButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return !saveButton->Enabled(); }));
    };
    ASSERT_TRUE(hands::Pick(*f.Scene, "LanguageComboBox", 0));
    save();
    EXPECT_EQ(Preferences.ComPort, "ttyS9");

    // The port in use is a link the port list cannot show (as the demo's simulator is): the box names
    // it, listed last and chosen, and Save keeps it. Its path is longer than the box: the text stops
    // at the box's edge (no ink right of the box).
    std::filesystem::create_directories(dir + "/demo-profile-of-the-configurator");
    const std::string link = dir + "/demo-profile-of-the-configurator/interface-link";
    std::filesystem::create_symlink("/dev/null", link);
    Preferences.ComPort = link;
    MainForm->ShowMenu();
    MainForm->ShowSettings();
    ASSERT_EQ(portBox->Items().Count(), int(ports.size()) + 1);
    EXPECT_EQ(portBox->ItemIndex(), int(ports.size()));
    EXPECT_EQ(portBox->Items().Get(int(ports.size())), link);
    ASSERT_TRUE(gui::WaitFor([&] { return f.Scene->UpdateRects().empty(); }));
    gui::Settle();
    {
        const gui::TPicture p = gui::Composed(*f.Scene->Window());
        gui::SavePng(p, gui::ArtefactDir() / "settings-long-port.png");
        const TvgRect box = portBox->AbsoluteRect();
        // Text cells: dark in every channel (the focus ring around the box is blue).
        const auto dark = [&](int x, int y) {
            const uint32_t c = p.At(x, y);
            return ((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128;
        };
        int ink = 0, inside = 0;
        for (int y = int(box.Top) + 2; y < int(box.Bottom) - 2; ++y) {
            for (int x = int(box.Right) + 2; x < int(box.Right) + 200 && x < p.Width; ++x)
                ink += dark(x, y);
            for (int x = int(box.Left) + 4; x < int(box.Left) + 100; ++x)
                inside += dark(x, y);
        }
        EXPECT_EQ(ink, 0) << "text past the box";
        EXPECT_GT(inside, 20) << "the path's start in the box";
    }
    // Chosen again after another port was tried, it is what Save stores.
    ASSERT_TRUE(hands::Pick(*f.Scene, "ComPortComboBox", 0));
    ASSERT_TRUE(hands::Pick(*f.Scene, "ComPortComboBox", int(ports.size())));
    save();
    EXPECT_EQ(Preferences.ComPort, link);
}

// Lists longer than their drop-down: the wheel brings the last entry into view, the thumb is shorter
// than its track and sits at its end, and the last entry can be clicked.
TEST_F(SettingsPage, LongListsScrollToTheirLastEntry)
{
    // Fourteen USB ports and twelve languages, more than the eight rows a list shows.
    const std::string sysfs = run + "/sysfs";
    for (int i = 0; i < 14; ++i) {
        const std::string device = sysfs + "/devices/usb/" + std::to_string(i);
        testfiles::WriteFile(device + "/idVendor", "0403\n");
        testfiles::WriteFile(device + "/product", "USB serial\n");
        fs::create_directories(sysfs + "/class/tty/ttyACM" + std::to_string(i));
        fs::create_directory_symlink(device, sysfs + "/class/tty/ttyACM" + std::to_string(i) + "/device");
    }
    SetSysfsRoot(sysfs);
    Start();
    for (int i = 0; i < 10; ++i)
        TextHandler.Languages.push_back("x" + std::to_string(i) + "=Language " + std::to_string(i));
    Preferences.ComPort = "AUTO";
    OpenSettings();
    TSettingsForm& f = *SettingsForm;
    for (auto* combo : {SettingsControl<TvgStringComboBox>("ComPortComboBox"),
                        SettingsControl<TvgStringComboBox>("LanguageComboBox")}) {
        SCOPED_TRACE(combo->Name());
        const int last = combo->Items().Count() - 1;
        ASSERT_GE(last, 11);
        ASSERT_TRUE(gui::WaitFor([&] { return f.Scene->UpdateRects().empty(); }));
        ASSERT_TRUE(gui::ClickObject(*f.Scene, combo->Name()));
        TvgPopup* drop = combo->DropDownPopup();
        ASSERT_TRUE(gui::WaitFor([&] {
            TvgPopupForm* list = drop->PopupForm();
            return drop->IsOpen() && list && list->Window() && list->Window()->Visible() && drop->PopupScene();
        }));
        TvgCustomScene& scene = *drop->PopupScene();
        TvgComboListBox* list = combo->ListBox();
        TvgVisualObject* row = list->ItemByIndex(last);
        ASSERT_NE(row, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(scene, *list, x, y));
        TWindowSystem& ws = *TEventLoop::Instance().Windows();
        ws.InjectMouseMove(*scene.Window(), x, y);
        for (int notch = 0; notch < 40 && row->AbsoluteRect().Bottom > list->AbsoluteRect().Bottom + 0.5f; ++notch) {
            ws.InjectWheel(*scene.Window(), -1);
            gui::Settle();
            Rest();
        }
        ASSERT_LE(row->AbsoluteRect().Bottom, list->AbsoluteRect().Bottom + 0.5f) << "the wheel reaches the end";
        EXPECT_TRUE(gui::SavePng(gui::Composed(*scene.Window()),
                                 gui::ArtefactDir() / ("settings-" + combo->Name() + "-end.png")));
        auto* bar = dynamic_cast<TvgControl*>(list->FindResource("vsmallscrollbar"));
        ASSERT_NE(bar, nullptr);
        auto* track = dynamic_cast<TvgControl*>(bar->FindResource("vtrack"));
        ASSERT_NE(track, nullptr) << "a track that moves its thumb";
        auto* thumb = dynamic_cast<TvgVisualObject*>(track->FindResource("thumb"));
        ASSERT_NE(thumb, nullptr);
        const TvgRect t = thumb->AbsoluteRect(), whole = track->AbsoluteRect();
        const float height = whole.Bottom - whole.Top;
        EXPECT_LT(t.Bottom - t.Top, 0.8f * height) << "eight rows of twelve or more";
        EXPECT_GT(t.Top, whole.Top + 0.2f * height) << "the thumb moved down";
        EXPECT_GT(t.Bottom, whole.Bottom - 0.1f * height) << "and sits at the track's end";
        ASSERT_TRUE(gui::CentreOf(scene, *row, x, y));
        gui::Click(*scene.Window(), x, y);
        ASSERT_TRUE(gui::WaitFor([&] { return !drop->IsOpen(); }));
        EXPECT_EQ(combo->ItemIndex(), last) << "the last entry chosen";
    }
}

TEST_F(SettingsPage, ReleaseNotesOpenFromTheLinkAndBackReturnsWithoutACheck)
{
    Start();
    // Loaded with the menu shown, the page polls nothing; shown, it does.
    EXPECT_FALSE(SettingsForm->UpdateTimer->Enabled());
    OpenSettings();
    EXPECT_TRUE(SettingsForm->UpdateTimer->Enabled());
    Show(4, 1, 0);
    TSettingsForm& f = *SettingsForm;
    auto* tabs = SettingsControl<TvgTabControl>("TabControl");
    auto* title = SettingsControl<TvgLabel>("HeaderTitleLabel");
    TReleaseNotesView* notes = NotesView();
    ASSERT_NE(notes, nullptr);
    // The header's update button comes with the main window's next notice.
    ASSERT_TRUE(gui::WaitFor([&] { return SettingsControl("AppUpdateButton")->Visible(); }));
    ASSERT_TRUE(gui::ClickObject(*f.Scene, "SwUpdateNotesLabel"));
    ASSERT_TRUE(gui::WaitFor([&] { return tabs->ItemIndex() == 1; }));
    EXPECT_FALSE(f.UpdateTimer->Enabled());
    EXPECT_EQ(title->Text(), Config.ProductName + " 2.01.03 - What's new");
    EXPECT_NE(notes->VisibleText().find("reads the module list faster"), std::string::npos);
    EXPECT_GT(notes->ContentHeight(), 100);
    ASSERT_TRUE(gui::WaitFor([&] { return f.Scene->UpdateRects().empty(); }));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), "settings-release-notes");
    // Longer notes scroll with the wheel.
    notes->LoadHtml(std::string(kNotes) + std::string(kNotes) + kNotes);
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*f.Scene, *SettingsControl("SwUpdateNotesNonVGLayout"), x, y));
    TWindowSystem* ws = TEventLoop::Instance().Windows();
    ws->InjectMouseMove(*MainForm->Window(), x, y);
    ws->InjectWheel(*MainForm->Window(), -2);
    ASSERT_TRUE(gui::WaitFor([&] { return notes->ScrollTop() > 0; }));

    TSoftwareUpdater& sw = updater->SoftwareUpdater();
    sw.SetRequest(1, 3);
    sw.Status = 4;
    ASSERT_TRUE(gui::ClickObject(*f.Scene, "BackButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return tabs->ItemIndex() == 0; }));
    EXPECT_TRUE(f.UpdateTimer->Enabled());
    EXPECT_EQ(sw.Request(), 1);  // no new check
    EXPECT_EQ(title->Text(), "Software configuration");
    ASSERT_TRUE(gui::ClickObject(*f.Scene, "BackButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
}

// The install runs while the program runs: the row waits for it; only after success does the
// program close and start the new version; after a failure it keeps running and says why.
TEST_F(SettingsPage, InstallAsksThenInstallsAndClosesOnlyAfterSuccess)
{
    Start();
    OpenSettings();
    Show(4, 1, 0);
    TSoftwareUpdater& sw = updater->SoftwareUpdater();
    const std::string recorder = dir + "/bin/recorder.sh";
    testfiles::WriteFile(recorder,
                         "#!/bin/sh\nout=$1; shift\n{ pwd; echo \"$@\"; } > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    // Starts, waits until the test lets it go on, then fails as a broken package does.
    const std::string failing = dir + "/bin/failing.sh", release = dir + "/release";
    testfiles::WriteFile(failing, "#!/bin/sh\nwhile [ ! -e '" + release +
                                      "' ]; do sleep 0.05; done\n"
                                      "echo 'E: Sub-process /usr/bin/dpkg returned an error code (1)'\nexit 100\n");
    fs::permissions(failing, fs::perms::owner_all);
    sw.Elevate = {};
    const std::string installed = dir + "/installed", restarted = dir + "/restarted";
    sw.InstallCommand = {recorder, installed, "install", "-y", "{file}"};
    sw.Restart = {recorder, restarted, "again"};

    struct Case {
        const char* what;
        std::string installer;
        int answer;  // to the install question
        bool modified;
        int saveAnswer;  // to the save question
        bool installs;
        bool closes;
        const char* error;  // a dialog after the question
    };
    const Case cases[] = {
        {"answered No", recorder, mrNo, false, 0, false, false, nullptr},
        {"the save question cancelled", recorder, mrYes, true, mrCancel, false, false, nullptr},
        {"an installer that cannot start", dir + "/bin/no-such-installer", mrYes, false, 0, false, false,
         "The update could not be installed: /bin/no-such-installer: No such file or directory"},
        {"an installer that starts and fails", failing, mrYes, false, 0, false, false,
         "The update could not be installed: the installer ended with code 100: Sub-process /usr/bin/dpkg returned "
         "an error code (1)"},
        {"answered Yes", recorder, mrYes, false, 0, true, true, nullptr},
    };
    TEventLoop& loop = TEventLoop::Instance();
    // Answers each dialog from inside its modal loop with the key a user presses; lives as long as
    // the loop may still call it.
    struct Answerer {
        bool active = false;
        const Case* c = nullptr;
        std::vector<std::string> seen;
        std::function<void()> step;
    } a;
    a.step = [&loop, &a] {
        if (!a.active)
            return;
        TvgMessagePopup* popup = MainForm ? MainForm->MessagePopup() : nullptr;
        TvgCustomScene* scene =
            popup && popup->Scene() ? dynamic_cast<TvgCustomScene*>(popup->Scene()->GetComponent()) : nullptr;
        TvgForm* form = scene ? TvgForm::FormOf(scene->Owner()) : nullptr;
        if (scene && form && form->Window() && scene->PassCount() > 0) {
            const std::string text = gui::Find<TvgLabel>(*scene, "Message")->Text();
            if (a.seen.empty() || a.seen.back() != text) {
                a.seen.push_back(text);
                if (text.find(" is being installed") != std::string::npos)
                    gui::SavePng(gui::ScenePicture(*scene), gui::ArtefactDir() / "settings-install-close.png");
                const int result = a.seen.size() == 1 ? a.c->answer : a.c->modified ? a.c->saveAnswer : mrOk;
                // Return takes the default button (Yes, OK); Esc the cancelling one (No, Cancel).
                gui::PressKey(*form->Window(), result == mrYes || result == mrOk ? vk::Return : vk::Escape);
            }
        }
        loop.Add(DefaultClock().MonotonicMs() + 30, a.step);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loop.ResetQuit();
        ModuleSets.Modified = c.modified;
        sw.InstallCommand[0] = c.installer;
        fs::remove(release);
        a.c = &c;
        a.seen.clear();
        a.active = true;
        std::vector<std::string>& seen = a.seen;
        loop.Add(DefaultClock().MonotonicMs() + 30, a.step);
        // The click returns once the question (and what follows it) has been answered.
        ASSERT_TRUE(gui::WaitFor([] { return SettingsForm->Scene->UpdateRects().empty(); }));
        ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "SwUpdateInstallButton"));
        ASSERT_FALSE(seen.empty());
        // It closes only once the install has succeeded, and the question says so.
        EXPECT_EQ(seen[0], Config.ProductName +
                               " 2.01.03 will be installed. When the installation has succeeded, the program "
                               "closes and the new version starts. Would you like to continue?");
        if (c.installer == failing) {
            // Running: the row says so and the program stays until the installer ends.
            ASSERT_TRUE(gui::WaitFor([&] { return sw.InstallState == TSoftwareUpdater::Installing; }, 5000));
            EXPECT_EQ(SettingsControl<TvgLabel>("SwUpdateStateLabel")->Text(),
                      "Installing " + Config.ProductName + " 2.01.03...");
            EXPECT_TRUE(SettingsControl("SwUpdateIconCheckingPanel")->Visible());
            gui::WaitFor(gui::AnimationsAtRest);
            const auto shot = gui::ScenePicture(*SettingsForm->Scene);
            gui::SavePng(shot, gui::ArtefactDir() / "settings-installing.png");
            EXPECT_FALSE(loop.Quitting());
            // The pages wait: Back leads to no page where an edit could be made, the settings are
            // held.
            ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "BackButton"));
            gui::RunFor(200);  // a page left would be gone by now
            EXPECT_EQ(MainForm->CurrentPage, SettingsForm);
            EXPECT_FALSE(SettingsControl("LanguageComboBox")->Enabled());
            // The release notes, a page that Back could not leave now, do not open.
            EXPECT_TRUE(SettingsControl("SwUpdateNotesLabel")->Visible());
            EXPECT_FALSE(SettingsControl("SwUpdateNotesLabel")->Enabled());
            gui::ClickObject(*SettingsForm->Scene, "SwUpdateNotesLabel");
            gui::RunFor(200);
            EXPECT_EQ(SettingsControl<TvgTabControl>("TabControl")->ItemIndex(), 0);
            // Closing the window says what becomes of the install, and the program stays.
#ifdef JEK_CLOSE_WINDOW
            ASSERT_EQ(
                std::system(
                    (std::string(JEK_CLOSE_WINDOW) + " " + std::to_string(MainForm->Window()->NativeId())).c_str()),
                0);
#else
            MainForm->CloseRequested();
#endif
            ASSERT_TRUE(gui::WaitFor([&] { return seen.size() >= 2; }, 10000));
            EXPECT_TRUE(
                seen[1].starts_with(Config.ProductName + " 2.01.03 is being installed and the program stays open"))
                << seen[1];
            EXPECT_FALSE(loop.Quitting());
            testfiles::WriteFile(release, "");
        }
        if (c.error) {
            // The outcome comes after the question, while the program runs on.
            const size_t at = c.installer == failing ? 2 : 1;
            ASSERT_TRUE(gui::WaitFor([&] { return seen.size() > at; }, 10000));
            const std::string error = c.error;
            EXPECT_TRUE(seen[at].ends_with(error.substr(error.find(": ") + 2))) << seen[at];
            EXPECT_TRUE(seen[at].starts_with("The update could not be installed: ")) << seen[at];
            // Afterwards the page can be left again, and the release notes opened.
            EXPECT_TRUE(SettingsControl("BackButton")->Enabled());
            EXPECT_TRUE(SettingsControl("SwUpdateNotesLabel")->Enabled());
        }
        if (c.closes) {
            ASSERT_TRUE(gui::WaitFor([&] { return loop.Quitting(); }, 10000));
        }
        EXPECT_EQ(loop.Quitting(), c.closes);
        if (c.installs) {
            ASSERT_TRUE(gui::WaitFor([&] { return fs::exists(installed) && fs::exists(restarted); }, 10000));
            EXPECT_EQ(testfiles::ReadFile(installed), Config.SwUpdateDir + "\ninstall -y ./jekcfg-2.1.3.deb\n");
            EXPECT_EQ(testfiles::ReadFile(restarted), "/\nagain\n");
        } else {
            EXPECT_FALSE(fs::exists(installed));
        }
        a.active = false;
        gui::RunFor(100);  // the answerer's last turn runs out
    }
    ModuleSets.Modified = false;
}

// The store on a small file system filled to the last byte, with a FIFO given a package's name: a
// cycle still ends and offers the installer; an install that lacks room elsewhere says how much is
// missing and leaves the installed version alone; one that has it runs whole, though its words
// cannot be kept in the store, and the program ends. Needs root to mount.
TEST_F(SettingsPage, AFullStoreWithAFifoInItInstallsWholeOrSaysWhatIsMissing)
{
    Start();
    const std::string full = dir + "/full";
    fs::create_directories(full);
    if (::geteuid() != 0 || ::mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{full};
    // The installer of the store, unpacked 2.56 MB.
    auto fields = updtest::Fields("2.1.3.0-4", Config.BrandKey + ";" + Config.ProductKey);
    fields.push_back({"Installed-Size", "2500"});
    updtest::BuildDeb(full + "/jekcfg-2.1.3.deb", fields);
    IniFile index;
    index.WriteString("jekcfg-2.1.3.deb", "Hash", Md5OfFile(full + "/jekcfg-2.1.3.deb"));
    index.Save(full + "/contents.ini");
    ASSERT_EQ(::mkfifo((full + "/zz.deb").c_str(), 0600), 0);
    Config.SwUpdateDir = full;
    {
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    OpenSettings();
    TSoftwareUpdater& sw = updater->SoftwareUpdater();
    // A cycle of the updater's own thread, as after a sibling's notice: it ends, FIFO or not.
    sw.SetRequest(3, 0);
    std::thread cycle([&sw] { sw.Run(); });
    const bool ended = gui::WaitFor([&sw] { return sw.Request() == 0 && sw.Status == 4; }, 20000);
    if (!ended) {  // let the cycle go: this end of the FIFO is both a reader and a writer
        for (int i = 0; i < 2000 && sw.Request() != 0; ++i) {
            const int fd = ::open((full + "/zz.deb").c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    cycle.join();
    ASSERT_TRUE(ended) << "the cycle waited on the FIFO";
    ASSERT_EQ(sw.FindInstaller("")->Path, full + "/jekcfg-2.1.3.deb");
    ASSERT_TRUE(gui::WaitFor([] { return TSettingsForm::ShownStatus == 4; }));
    ASSERT_TRUE(gui::WaitFor([] { return gui::IsShown(*SettingsControl("SwUpdateInstallButton")); }));

    // Writes its words as the package tool does, and gives up when it cannot, as dpkg does.
    const std::string installer = dir + "/bin/wordy-installer";
    testfiles::WriteFile(installer, "#!/bin/sh\necho 'Unpacking jek-configurator' || exit 2\ntouch '" + dir +
                                        "/unpacked'\necho 'Setting up jek-configurator' || exit 2\ntouch '" + dir +
                                        "/configured'\n");
    fs::permissions(installer, fs::perms::owner_all);
    const std::string recorder = dir + "/bin/recorder.sh", restarted = dir + "/restarted";
    testfiles::WriteFile(recorder,
                         "#!/bin/sh\nout=$1; shift\n{ pwd; echo \"$@\"; } > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    sw.Elevate = {};
    sw.InstallCommand = {installer, "{file}"};
    sw.Restart = {recorder, restarted, "again"};
    sw.SpoolDir = dir + "/spool";
    sw.InstallDir = dir + "/usr";
    fs::create_directories(sw.SpoolDir);
    fs::create_directories(sw.InstallDir);

    TEventLoop& loop = TEventLoop::Instance();
    // Answers each box with the key a user presses: Return takes its default button (Yes, OK). Held
    // weakly by the turns the loop keeps, so a test that stops early leaves them nothing to touch.
    struct Answerer {
        bool active = false;
        std::vector<std::string> seen;
        std::function<void()> step;
    };
    const auto answerer = std::make_shared<Answerer>();
    Answerer& a = *answerer;
    a.step = [&loop, weak = std::weak_ptr<Answerer>(answerer)] {
        const auto held = weak.lock();
        if (!held || !held->active)
            return;
        Answerer& a = *held;
        TvgMessagePopup* popup = MainForm ? MainForm->MessagePopup() : nullptr;
        TvgCustomScene* scene =
            popup && popup->Scene() ? dynamic_cast<TvgCustomScene*>(popup->Scene()->GetComponent()) : nullptr;
        TvgForm* form = scene ? TvgForm::FormOf(scene->Owner()) : nullptr;
        if (scene && form && form->Window() && scene->PassCount() > 0) {
            const std::string text = gui::Find<TvgLabel>(*scene, "Message")->Text();
            if (a.seen.empty() || a.seen.back() != text) {
                a.seen.push_back(text);
                if (text.find("free space") != std::string::npos)
                    gui::SavePng(gui::ScenePicture(*scene), gui::ArtefactDir() / "settings-install-no-room.png");
                gui::PressKey(*form->Window(), vk::Return);
            }
        }
        loop.Add(DefaultClock().MonotonicMs() + 30, a.step);
    };
    struct Case {
        const char* what;
        std::function<int64_t(const std::string&)> free;
        bool installs;
        bool starts = true;  // the new version, after the install
    };
    const std::string spool = sw.SpoolDir, store = full;
    const Case cases[] = {
        // The copy and the program on one disk with 1 MB free (the store as it is).
        {"no room for the program",
         [store](const std::string& folder) -> int64_t { return folder == store ? -1 : 1'000'000; }, false},
        {"installed, but the new version does not start", nullptr, true, false},
        {"room everywhere but the store", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw.FreeSpace = c.free;
        sw.Restart = c.starts ? std::vector<std::string>{recorder, restarted, "again"}
                              : std::vector<std::string>{dir + "/bin/no-such-program"};
        fs::remove(dir + "/configured");
        a.seen.clear();
        a.active = true;
        loop.Add(DefaultClock().MonotonicMs() + 30, a.step);
        ASSERT_TRUE(gui::WaitFor([] { return SettingsForm->Scene->UpdateRects().empty(); }));
        ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "SwUpdateInstallButton"));
        ASSERT_FALSE(a.seen.empty());
        EXPECT_TRUE(a.seen[0].starts_with(Config.ProductName + " 2.01.03 will be installed.")) << a.seen[0];
        if (!c.starts) {
            // Installed: the box says so, and that this version runs on until it is closed.
            ASSERT_TRUE(gui::WaitFor([&] { return a.seen.size() >= 2; }, 10000));
            EXPECT_EQ(a.seen[1],
                      "The update has been installed, but the new version did not start. Close the "
                      "program and start it again to use the new version.");
            EXPECT_TRUE(fs::exists(dir + "/configured"));
            EXPECT_FALSE(loop.Quitting());
        } else if (c.installs) {
            ASSERT_TRUE(gui::WaitFor([&] { return loop.Quitting(); }, 10000)) << "the program did not end";
            ASSERT_TRUE(gui::WaitFor([&] { return fs::exists(restarted); }, 10000));
            EXPECT_TRUE(fs::exists(dir + "/configured")) << "the package was left half installed";
            EXPECT_EQ(sw.InstallState, TSoftwareUpdater::InstallSucceeded) << sw.InstallError();
            EXPECT_EQ(a.seen.size(), 1u) << a.seen.back();
        } else {
            ASSERT_TRUE(gui::WaitFor([&] { return a.seen.size() >= 2; }, 10000));
            EXPECT_EQ(a.seen[1], "The update could not be installed: 1.6 MB more free space is needed in " + spool);
            EXPECT_FALSE(fs::exists(dir + "/unpacked")) << "the installed version was touched";
            EXPECT_FALSE(loop.Quitting());
        }
        a.active = false;
        gui::RunFor(100);  // the answerer's last turn runs out
    }
}

// Without the elevating helper the page gives the command to install by hand on a line of its own:
// selected, it is the display's primary selection (a middle click pastes it), Ctrl+C copies it to the
// clipboard (another program reads both), Enter still closes the box.
TEST_F(SettingsPage, TheCommandForAManualInstallCanBeCopied)
{
    if (gui::Run("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "xclip is not installed";
    Start();
    OpenSettings();
    Show(4, 1, 0);
    TSoftwareUpdater& sw = updater->SoftwareUpdater();
    sw.RunsAsRoot = false;
    sw.Elevate = {"no-such-elevating-helper"};
    sw.InstallHelper = dir + "/bin/jekcfg-install";
    testfiles::WriteFile(sw.InstallHelper, "");
    const std::string command = sw.ManualInstallCommand();
    ASSERT_FALSE(command.empty());
    const std::string pasted = dir + "/pasted", primary = dir + "/primary";
    TEventLoop& loop = TEventLoop::Instance();
    struct Steps {
        int step = 0;
        std::string message, line;
        std::future<int> reader, primaryReader;
        std::function<void()> next;
    } st;
    st.next = [&] {
        TvgMessagePopup* popup = MainForm ? MainForm->MessagePopup() : nullptr;
        TvgCustomScene* scene =
            popup && popup->Scene() ? dynamic_cast<TvgCustomScene*>(popup->Scene()->GetComponent()) : nullptr;
        TvgForm* form = scene ? TvgForm::FormOf(scene->Owner()) : nullptr;
        auto* box = scene ? gui::Find<TvgCustomTextBox>(*scene, "SelectableLine") : nullptr;
        if (scene && form && form->Window() && scene->PassCount() > 0 && box && box->IsFocused()) {
            if (st.step == 0) {
                st.message = gui::Find<TvgLabel>(*scene, "Message")->Text();
                st.line = box->SelText();
                gui::SavePng(gui::ScenePicture(*scene), gui::ArtefactDir() / "settings-manual-install.png");
                st.primaryReader = std::async(std::launch::async, [primary] {
                    return gui::Run("timeout 10 xclip -o -selection primary > '" + primary + "'");
                });
                st.step = 1;
            } else if (st.step == 1 &&
                       st.primaryReader.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
                gui::PressKey(*form->Window(), 'C', ssCtrl);
                st.reader = std::async(std::launch::async, [pasted] {
                    return gui::Run("timeout 10 xclip -o -selection clipboard > '" + pasted + "'");
                });
                st.step = 2;
            } else if (st.step == 2 && st.reader.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
                gui::PressKey(*form->Window(), vk::Return);
                st.step = 3;
            }
        }
        if (st.step < 3)
            loop.Add(DefaultClock().MonotonicMs() + 30, st.next);
    };
    loop.Add(DefaultClock().MonotonicMs() + 30, st.next);
    // The click returns once the box has been closed.
    ASSERT_TRUE(gui::WaitFor([] { return SettingsForm->Scene->UpdateRects().empty(); }));
    ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "SwUpdateInstallButton"));
    ASSERT_EQ(st.step, 3) << "the box closed before its command was copied";
    EXPECT_EQ(st.reader.get(), 0);
    st.primaryReader.get();
    EXPECT_EQ(testfiles::ReadFile(primary), command) << "the selected line is not the primary selection";
    EXPECT_EQ(st.message, Config.ProductName +
                              " 2.01.03 cannot be installed from here: the program pkexec is missing.\n"
                              "Install it in a terminal with this command:");
    EXPECT_EQ(st.line, command) << "the command is not selected when the box opens";
    EXPECT_EQ(testfiles::ReadFile(pasted), command);
    EXPECT_NE(sw.InstallState, TSoftwareUpdater::Installing);
    EXPECT_EQ(MainForm->MessagePopup(), nullptr);
}

TEST_F(SettingsPage, RestartClosesAndStartsANewInstance)
{
    Start();
    OpenSettings();
    Show(2, 1, 2);
    // The program file is a stand-in that records being started.
    const std::string started = dir + "/started";
    testfiles::WriteFile(dir + "/bin/jekcfg",
                         "#!/bin/sh\npwd > '" + started + ".tmp'\nmv '" + started + ".tmp' '" + started + "'\n");
    fs::permissions(dir + "/bin/jekcfg", fs::perms::owner_all);
    TEventLoop::Instance().ResetQuit();
    ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "RestartButton"));
    ASSERT_TRUE(gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }));
    EXPECT_TRUE(ProjectData.Restart);
    EXPECT_TRUE(MainForm->RestartPending);
    // What the program does once its window has closed.
    DestroyShellForms();
    ASSERT_TRUE(RestartProgram());
    ASSERT_TRUE(gui::WaitFor([&] { return fs::exists(started); }, 10000));
    EXPECT_EQ(testfiles::ReadFile(started), dir + "/bin\n");
}

}  // namespace
