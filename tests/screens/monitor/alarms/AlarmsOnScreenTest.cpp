// The alarms page in the program's main window, over the simulator's alarm log: a project imported
// through the menu, the page opened from the menu, the table read as a person reads it (dates under
// two locales, a midnight entry, invalid dates, the set address 254, the fixed texts of kind 5, a link
// label, the raw code), Refresh that never doubles rows, an empty log (headers only), a port that
// vanishes (error, table kept, Back works), and during a read a posted probe that runs and a click
// that reaches nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AlarmsForm.h"
#include "BusyWait.h"
#include "Clock.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "Hands.h"
#include "LocaleFolder.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PageFixture.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellControls.h"
#include "vg_animation.h"
#include "vg_buttons.h"
#include "vg_filedialog.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_timer.h"

namespace {

using Row = std::array<std::string, 4>;

std::array<uint16_t, 5> Entry(int year, int month, int day, int hour, int minute, int second, int address, int kind,
                              int code)
{
    return {uint16_t((year - 2000) << 8 | month), uint16_t(day << 8 | hour), uint16_t(minute << 8 | second),
            uint16_t(address << 8 | kind), uint16_t(code)};
}

// Entries 0, 5, 6 and 9 filled, the others empty. Set 3 ("Lights") holds an inputs module; the test
// links it with trigger address 0x0104 and entity 2, whose label is "Alarm on Input 2".
std::vector<uint16_t> Log()
{
    std::vector<uint16_t> log;
    for (int k = 0; k < 20; ++k) {
        std::array<uint16_t, 5> e{0x8000, 0, 0, 0, 0};
        if (k == 0)
            e = Entry(2026, 3, 14, 8, 30, 5, 3, 2, 0x0104);
        if (k == 5)
            e = Entry(2026, 3, 15, 0, 0, 0, 11, 5, 3);  // midnight, "No communication"
        if (k == 6)
            e = Entry(2026, 13, 1, 10, 0, 0, 254, 5, 7);  // month 13, no set, an unnamed code
        if (k == 9)
            e = Entry(2026, 2, 28, 12, 0, 60, 11, 2, 0x0104);  // second 60; set 11 has no link
        log.insert(log.end(), e.begin(), e.end());
    }
    return log;
}

fieldsim::Scenario AlarmScenario()
{
    fieldsim::Scenario s = FieldBench::Load("small.json");
    s.interface.alarmLog = Log();
    return s;
}

class AlarmsPage : public PageFixture {
protected:
    // localedef takes seconds on a loaded machine: the locales are made once, before any test's
    // watchdog runs (a failure is told by the test that selects the locale).
    static void SetUpTestSuite()
    {
        PageFixture::SetUpTestSuite();
        for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"})
            testlocale::Make(name);
        unsetenv("LOCPATH");
    }

    // Imports the project through the menu and links the inputs module of set 3, then opens the page
    // from the menu's Errors.
    void Open(fieldsim::Scenario scenario)
    {
        OpenProject("project-small.xml", std::move(scenario));
        if (HasFatalFailure())
            return;
        ASSERT_EQ(ModuleSets.Sets.size(), 4u);
        TModuleSet* lights = ModuleSets.FindSetByAddress(3);
        ASSERT_NE(lights, nullptr);
        TModule* inputs = lights->FindByType(22);
        ASSERT_NE(inputs, nullptr);
        auto link = std::make_unique<TModulesLink>();
        link->Trigger = inputs;
        link->TriggerAddress = 0x0104;
        link->TriggerEntity = 2;
        ModuleSets.AddLink(std::move(link));
        OpenFromMenu("AlarmsButton");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(MainForm->CurrentPage, AlarmsForm);
        ASSERT_TRUE(gui::WaitFor([this] { return Rows().size() == 4; }, 10000));
        Idle();
    }
    // No read in progress, so a click reaches the page.
    static void Idle()
    {
        ASSERT_TRUE(gui::WaitFor([] { return BusyDepth() == 0; }, 10000));
    }
    std::vector<Row> Rows() const
    {
        TvgPanel* table = Named<TvgPanel>("TablePanel");
        if (!table)
            return {{"no table"}};
        std::vector<std::string> cells;
        for (int i = 0; i < table->ChildrenCount(); ++i)
            if (auto* l = dynamic_cast<TvgLabel*>(table->GetChild(i)); l && l->Resource() == TAlarmsForm::kCellStyle)
                cells.push_back(l->Text());
        std::vector<Row> rows;
        for (size_t i = 0; i + 3 < cells.size(); i += 4)
            rows.push_back({cells[i], cells[i + 1], cells[i + 2], cells[i + 3]});
        if (cells.size() % 4 != 0)
            rows.push_back({"odd cell count"});
        return rows;
    }
    void Refresh()
    {
        Idle();
        ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "RefreshButton"));
        Idle();
    }
};

