// The firmware upgrade dialog against the simulated component: a whole run on screen, the set-up's
// failures, the cases of one run (labels, questions, results, extraction failures, aborts), the
// estimate on a fake clock, and the question shown over the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "../../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "FirmwarePackages.h"
#include "FirmwareUpdaterFactory.h"
#include "FirmwareUpgradeForm.h"
#include "Hands.h"
#include "MainForm.h"
#include "PortEnum.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "VirtualDisplay.h"
#include "tools/fwsim/FirmwareSimulator.h"
#include "vg_buttons.h"
#include "vg_indicators.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_text_controls.h"

namespace fs = std::filesystem;
using TFirmware = TFirmwareUpgradeForm::TFirmwareToUpgrade;

namespace {

std::string Image(size_t size, char seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char(seed + (i * 7) % 251);
    return s;
}

// The share of a progress bar drawn in its fill's blue, along its middle row.
double FilledShare(const gui::TPicture& p, TvgVisualObject& bar)
{
    const TvgRect r = bar.AbsoluteRect();
    const int y = int((r.Top + r.Bottom) / 2);
    int filled = 0, cells = 0;
    for (int x = int(std::ceil(r.Left)); x < int(r.Right) && x < p.Width && y < p.Height; ++x, ++cells) {
        const uint32_t c = p.At(x, y);
        filled += int(c & 0xFF) - int((c >> 16) & 0xFF) > 80;
    }
    return cells ? double(filled) / cells : 0;
}

// Leaves a part that moves on its own (the bars' shine, the estimate) out of a compared picture.
void BlankOut(gui::TPicture& p, TvgVisualObject& o)
{
    const TvgRect r = o.AbsoluteRect();
    for (int y = std::max(0, int(r.Top) - 1); y < std::min(p.Height, int(std::ceil(r.Bottom)) + 1); ++y)
        for (int x = std::max(0, int(r.Left) - 1); x < std::min(p.Width, int(std::ceil(r.Right)) + 1); ++x)
            p.Cells[size_t(y) * p.Width + x] = 0xFF808080;
}

class FirmwareUpgrade : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        ResetScreenSlots();
        RegisterFirmwareUpgradeDialog();
        InstallScreenSlots();
        sim = std::make_shared<fwsim::Bench>();
        SetFirmwareUpdaterFactory(fwsim::FactoryOf(sim));
        // A package with a plain and an encrypted entry, and one entry inside a folder.
        const fs::path stage = fs::path(dir) / "stage";
        fs::create_directories(stage / "fw");
        std::ofstream(stage / "app.hex", std::ios::binary) << Image(70000, 'a');
        std::ofstream(stage / "boot.hex", std::ios::binary) << Image(9000, 'b');
        std::ofstream(stage / "fw" / "io.hex", std::ios::binary) << Image(5000, 'c');
        package = dir + "/meter.fwz";
        const std::string zip = "cd '" + stage.string() + "' && zip -q -X '" + package +
                                "' app.hex fw/io.hex && zip -q -X -P " + kFirmwarePackagePassword + " '" + package +
                                "' boot.hex";
        ASSERT_EQ(std::system(zip.c_str()), 0);
        // The port is a file that exists; the component never opens it here.
        port = dir + "/port";
        std::ofstream(port) << "";
    }
    // The program on screen, its port preference and log folder the test's.
    void Begin()
    {
        Start({"-nosplash"});
        WaitForMenu();
        Preferences.ComPort = port;
        Config.AppDataDir = dir + "/data";
    }
    void TearDown() override
    {
        SetDefaultClock(nullptr);
        ShellFixture::TearDown();
        SetFirmwareUpdaterFactory(nullptr);
        ResetScreenSlots();
    }
    static TFirmwareUpgradeForm* Form()
    {
        return dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
    }
    // The dialog's control of that name, and a label's text.
    template <class T>
    static T* Named(const std::string& name)
    {
        return hands::Named<T>(*Form()->vgScene, name);
    }
    static std::string TextOf(const std::string& label)
    {
        auto* l = Named<TvgLabel>(label);
        return l ? l->Text() : "<no " + label + ">";
    }
    TFirmware Record(const std::string& model, uint8_t address, const std::string& entry, int index = 0,
                     uint32_t count = 1, uint32_t size = 70000) const
    {
        TFirmware f;
        f.objectCode = 0x3501;
        f.modelName = model;
        f.address = address;
        f.kind = uint8_t(0x11 + index);
        f.bootLoaderVersion = 0x010002;
        f.applicationVersion = 0x020304;
        f.targetVersion = 0x020400;
        f.index = index;
        f.count = count;
        f.package = package;
        f.entry = entry;
        f.size = size;
        return f;
    }
    // Prepares a run whose questions are answered from the list (Yes when it runs out).
    void Prepare(const std::vector<TFirmware>& list)
    {
        TFirmwareUpgradeForm* form = Form();
        form->Ask = [this](int kind, uint16_t, const std::string& text) {
            asked.push_back({kind, text});
            if (onAsk)
                onAsk();
            if (answers.empty())
                return int(mrYes);
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        // The dialog keeps the caller's list, which must outlive the run.
        runList = list;
        form->InitUpgrade(runList);
    }
    // Starts a run without showing the dialog: its timer and the component's events run in the
    // test's loop.
    void StartHeadless(const std::vector<TFirmware>& list)
    {
        Prepare(list);
        Form()->FormShow(nullptr);
    }
    int RunHeadless(const std::vector<TFirmware>& list)
    {
        StartHeadless(list);
        EXPECT_TRUE(gui::WaitFor([] { return Form()->Finished(); }, 20000));
        const int result = Form()->OkResult();
        folder = Form()->TempFolder();
        Form()->FormHide(nullptr);
        return result;
    }

    std::shared_ptr<fwsim::Bench> sim;
    std::string package, folder, port;
    std::vector<TFirmware> runList;
    struct Question {
        int kind;
        std::string text;
    };
    std::vector<Question> asked;
    std::vector<int> answers;
    std::function<void()> onAsk;
};