// Each case starts the whole program (most of the suite's CPU): the empty log is read by the shell
// that read the full one, and the vanishing port follows the read with a probe.
TEST_F(AlarmsPage, ShowsTheLogAsTheUserReadsItThenAnEmptyLogAsHeadersOnly)
{
    // Dates in the user's short date and long time, the midnight entry with its time too. The en_US
    // forms are too long for the fixed column: there the zeros go, and as the 12 o'clock entry still
    // does not fit, the century too, in every row alike.
    struct {
        const char* locale;
        const char* first;
        const char* midnight;
    } const locales[] = {
        {"de_DE.UTF-8", "14.03.2026 08:30:05", "15.03.2026 00:00:00"},
        {"en_US.UTF-8", "3/14/26 8:30:05 AM", "3/15/26 12:00:00 AM"},
    };
    testlocale::UserLocale german(locales[0].locale);
    if (!german.Active())
        GTEST_SKIP() << german.Why();
    Open(AlarmScenario());
    if (HasFatalFailure())
        return;
    auto* table = Named<TvgPanel>("TablePanel");
    auto* dateTime = Named<TvgLabel>("TitleDateTimeLabel");
    ASSERT_TRUE(table && dateTime);
    EXPECT_EQ(Named<TvgLabel>("HeaderTitleLabel")->Text(), "Errors");
    EXPECT_EQ(dateTime->Text(), "Date and time");
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        testlocale::UserLocale user(l.locale);
        ASSERT_TRUE(user.Active()) << user.Why();
        // Pressed twice: the old rows go before the new ones come.
        Refresh();
        Refresh();
        const std::vector<Row> expected = {
            {l.first, "Lights", "3", "Alarm on Input 2"},
            {l.midnight, "\xC3\x89nergie", "11", "No communication"},
            {"-", "-", "-", "05:0x0007"},
            {"-", "\xC3\x89nergie", "11", "02:0x0104"},
        };
        EXPECT_EQ(Rows(), expected);
        for (const Row& r : Rows())
            EXPECT_TRUE(AlarmsForm->FitsDateColumn(r[0])) << r[0];
    }
    // Rows follow each other without gaps; the panel ends 2 below the last.
    const float rowTop = dateTime->Position()->Y() + 27;
    EXPECT_FLOAT_EQ(table->Height(), rowTop + 4 * 27 + 2);
    gui::SaveWindowPng(*AlarmsForm->vgScene, gui::ArtefactDir() / "alarms-table.png");
    // Each column's header text stands as its cells' texts do: from the same left edge, or centred
    // over them.
    for (const char* name :
         {"TitleDateTimeLabel", "TitleSetNameLabel", "TitleSetAddressLabel", "TitleDescriptionLabel"}) {
        TvgLabel* header = Named<TvgLabel>(name);
        ASSERT_NE(header, nullptr);
        TvgLabel* cell = nullptr;
        for (int i = 0; i < table->ChildrenCount() && !cell; ++i)
            if (auto* l = dynamic_cast<TvgLabel*>(table->GetChild(i));
                l && l->Resource() == "LabelTableCellStyle" && l->Position()->X() == header->Position()->X())
                cell = l;
        ASSERT_NE(cell, nullptr) << header->Text();
        auto* headerText = dynamic_cast<TvgText*>(header->FindResource("text"));
        auto* cellText = dynamic_cast<TvgText*>(cell->FindResource("text"));
        ASSERT_TRUE(headerText && cellText) << header->Text();
        const TvgRect h = gui::InkOf(*headerText), c = gui::InkOf(*cellText);
        if (cell->TextAlign() == vgTextAlignCenter)
            EXPECT_NEAR(h.Left + h.Right, c.Left + c.Right, 6) << header->Text();
        else
            EXPECT_NEAR(h.Left, c.Left, 3) << header->Text();
    }

    // The description by itself over the imported project: a linked event without a label, a link
    // on a module whose type names no events, the fixed kind-5 texts and the codes around them.
    TModuleSet* lights = ModuleSets.FindSetByAddress(3);
    ASSERT_NE(lights, nullptr);
    TModule* command = lights->FindByType(30);
    ASSERT_NE(command, nullptr);
    auto link = [](TModule* trigger, uint16_t address, int entity) {
        auto l = std::make_unique<TModulesLink>();
        l->Trigger = trigger;
        l->TriggerAddress = address;
        l->TriggerEntity = entity;
        ModuleSets.AddLink(std::move(l));
    };
    link(lights->FindByType(22), 0x0300, 9);
    link(command, 0x0400, 1);
    struct {
        uint8_t kind;
        uint16_t code;
        const TModuleSet* set;
        const char* text;
    } const descriptions[] = {
        {2, 0x0104, lights, "Alarm on Input 2"},
        {2, 0x0300, lights, ""},
        {2, 0x0400, lights, "02:0x0400"},
        {2, 0x0104, nullptr, "02:0x0104"},
        {5, 0, lights, "05:0x0000"},
        {5, 1, nullptr, "Wrong configuration (duplicated object)"},
        {5, 2, nullptr, "Wrong configuration (inconsistent addressing)"},
        {5, 4, nullptr, "Duplicated function"},
        {5, 5, nullptr, "Maximum device number exceeded"},
        {5, 6, nullptr, "Broken link"},
        {5, 7, nullptr, "05:0x0007"},
        {0xAB, 0xFFFF, nullptr, "AB:0xFFFF"},
    };
    for (const auto& d : descriptions)
        EXPECT_EQ(TAlarmsForm::Description(d.kind, d.code, d.set), d.text) << int(d.kind) << ":" << d.code;

    // A log of 20 empty entries, read when the shell's hook shows the page again: the title and the
    // column headers only, no error.
    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "BackButton"));
    ASSERT_EQ(MainForm->CurrentPage, MenuForm);
    fieldsim::Scenario empty = AlarmScenario();
    empty.interface.alarmLog.assign(100, 0);
    for (size_t k = 0; k < 20; ++k)
        empty.interface.alarmLog[k * 5] = 0x8000;
    UseField(std::move(empty));
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OKButton"));
    });
    ASSERT_TRUE(ShellPages.ShowAlarms);
    const int readsBefore = BusyWaitsBegun();
    ShellPages.ShowAlarms();
    ASSERT_TRUE(gui::WaitFor(
        [&] { return BusyWaitsBegun() > readsBefore && AlarmsForm->UpdateTimer->Enabled() && BusyDepth() == 0; },
        10000));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FLOAT_EQ(table->Height(), 28 + 27 + 2);

    // The Interface's address not known (a project saved without it): the page says what to do, once,
    // and asks the field nothing.
    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "BackButton"));
    ModuleSets.InterfaceAddress = 0;
    int boxes = 0;
    OnDialog([&](TvgMessagePopup* popup) {
        ++boxes;
        message = MessageOf(popup);
        gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "alarms-interface-address-unknown.png");
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OKButton"));
    });
    const int readsUnknown = BusyWaitsBegun();
    ShellPages.ShowAlarms();
    ASSERT_TRUE(gui::WaitFor([&] { return boxes == 1 && !MainForm->MessagePopup(); }, 10000));
    gui::RunFor(3500);
    EXPECT_EQ(message.rfind("The address of the interface is not known, so its errors cannot be read.\nRead the "
                            "configuration from USB",
                            0),
              0u)
        << message;
    EXPECT_EQ(boxes, 1) << "told once, not every 3 s";
    EXPECT_EQ(BusyWaitsBegun(), readsUnknown) << "nobody to ask";
}

// The close question stands open while the Interface goes: the page's 3-second read waits until it
// is answered, so there is one box at a time and the program lives; then the read's own box comes.
TEST_F(AlarmsPage, CloseQuestionWithTheInterfaceGoneStaysTheOnlyBox)
{
    Open(AlarmScenario());
    if (HasFatalFailure())
        return;
    ModuleSets.Modified = true;
    ModuleSets.LoadedFromFile = false;
    bench->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "slave": 5, "function": 4})"));
    std::vector<std::string> messages;
    int boxesDuringQuestion = -1;
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        // Longer than the page's period: a read due meanwhile would ask its own box now.
        gui::RunFor(4000);
        boxesDuringQuestion = 0;
        for (TvgForm* f : LiveForms())
            if (dynamic_cast<TvgPopupForm*>(f) && f->Visible())
                ++boxesDuringQuestion;
        gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "alarms-close-question-interface-gone.png");
        EXPECT_EQ(MainForm->MessagePopup(), popup);
        EXPECT_EQ(BusyDepth(), 0) << "the page read while the question was open";
        EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
    });
    TEventLoop::Instance().Post([] { MainForm->Close(); });
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() && !MainForm->MessagePopup(); }, 20000));
    EXPECT_EQ(messages[0], "Do you want to export project to a file?");
    EXPECT_EQ(boxesDuringQuestion, 1);
    EXPECT_TRUE(MainForm->Visible()) << "Cancel keeps the program open";
    // The page's timer runs again: its read fails and shows its own box, alone.
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OKButton"));
    });
    ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == 2 && !MainForm->MessagePopup(); }, 20000));
    EXPECT_EQ(messages[1].rfind("Unable to read alarms from interface.", 0), 0u) << messages[1];
    ModuleSets.Modified = false;
}