TEST_F(FirmwareUpgrade, ThreeFirmwareOfTwoModulesRunToTheEndOnScreen)
{
    FieldBench field("small.json");
    Begin();
    Preferences.ComPort = field.SlavePath();
    TFirmwareUpgradeForm* form = Form();
    ASSERT_NE(form, nullptr);
    std::vector<TFirmware> list = {Record("Meter", 5, "app.hex", 0, 2), Record("Meter", 5, "boot.hex", 1, 2, 9000),
                                   Record("Breaker", 6, "fw/io.hex", 0, 1, 5000)};
    list[2].objectCode = 0x6010;
    sim->Plan.Actions = {{0, 20, 40}, {0, 10, 40}, {0, 10, 40}};
    std::vector<std::string> labels;
    sim->OnAction = [&](const fwsim::ActionArgs&) { labels.push_back(TextOf("DeviceLabel1")); };
    // A success gives the field module its new version, as a real upgrade would.
    sim->OnSuccess = [&](const fwsim::ActionArgs& a) {
        EXPECT_TRUE(field.Simulator().SetFirmware(a.DeviceAddress, a.ObjectCode, a.Kind, 0x020400));
    };
    form->InitUpgrade(list);
    const std::string workFolder = form->TempFolder();
    EXPECT_TRUE(fs::is_directory(workFolder));
    EXPECT_EQ(sim->InitPort, field.SlavePath());
    EXPECT_EQ(sim->InitLogFolder, dir + "/data");

    gui::When(
        [&] { return Named<TvgPathButton>("OkButton")->Visible(); },
        [&] {
            // The title bar shows the caption and its close element is hooked.
            auto* close =
                dynamic_cast<TvgCustomButton*>(Named<TvgBackground>("Background")->FindBinding("closebutton"));
            EXPECT_TRUE(close && close->OnClick);
            EXPECT_EQ(Named<TvgBackground>("Background")->GetBinding("caption").ToString(), "Firmware upgrade");
            // The end of the run as drawn: the state just set reaches the screen with the next pass.
            const auto passes = form->vgScene->PassCount();
            EXPECT_TRUE(gui::WaitFor(
                [&] { return form->vgScene->PassCount() > passes && form->vgScene->UpdateRects().empty(); }, 5000));
            // The bars' shine moves on its own: the bars are left out of the comparison.
            gui::TPicture done = gui::Composed(*form->Window());
            BlankOut(done, *Named<TvgProgressBar>("DeviceProgressBar"));
            BlankOut(done, *Named<TvgProgressBar>("OverallProgressBar"));
            gui::ExpectMatchesReference(done, "firmware-upgrade-done.png");
            EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton"));
        });
    EXPECT_EQ(form->ShowModal(), mrOk);

    EXPECT_EQ(TextOf("OverallLabel2"), "Upgraded firmware: 3, failed: 0, remaining: 0");
    EXPECT_EQ(labels, (std::vector<std::string>{"Upgrading Meter at address 5 (firmware 1/2)",
                                                "Upgrading Meter at address 5 (firmware 2/2)",
                                                "Upgrading Breaker at address 6"}));
    ASSERT_EQ(sim->Actions.size(), 3u);
    // Each file came out whole, plain or encrypted, named by its last path component.
    EXPECT_TRUE(sim->Actions[0].FileContent == Image(70000, 'a'));
    EXPECT_TRUE(sim->Actions[1].FileContent == Image(9000, 'b'));
    EXPECT_TRUE(sim->Actions[2].FileContent == Image(5000, 'c'));
    EXPECT_EQ(sim->Actions[2].PathHEX, workFolder + "/io.hex");
    EXPECT_EQ(sim->Actions[0].AppVersion, "2.3.4");
    EXPECT_EQ(sim->Actions[0].BootVersion, "1.0.2");
    EXPECT_EQ(sim->Actions[0].InterfaceAddress, 248);
    EXPECT_EQ(sim->Actions[2].DeviceAddress, 6);
    // The field simulator reports the new versions.
    auto application = [&](uint8_t group, uint16_t code, uint8_t kind) {
        for (const fieldsim::Firmware& f : field.Simulator().FirmwareOf(group, code))
            if (f.kind == kind)
                return f.application;
        return 0u;
    };
    EXPECT_EQ(application(5, 0x3501, 0x11), 0x020400u);
    EXPECT_EQ(application(5, 0x3501, 0x12), 0x020400u);
    EXPECT_EQ(application(6, 0x6010, 0x11), 0x020400u);
    EXPECT_FALSE(fs::exists(workFolder));
    EXPECT_EQ(sim->CountOf("CleanUp"), 1);
    EXPECT_EQ(sim->Released, 1);
}