// Yes to the close question opens the file dialog; while it is open (longer than the page's period)
// with the Interface gone, no box of the page's read stands over it. Keys from the display.
TEST_F(AlarmsPage, TheExportDialogWithTheInterfaceGoneGetsNoBoxOverIt)
{
    Open(AlarmScenario());
    if (HasFatalFailure())
        return;
    FileDialogHook = [](TFileDialogRequest& r) {
        TvgFileDialogOptions o;
        o.Kind = r.Save ? vgFileSave : vgFileOpen;
        o.Filter = r.Filter;
        o.Folder = r.Folder;
        return vgExecuteFileDialog(o).Confirmed;
    };
    ModuleSets.Modified = true;
    ModuleSets.LoadedFromFile = false;
    bench->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "slave": 5, "function": 4})"));
    std::vector<std::string> messages;
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        // Yes, clicked on the display.
        TvgCustomScene* scene = PopupScene(popup);
        auto* yes = scene ? dynamic_cast<TvgVisualObject*>(gui::FindObject(*scene, "YesButton")) : nullptr;
        int x = 0, y = 0;
        ASSERT_TRUE(yes && scene->Window() && gui::CentreOf(*scene, *yes, x, y));
        scene->Window()->ClientToScreen(x, y);
        EXPECT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
    });
    auto fileDialog = []() -> TvgForm* {
        for (TvgForm* f : LiveForms())
            if (f->Modal() && f->FindComponent("FileDialog") && f->Window() && f->Window()->Visible())
                return f;
        return nullptr;
    };
    bool seen = false;
    int boxesOverTheDialog = -1;
    int polls = 0;
    std::function<void()> poll = [&] {
        TvgForm* dialog = fileDialog();
        if (!dialog) {
            if (++polls < 300)
                TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 100, [&] { poll(); });
            return;
        }
        seen = true;
        const size_t before = messages.size();
        // A box asked meanwhile is pictured, recorded and closed (its loop would outlast this step).
        OnDialog([&](TvgMessagePopup* popup) {
            messages.push_back(MessageOf(popup));
            gui::WaitFor(gui::AnimationsAtRest);
            gui::ScreenStill();
            gui::TPicture screen;
            const TWinRect m = MainForm->Window()->ScreenBounds();
            if (gui::ScreenRegion(m.Left, m.Top, m.Width(), m.Height(), screen))
                gui::SavePng(screen, gui::ArtefactDir() / "alarms-export-dialog-interface-gone-box.png");
            if (IvgMessagePopupHost* h = vgMessagePopupHost())
                h->Close(*popup);
        });
        // Longer than the page's period: a read due meanwhile would ask its box now.
        gui::RunFor(4500);
        boxesOverTheDialog = int(messages.size() - before);
        gui::TPicture screen;
        const TWinRect m = MainForm->Window()->ScreenBounds();
        if (gui::ScreenRegion(m.Left, m.Top, m.Width(), m.Height(), screen))
            gui::SavePng(screen, gui::ArtefactDir() / "alarms-export-dialog-interface-gone.png");
        dialog->SetModalResult(mrCancel);
    };
    poll();
    TEventLoop::Instance().Post([] { MainForm->Close(); });
    ASSERT_TRUE(gui::WaitFor([&] { return seen && !fileDialog(); }, 40000))
        << "seen " << seen << ", box open " << (MainForm->MessagePopup() != nullptr) << ", messages " << messages.size()
        << (messages.empty() ? "" : ": " + messages[0]);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Do you want to export project to a file?");
    EXPECT_EQ(boxesOverTheDialog, 0) << "a box of the page stood over the file dialog: "
                                     << (messages.size() > 1 ? messages[1] : "");
    // The page's timer runs again once the dialog is gone: its box comes alone.
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OKButton"));
    });
    ASSERT_TRUE(gui::WaitFor(
        [&] {
            return messages.back().rfind("Unable to read alarms from interface.", 0) == 0 && !MainForm->MessagePopup();
        },
        20000));
    ModuleSets.Modified = false;
}