// Two moments of a run that fails, as drawn: the second firmware standing still at 2 of its 5 packs,
// then the module refusing the rest and the user answering No (Escape typed on the display). The
// bars' filled parts are read from the picture, then the bars and the estimate are left out of the
// comparison with the references.
TEST_F(FirmwareUpgrade, AWriteStandingStillAndARunEndedByAFailureAsDrawn)
{
    Begin();
    TFirmwareUpgradeForm* form = Form();
    using O = fwsim::ActionScript::Outcome;
    sim->Plan.Actions = {{0, 5, 10, O::Success, ""}, {0, 2, 10, O::Error, "Device not responding", 5, 2}};
    const std::vector<TFirmware> list = {Record("Meter", 5, "app.hex", 0, 2),
                                         Record("Meter", 5, "boot.hex", 1, 2, 9000),
                                         Record("Breaker", 6, "fw/io.hex", 0, 1, 5000)};
    form->InitUpgrade(list);
    auto* deviceBar = Named<TvgProgressBar>("DeviceProgressBar");
    auto* overallBar = Named<TvgProgressBar>("OverallProgressBar");
    auto* estimate = Named<TvgLabel>("EtcLabel");
    ASSERT_TRUE(deviceBar && overallBar && estimate);
    // Painted as it stands: a pass after this look, or none needed. The pass for the change waited
    // on may have come before the look, and the bars' shine may keep asking for more on a loaded
    // machine, so neither a new pass nor an empty queue alone can be waited for.
    auto drawn = [form] {
        const auto passes = form->vgScene->PassCount();
        return gui::WaitFor(
            [&] { return form->vgScene->PassCount() > passes || (passes > 0 && form->vgScene->UpdateRects().empty()); },
            20000);
    };
    double midDevice = -1, midOverall = -1, endDevice = -1, endOverall = -1;
    std::string midText, question;
    gui::When([&] { return sim->Holding() && std::fabs(deviceBar->Value() - 0.4f) < 1e-4f; },
              [&] {
                  EXPECT_TRUE(drawn());
                  midText = TextOf("DeviceLabel1") + " | " + TextOf("DeviceLabel2") + " | " + TextOf("OverallLabel2");
                  gui::TPicture mid = gui::Composed(*form->Window());
                  gui::SavePng(mid, gui::ArtefactDir() / "firmware-upgrade-midrun-whole.png");
                  midDevice = FilledShare(mid, *deviceBar);
                  midOverall = FilledShare(mid, *overallBar);
                  for (TvgVisualObject* o :
                       {static_cast<TvgVisualObject*>(deviceBar), static_cast<TvgVisualObject*>(overallBar),
                        static_cast<TvgVisualObject*>(estimate)})
                      BlankOut(mid, *o);
                  gui::ExpectMatchesReference(mid, "firmware-upgrade-midrun.png");
                  sim->Resume();
              });
    OnDialog([&](TvgMessagePopup* popup) {
        for (const std::string& t : gui::TextsUnder(*popup))
            question += t + "\n";
        gui::WaitFor(gui::AnimationsAtRest);
        EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
    });
    gui::When([&] { return Named<TvgPathButton>("OkButton")->Visible(); },
              [&] {
                  EXPECT_TRUE(drawn());
                  gui::TPicture end = gui::Composed(*form->Window());
                  endDevice = FilledShare(end, *deviceBar);
                  endOverall = FilledShare(end, *overallBar);
                  BlankOut(end, *deviceBar);
                  BlankOut(end, *overallBar);
                  gui::ExpectMatchesReference(end, "firmware-upgrade-failed.png");
                  EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
              });
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(midText,
              "Upgrading Meter at address 5 (firmware 2/2) | Writing firmware (40 %) | "
              "Upgraded firmware: 1, failed: 0, remaining: 2");
    EXPECT_NEAR(midDevice, 0.4, 0.02);
    EXPECT_NEAR(midOverall, 1.4 / 3, 0.02);
    EXPECT_NE(
        question.find("An error occurred upgrading firmware 2/2 of Meter at address 5.\nError: Device not responding"),
        std::string::npos)
        << question;
    // No stopped the run after the failed firmware: the third never started.
    EXPECT_EQ(sim->Actions.size(), 2u);
    EXPECT_EQ(TextOf("DeviceLabel2"), "Device not responding");
    EXPECT_EQ(TextOf("OverallLabel2"), "Upgraded firmware: 1, failed: 1, remaining: 1");
    EXPECT_NEAR(endDevice, 0.4, 0.02);
    EXPECT_NEAR(endOverall, 2.0 / 3, 0.02);
}

TEST_F(FirmwareUpgrade, ProgramsOwnComponentIsMissingAndNothingStarts)
{
    Begin();
    SetFirmwareUpdaterFactory(nullptr);
    const std::vector<TFirmware> list = {Record("Meter", 5, "app.hex")};
    try {
        Form()->InitUpgrade(list);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "No firmware-update component is installed on this computer.");
    }
    EXPECT_EQ(Form()->TempFolder(), "");
}

TEST_F(FirmwareUpgrade, SetUpFailsWithItsTextAndKeepsNothing)
{
    Begin();
    const std::string existing = Preferences.ComPort;
    struct Case {
        const char* what;
        std::string port;
        int init;
        const char* error;  // nullptr: it succeeds
    } cases[] = {
        {"existing device path", existing, 0, nullptr},
        {"auto without an Interface", "AUTO", 0, "Invalid COM port"},
        {"a port name that is not there", "COM12", 0, "Invalid COM port"},
        {"empty", "", 0, "Invalid COM port"},
        {"Init 4", existing, 4, "XML file does not exist"},
        {"Init 20", existing, 20, "Unknow error"},
    };
    SetSysfsRoot(dir + "/nosysfs");
    const std::vector<TFirmware> list = {Record("Meter", 5, "app.hex")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preferences.ComPort = c.port;
        sim->Plan.InitResult = c.init;
        const int made = sim->Made, released = sim->Released;
        std::string error;
        try {
            Form()->InitUpgrade(list);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(sim->Made, made + 1);
        if (c.error) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(sim->Released, released + 1);
            EXPECT_EQ(Form()->TempFolder(), "");
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(sim->InitPort, existing);
            EXPECT_TRUE(fs::is_directory(Form()->TempFolder()));
            Form()->FormHide(nullptr);
        }
    }
    SetSysfsRoot("");
}