TEST_F(AlarmsPage, DuringAReadAProbeRunsAndAClickReachesNothingAndAVanishedPortShowsTheError)
{
    Open(AlarmScenario());
    if (HasFatalFailure())
        return;
    // The next read's answer comes late, so the wait lasts.
    bench->AddFault(fieldsim::ParseFault(R"({"kind": "late", "slave": 5, "function": 4, "delay_ms": 300})"));
    bool probeRan = false, clicked = false;
    gui::When([] { return BusyDepth() > 0; },
              [&] {
                  TEventLoop::Instance().Post([&] { probeRan = BusyDepth() > 0; });
                  clicked = gui::ClickObject(*AlarmsForm->vgScene, "BackButton");
              });
    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "RefreshButton"));
    Idle();
    EXPECT_TRUE(probeRan);
    EXPECT_TRUE(clicked);
    gui::Settle();
    EXPECT_EQ(MainForm->CurrentPage, AlarmsForm) << "the click during the read left the page";
    EXPECT_EQ(Rows().size(), 4u);

    // The port vanishes: the error, the table kept, the box again 3 s after each dismissal, and Back.
    const std::vector<Row> before = Rows();
    bench->AddFault(fieldsim::ParseFault(R"({"kind": "disappear", "slave": 5, "function": 4})"));
    std::vector<std::string> messages;
    int64_t dismissed = 0;
    // Registered before each box: an answer registered from inside an action would take the box
    // already answered for the next one, as they carry the same message.
    auto answerNext = [&] {
        OnDialog([&](TvgMessagePopup* popup) {
            if (messages.empty())
                gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "alarms-port-gone.png");
            messages.push_back(MessageOf(popup));
            dismissed = DefaultClock().MonotonicMs();
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OKButton"));
        });
    };
    answerNext();
    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "RefreshButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() && !MainForm->MessagePopup(); }, 15000));
    // The request was sent, then the line went: the port lost, not a silent Interface, in words.
    EXPECT_EQ(messages[0],
              "Unable to read alarms from interface.\nError: 0001-0101\n\nThe connection to the field was lost.");
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(AlarmsForm->UpdateTimer->Enabled());

    // The box comes back 3 s after each dismissal, not sooner, one at a time; the table stays.
    // Whether the tick is due is decided on a fake clock; the read and its box then run on the
    // real one (a modal box's animations move only with time that passes).
    for (size_t box = 2; box <= 3; ++box) {
        ASSERT_TRUE(gui::WaitFor(gui::AnimationsAtRest));
        answerNext();
        FakeClock clock(DefaultClock().MonotonicMs());
        SetDefaultClock(&clock);
        struct Restore {
            ~Restore() { SetDefaultClock(nullptr); }
        } restore;
        clock.Advance(std::max<int64_t>(0, dismissed + 2999 - clock.MonotonicMs()));
        TEventLoop::Instance().ProcessPending();
        EXPECT_EQ(messages.size(), box - 1) << "a read before 3 s had passed";
        EXPECT_EQ(BusyDepth(), 0);
        clock.Advance(1000);  // past the dismissal's own close animation
        gui::When([] { return BusyDepth() > 0; }, [] { SetDefaultClock(nullptr); });
        TEventLoop::Instance().ProcessPending();
        SetDefaultClock(nullptr);
        ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == box && !MainForm->MessagePopup(); }, 15000))
            << "box " << box << " did not come";
        EXPECT_EQ(messages.back().rfind("Unable to read alarms from interface.\nError: 0001-", 0), 0u)
            << messages.back();
        EXPECT_EQ(Rows(), before);
        EXPECT_TRUE(AlarmsForm->UpdateTimer->Enabled());
    }

    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "BackButton"));
    EXPECT_EQ(MainForm->CurrentPage, MenuForm);
    // The first tick after the page was left stops the timer and reads nothing (on a fake clock
    // from here: the tick is due within 3 s of now).
    EXPECT_TRUE(AlarmsForm->UpdateTimer->Enabled());
    FakeClock clock(DefaultClock().MonotonicMs());
    SetDefaultClock(&clock);
    struct Restore {
        ~Restore() { SetDefaultClock(nullptr); }
    } restore;
    clock.Advance(3000);
    TEventLoop::Instance().ProcessPending();
    EXPECT_FALSE(AlarmsForm->UpdateTimer->Enabled());
    EXPECT_EQ(MainForm->MessagePopup(), nullptr);
    EXPECT_EQ(BusyDepth(), 0);
    EXPECT_EQ(messages.size(), 3u);
}

// The date cell without a screen: invalid fields give "-"; the C locale's forms otherwise.
TEST(AlarmsDateTime, ValidDatesOnlyInTheLocalesForms)
{
    struct {
        std::array<uint16_t, 5> entry;
        const char* c;
    } const cases[] = {
        {Entry(2024, 2, 29, 23, 59, 59, 1, 1, 1), "02/29/24 23:59:59"},
        {Entry(2025, 2, 29, 12, 0, 0, 1, 1, 1), "-"},
        {Entry(2026, 0, 1, 12, 0, 0, 1, 1, 1), "-"},
        {Entry(2026, 4, 31, 12, 0, 0, 1, 1, 1), "-"},
        {Entry(2026, 4, 0, 12, 0, 0, 1, 1, 1), "-"},
        {Entry(2026, 4, 1, 24, 0, 0, 1, 1, 1), "-"},
        {Entry(2026, 4, 1, 1, 60, 0, 1, 1, 1), "-"},
        {Entry(2026, 1, 1, 0, 0, 0, 1, 1, 1), "01/01/26 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAlarmsForm::DateTimeText(c.entry.data(), "C"), c.c) << c.entry[0];
    // Shorter forms: without the zeros of month, day and hour (minutes, seconds and the year keep
    // theirs), then with a two-digit year.
    const struct {
        std::array<uint16_t, 5> entry;
        const char* locale;
        int shorter;
        const char* text;
    } shorter[] = {
        {Entry(2026, 1, 1, 0, 0, 0, 1, 1, 1), "C", 1, "1/1/26 0:00:00"},
        {Entry(2006, 3, 4, 8, 5, 9, 1, 1, 1), "C", 1, "3/4/06 8:05:09"},
        {Entry(2024, 12, 29, 23, 59, 59, 1, 1, 1), "C", 2, "12/29/24 23:59:59"},
    };
    for (const auto& c : shorter)
        EXPECT_EQ(TAlarmsForm::DateTimeText(c.entry.data(), c.locale, c.shorter), c.text);
}

}  // namespace