TEST_F(FirmwareUpgrade, RunsEndAsTheirFirmwareAndAnswersSay)
{
    Begin();
    using O = fwsim::ActionScript::Outcome;
    const fwsim::ActionScript ok{0, 3, 5, O::Success, ""}, failing{0, 3, 5, O::Error, "Device not responding"};
    auto three = [&] {
        return std::vector<TFirmware>{Record("Meter", 5, "app.hex", 0, 3), Record("Meter", 5, "boot.hex", 1, 3),
                                      Record("Meter", 5, "app.hex", 2, 3)};
    };
    auto five = [&] {
        std::vector<TFirmware> l;
        for (int i = 0; i < 5; ++i)
            l.push_back(Record("Switch", 9, "app.hex", 0, 1));
        return l;
    };
    struct Case {
        const char* what;
        std::vector<TFirmware> list;
        std::vector<fwsim::ActionScript> actions;
        std::vector<int> answers;
        int result;
        size_t actionsRun;
        std::vector<std::string> questions;  // each must hold this text
        const char* counters;
    } cases[] = {
        {"one firmware",
         {Record("Meter", 5, "app.hex")},
         {ok},
         {},
         mrOk,
         1,
         {},
         "Upgraded firmware: 1, failed: 0, remaining: 0"},
        {"one firmware fails",
         {Record("Meter", 5, "app.hex")},
         {failing},
         {mrYes},
         mrCancel,
         1,
         {"An error occurred upgrading firmware of Meter at address 5.\nError: Device not responding\n\nWould you like "
          "to continue to upgrade other firmware?"},
         "Upgraded firmware: 0, failed: 1, remaining: 0"},
        {"second of three fails, Yes",
         three(),
         {ok, failing, ok},
         {mrYes},
         mrCancel,
         3,
         {"An error occurred upgrading firmware 2/3 of Meter at address 5.\nError: Device not responding"},
         "Upgraded firmware: 2, failed: 1, remaining: 0"},
        {"No after the first of five",
         five(),
         {failing},
         {mrNo},
         mrCancel,
         1,
         {"Error: Device not responding"},
         "Upgraded firmware: 0, failed: 1, remaining: 4"},
        {"all fail, always Yes",
         three(),
         {failing, {3}, {12}},
         {},
         mrCancel,
         3,
         {"Error: Device not responding", "Error: Mismatched firmware version", "Error: Unknown error"},
         "Upgraded firmware: 0, failed: 3, remaining: 0"},
        {"missing entry",
         {Record("Meter", 5, "none.hex")},
         {},
         {},
         mrCancel,
         0,
         {"Error: Unable to locate firmware file"},
         "Upgraded firmware: 0, failed: 1, remaining: 0"},
        {"unreadable package",
         {[&] {
             auto r = Record("Meter", 5, "app.hex");
             r.package = dir + "/none.fwz";
             return r;
         }()},
         {},
         {},
         mrCancel,
         0,
         {"Error: Unable to open archive file"},
         "Upgraded firmware: 0, failed: 1, remaining: 0"},
        {"entry naming a folder",
         {Record("Meter", 5, "fw/")},
         {},
         {},
         mrCancel,
         0,
         {"Error: Error opening firmware file"},
         "Upgraded firmware: 0, failed: 1, remaining: 0"},
        {"climbing entry",
         {Record("Meter", 5, "../..")},
         {},
         {},
         mrCancel,
         0,
         {"Error: Error opening firmware file"},
         "Upgraded firmware: 0, failed: 1, remaining: 0"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->Plan.Actions = c.actions;
        sim->Actions.clear();
        asked.clear();
        answers = c.answers;
        EXPECT_EQ(RunHeadless(c.list), c.result);
        EXPECT_EQ(sim->Actions.size(), c.actionsRun);
        ASSERT_EQ(asked.size(), c.questions.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].kind, 1);
            EXPECT_NE(asked[i].text.find(c.questions[i]), std::string::npos) << asked[i].text;
        }
        // The counters stay as they were shown with the question.
        EXPECT_EQ(TextOf("OverallLabel2"), c.counters);
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(FirmwareUpgrade, BadProgressReportsChangeNothing)
{
    Begin();
    sim->Plan.Actions = {{0, 0, 5, fwsim::ActionScript::Outcome::None, ""}};
    StartHeadless({Record("Meter", 5, "app.hex")});
    TFirmwareUpgradeForm* form = Form();
    ASSERT_TRUE(gui::WaitFor([&] { return sim->Actions.size() == 1; }));
    form->UpgradeProgress(nullptr, 2, 4);
    EXPECT_FLOAT_EQ(Named<TvgProgressBar>("DeviceProgressBar")->Value(), 0.5f);
    for (auto [current, total] : {std::pair{0, 4}, {5, 4}, {-1, 4}, {1, 0}, {3, -3}}) {
        form->UpgradeProgress(nullptr, current, total);
        EXPECT_FLOAT_EQ(Named<TvgProgressBar>("DeviceProgressBar")->Value(), 0.5f) << current << "/" << total;
        EXPECT_FLOAT_EQ(Named<TvgProgressBar>("OverallProgressBar")->Value(), 0.5f);
    }
    form->FormHide(nullptr);
}

TEST_F(FirmwareUpgrade, AbortEndsAtTheOutcomeOrAfterItsBoundAndStartsNothingMore)
{
    Begin();
    using O = fwsim::ActionScript::Outcome;
    for (O end : {O::Error, O::None}) {
        SCOPED_TRACE(end == O::Error ? "outcome comes" : "outcome never comes");
        FakeClock clock(DefaultClock().MonotonicMs());
        SetDefaultClock(&clock);
        sim->Plan.Actions = {{0, 100, 1000, end, "Device not responding"}};
        sim->Actions.clear();
        sim->Calls.clear();
        asked.clear();
        answers = {mrYes};
        StartHeadless({Record("Meter", 5, "app.hex"), Record("Meter", 6, "app.hex")});
        TFirmwareUpgradeForm* form = Form();
        for (int i = 0; i < 50 && sim->Actions.empty(); ++i) {
            clock.Advance(1);
            TEventLoop::Instance().ProcessPending();
        }
        ASSERT_EQ(sim->Actions.size(), 1u);
        form->AbortButtonClick(nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, 0);
        EXPECT_EQ(asked[0].text,
                  "Aborting firmware upgrading procedure may cause module failure.\nAre you sure you "
                  "want to abort upgrading procedure?");
        EXPECT_EQ(sim->CountOf("StopUpgrade"), 1);
        // A second press, or Escape's way, asks nothing.
        form->AbortButtonClick(nullptr);
        form->CloseButtonClick(nullptr);
        EXPECT_EQ(asked.size(), 1u);
        if (end == O::None) {
            clock.Advance(TFirmwareUpgradeForm::kAbortBoundMs - 1);
            TEventLoop::Instance().ProcessPending();
            EXPECT_FALSE(form->Finished());
            clock.Advance(1);
        }
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Instance().ProcessPending();
        EXPECT_TRUE(form->Finished());
        EXPECT_EQ(form->OkResult(), mrAbort);
        EXPECT_TRUE(Named<TvgPathButton>("OkButton")->Visible());
        // The aborted firmware is not counted, and no other one started.
        EXPECT_EQ(TextOf("OverallLabel2"), "Upgraded firmware: 0, failed: 0, remaining: 2");
        clock.Advance(60000);
        TEventLoop::Instance().ProcessPending();
        EXPECT_EQ(sim->Actions.size(), 1u);
        form->FormHide(nullptr);
        SetDefaultClock(nullptr);
    }
}

TEST_F(FirmwareUpgrade, OutcomeDuringTheQuestionWaitsForTheAnswer)
{
    Begin();
    // Abort is clicked on the dialog while the first firmware's write stands still; the write goes
    // on once the question is open and its outcome comes then. With No the run goes on only after
    // the answer, and the second firmware starts then.
    sim->Plan.Actions = {{0, 2, 5, fwsim::ActionScript::Outcome::Success, "", 0, 1}};
    answers = {mrNo};
    bool outcomeDuringQuestion = false;
    onAsk = [&] {
        const size_t before = sim->Actions.size();
        sim->Resume();
        gui::RunFor(200);  // the outcome or a field action would have come by now
        outcomeDuringQuestion =
            TextOf("OverallLabel2").find("Upgraded firmware: 0") != std::string::npos && sim->Actions.size() == before;
    };
    Prepare({Record("Meter", 5, "app.hex"), Record("Meter", 6, "app.hex")});
    TFirmwareUpgradeForm* form = Form();
    gui::When([&] { return sim->Holding() && form->Window() && form->vgScene->PassCount() > 0; },
              [&] {
                  EXPECT_TRUE(gui::ClickObject(*form->vgScene, "AbortButton"));
                  EXPECT_EQ(asked.size(), 1u) << "the click asked nothing";
              });
    gui::When([&] { return form->Finished() && Named<TvgPathButton>("OkButton")->Visible(); },
              [&] { EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton")); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(outcomeDuringQuestion);
    EXPECT_EQ(form->OkResult(), mrOk);
    EXPECT_EQ(sim->Actions.size(), 2u);
}

TEST_F(FirmwareUpgrade, EstimateSettlesBeforeItIsShown)
{
    Begin();
    FakeClock clock(DefaultClock().MonotonicMs());
    SetDefaultClock(&clock);
    sim->Plan.Actions = {{0, 0, 5, fwsim::ActionScript::Outcome::None, ""}};
    StartHeadless({Record("Meter", 5, "app.hex", 0, 1, 10000)});
    TFirmwareUpgradeForm* form = Form();
    for (int i = 0; i < 50 && sim->Actions.empty(); ++i) {
        clock.Advance(1);
        TEventLoop::Instance().ProcessPending();
    }
    ASSERT_EQ(sim->Actions.size(), 1u);
    form->UpgradeProgress(nullptr, 1, 10000);
    // One byte a pack: the estimate is remaining x elapsed / done.
    struct Step {
        int64_t atMs;
        int pack;
        const char* shown;
    } steps[] = {
        {1000, 79, "Estimated time of completion:  calculating..."},    // 125.6 s, nothing before it
        {1500, 120, "Estimated time of completion:  calculating..."},   // the same second: unchanged
        {2000, 157, "Estimated time of completion:  2 min, 5 s"},       // 125.4 s, steady
        {3000, 666, "Estimated time of completion:  calculating..."},   // 42.0 s, jumped
        {4000, 866, "Estimated time of completion:  42 s"},             // 42.2 s
        {5000, 4000, "Estimated time of completion:  calculating..."},  // 7.5 s
        {6000, 4444, "Estimated time of completion:  < 10 s"},          // 7.5 s
    };
    int64_t now = 0;
    for (const Step& s : steps) {
        clock.Advance(s.atMs - now);
        now = s.atMs;
        form->UpgradeProgress(nullptr, s.pack, 10000);
        EXPECT_EQ(TextOf("EtcLabel"), s.shown) << s.atMs;
    }
    form->FormHide(nullptr);
    SetDefaultClock(nullptr);
}

TEST_F(FirmwareUpgrade, QuestionShowsOverTheDialogAndTakesEnterAndEscape)
{
    Begin();
    TFirmwareUpgradeForm* form = Form();
    const fwsim::ActionScript failing{0, 3, 20, fwsim::ActionScript::Outcome::Error, "Device not responding"};
    sim->Plan.Actions = {failing, failing, failing};
    const std::vector<TFirmware> list = {Record("Meter", 5, "app.hex", 0, 3), Record("Meter", 5, "app.hex", 1, 3),
                                         Record("Meter", 5, "app.hex", 2, 3)};
    form->InitUpgrade(list);
    int questions = 0;
    bool popupOnTop = false;
    std::function<void()> closeWhenDone;
    // After a time-out the body returns with the close timer or the answer still queued: they run
    // later (the fixture's tear-down pumps the loop) and must not reach this body's locals then.
    const auto live = std::make_shared<bool>(true);
    const struct Ended {
        std::shared_ptr<bool> live;
        ~Ended() { *live = false; }
    } ended{live};

    // First question: Enter takes the default button (Yes); second: Escape gives No.
    std::function<void(TvgMessagePopup*)> answer = [&, live](TvgMessagePopup* popup) {
        if (!*live)
            return;
        ++questions;
        TWindow* w = PopupWindow(popup);
        ASSERT_NE(w, nullptr);
        if (questions == 1) {
            // The question belongs to the dialog (so it takes input while the dialog is modal)
            // and stands over it.
            const gui::TPicture mine = gui::Composed(*w);
            const TWinRect at = w->ScreenBounds(), d = form->Window()->ScreenBounds();
            popupOnTop = w->Owner() == form->Window() && at.Left < d.Right && d.Left < at.Right && at.Top < d.Bottom &&
                         d.Top < at.Bottom;
            gui::TPicture onMain = WithPopup(popup);
            {
                // The overall bar shows through the question's shadow here too, where its progress varies.
                const TWinRect m = MainForm->Window()->ScreenBounds();
                const TvgRect r = Named<TvgProgressBar>("OverallProgressBar")->AbsoluteRect();
                const int ox = d.Left - m.Left, oy = d.Top - m.Top;
                for (int y = std::max(0, int(r.Top) - 1 + oy);
                     y < std::min(onMain.Height, int(std::ceil(r.Bottom)) + 1 + oy); ++y)
                    for (int x = std::max(0, int(r.Left) - 1 + ox);
                         x < std::min(onMain.Width, int(std::ceil(r.Right)) + 1 + ox); ++x)
                        onMain.Cells[size_t(y) * onMain.Width + x] = 0xFF808080;
            }
            gui::SavePng(onMain, gui::ArtefactDir() / "firmware-upgrade-error-question-main.png");
            gui::TPicture dialog = gui::Composed(*form->Window());
            for (int y = 0; y < mine.Height; ++y)
                for (int x = 0; x < mine.Width; ++x) {
                    const int dx = x + at.Left - d.Left, dy = y + at.Top - d.Top;
                    if (dx >= 0 && dy >= 0 && dx < dialog.Width && dy < dialog.Height)
                        dialog.Cells[size_t(dy) * dialog.Width + dx] = mine.At(x, y);
                }
            // How far the overall bar came before the failure depends on the pace of the run; it shows
            // below the question (also through the question's own shadow), the device bar is under it.
            BlankOut(dialog, *Named<TvgProgressBar>("OverallProgressBar"));
            gui::SavePng(dialog, gui::ArtefactDir() / "firmware-upgrade-error-question.png");
            gui::PressKey(*w, vk::Return);
            OnDialog(answer);
        } else {
            gui::PressKey(*w, vk::Escape);
            // Once the run has ended, Escape on the dialog closes it as OK would.
            closeWhenDone = [&, live] {
                if (!*live)
                    return;
                if (form->Finished() && form->Window())
                    gui::PressKey(*form->Window(), vk::Escape);
                else
                    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, closeWhenDone);
            };
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, closeWhenDone);
        }
    };
    OnDialog(answer);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(popupOnTop);
    EXPECT_EQ(sim->Actions.size(), 2u);
    EXPECT_EQ(TextOf("OverallLabel2"), "Upgraded firmware: 0, failed: 2, remaining: 1");
    // The question's pictures, saved while it stood, against their references (compared here, once the
    // dialog has ended, so that the answers keep their pace).
    for (const char* name : {"firmware-upgrade-error-question-main.png", "firmware-upgrade-error-question.png"}) {
        gui::TPicture shown;
        ASSERT_TRUE(gui::LoadPng(gui::ArtefactDir() / name, shown)) << name;
        gui::ExpectMatchesReference(shown, name);
    }
}

class BoxOverTheFirmwareDialog : public FirmwareUpgrade {};

// The error question over the firmware dialog, as the display shows it: it stands above the dialog
// and its clear corners show the dialog, not the page beneath the dialog; Enter typed on the
// display's keyboard answers it, and afterwards the dialog has the keyboard (Escape ends it).
TEST_F(BoxOverTheFirmwareDialog, ItStandsOnTheDialogAndGivesItTheKeyboardBack)
{
    Begin();
    // The dialog is centred on the main window as the program has it when it shows: under a window
    // manager, once the manager has put the main window where it stands.
    ASSERT_TRUE(gui::Placed(*MainForm->Window()));
    TFirmwareUpgradeForm* form = Form();
    sim->Plan.Actions = {{0, 3, 20, fwsim::ActionScript::Outcome::Error, "Device not responding"}};
    const std::vector<TFirmware> list = {Record("Meter", 5, "app.hex")};  // the dialog keeps it
    form->InitUpgrade(list);
    int questions = 0;
    gui::TPicture dialogDuring, dialogAfter;
    TWinRect dialogAt{};
    int boxBottom = 0;
    bool escaped = false;
    std::function<void()> closeWhenDone;
    const auto live = std::make_shared<bool>(true);
    const struct Ended {
        std::shared_ptr<bool> live;
        ~Ended() { *live = false; }
    } ended{live};
    OnDialog([&, live](TvgMessagePopup* popup) {
        if (!*live)
            return;
        ++questions;
        TWindow* w = PopupWindow(popup);
        ASSERT_NE(w, nullptr);
        gui::ScreenStill();
        gui::WaitFor(gui::AnimationsAtRest);
        const TWinRect b = w->ScreenBounds(), d = form->Window()->ScreenBounds(),
                       m = MainForm->Window()->ScreenBounds();
        gui::TPicture screen;
        ASSERT_TRUE(gui::ScreenRegion(b.Left, b.Top, b.Width(), b.Height(), screen));
        gui::TPicture whole;
        if (gui::ScreenRegion(m.Left, m.Top, m.Width(), m.Height(), whole))
            gui::SavePng(whole,
                         gui::ArtefactDir() /
                             ("firmware-error-question-on-screen" +
                              std::string(WindowManagerName().empty() ? "" : "-" + WindowManagerName()) + ".png"));
        // The box's own picture lies on the screen where it stands: it is on top.
        const gui::TPicture mine = gui::Composed(*w);
        int same = 0, inner = 0;
        for (int y = 8; y < mine.Height - 8; y += 3)
            for (int x = 8; x < mine.Width - 8; x += 3, ++inner)
                same += gui::ChannelDistance(mine.At(x, y), screen.At(x, y)) < 40;
        EXPECT_GT(same, inner * 9 / 10) << "the question is not on top of the screen";
        // The dialog stands centred over the main window's client area, as the server has them.
        TWinRect dialogOnServer{}, mainOnServer{};
        EXPECT_TRUE(gui::ServerBounds(*form->Window(), dialogOnServer) &&
                    gui::ServerBounds(*MainForm->Window(), mainOnServer));
        EXPECT_TRUE(gui::CentredOn(dialogOnServer, mainOnServer));
        // The dialog's part below the box as the screen shows it, and the page beneath the dialog.
        dialogAt = d;
        boxBottom = b.Bottom;
        gui::ScreenRegion(d.Left, d.Top, d.Width(), d.Height(), dialogDuring);
        EXPECT_EQ(gui::Run("xdotool key Return"), 0);
        // Once the run has ended, the dialog has the keys: Escape closes it.
        closeWhenDone = [&, live] {
            if (!*live)
                return;
            if (form->Finished()) {
                gui::WaitFor(gui::AnimationsAtRest);
                dialogAfter = gui::Composed(*form->Window());  // enabled again: opaque
                escaped = gui::Run("xdotool key Escape") == 0;
            } else
                TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 50, closeWhenDone);
        };
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 50, closeWhenDone);
    });
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    // Ended by the test after a bound, so that it never hangs.
    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 30000, [form, live] {
        if (*live && form->Modal())
            form->SetModalResult(mrAbort);
    });
    EXPECT_EQ(form->ShowModal(), mrCancel) << "Escape did not end the dialog after the question";
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(escaped);
    // Where the dialog is blank once the question is gone, the screen showed that blank under the
    // question too, not the page through a faded dialog. The button changes its text at the end of
    // the run: its place is left out.
    ASSERT_FALSE(dialogDuring.Cells.empty() || dialogAfter.Cells.empty());
    gui::SavePng(dialogDuring, gui::ArtefactDir() / "firmware-dialog-under-question.png");
    gui::SavePng(dialogAfter, gui::ArtefactDir() / "firmware-dialog-after-question.png");
    const TvgRect button = Named<TvgPathButton>("AbortButton")->AbsoluteRect();
    auto light = [](uint32_t c) { return ((c >> 16) & 0xFF) >= 250 && ((c >> 8) & 0xFF) >= 250 && (c & 0xFF) >= 250; };
    int looked = 0, through = 0;
    for (int y = std::max(0, boxBottom + 12 - dialogAt.Top); y < std::min(dialogDuring.Height, dialogAfter.Height) - 20;
         ++y)
        for (int x = 20; x < std::min(dialogDuring.Width, dialogAfter.Width) - 20; ++x) {
            if (!light(dialogAfter.At(x, y)) ||
                (x >= button.Left - 2 && x < button.Right + 2 && y >= button.Top - 2 && y < button.Bottom + 2))
                continue;
            ++looked;
            through += gui::ChannelDistance(dialogDuring.At(x, y), dialogAfter.At(x, y)) > 6;
        }
    EXPECT_GT(looked, 200) << "no blank part of the dialog lay below the question";
    EXPECT_EQ(through, 0) << "the page showed through the dialog beneath the question at " << through << " of "
                          << looked << " cells";
}

}  // namespace
