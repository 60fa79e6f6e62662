// The page frame in the program's main window: every page's row of the frame table against the
// three header buttons, with and without unsaved changes (answered Yes and No), online and offline,
// giving the question, the live loop stopped or kept and the page shown next; the texts, the update
// notice, the online icon and the hint line's timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>

#include "../../../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ModuleSets.h"
#include "PageFrame.h"
#include "PageTables.h"
#include "SceneDriver.h"
#include "ShellControls.h"
#include "ShellFixture.h"
#include "vg_buttons.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

namespace {

// A page with nothing but the frame and a Save button whose state is its unsaved state.
class TFrameTestPage : public TPageForm {
    // Declares StaticClassInfo, defined below, which SetUp registers before a layout naming this
    // class is loaded.
    VG_DECLARE_CLASS
public:
    TFrameTestPage(TComponent* AOwner, const TPageTable& Table) : TPageForm(AOwner, Table)
    {
        // The pointer stays null until LoadLayout has read the form; the name here must match the
        // object's name in kLayout.
        BindMember("SaveButton", SaveButton);
    }
    TvgPathButton* SaveButton = nullptr;

protected:
    // Needs a loaded layout. The tests set the unsaved state by switching the button on or off.
    bool HasUnsavedChanges() const override { return SaveButton->Enabled(); }
};

const TClassInfo& TFrameTestPage::StaticClassInfo()
{
    // Built on the first call, after the parent's info, so the order in which files initialise
    // their statics does not matter.
    static const TClassInfo info("TFrameTestPage", &TPageForm::StaticClassInfo());
    return info;
}

// SetUp writes this text to a form file. Its object names are what the tests click and look up, so
// a renamed button breaks them. AppUpdateButton starts invisible and needs an update notice before
// it can be clicked.
const char* kLayout = R"(object FrameTestPage: TFrameTestPage
  Caption = 'Frame test'
  ClientWidth = 890
  ClientHeight = 640
  BorderStyle = bsNone
  object vgScene: TvgScene
    Left = -1
    Top = -1
    Width = 892
    Height = 642
    object Root: TvgBackground
      Width = 892
      Height = 642
      object BackButton: TvgPathButton
        Position.Point = '(13,5)'
        Width = 83
        Height = 34
        Resource = 'ButtonHeaderStyle'
        TextAlign = vgTextAlignNear
        PathSize = 20
        StyledPath = True
        Path.Data = 'M 15,5 L 8,12 L 15,19'
      end
      object HomeButton: TvgPathButton
        Position.Point = '(100,5)'
        Width = 83
        Height = 34
        Resource = 'ButtonHeaderStyle'
        TextAlign = vgTextAlignNear
        PathSize = 20
        StyledPath = True
        Path.Data = 'M 3,12 L 12,4 L 21,12 M 6,10 L 6,20 L 18,20 L 18,10'
      end
      object HeaderTitleLabel: TvgLabel
        Position.Point = '(205,0)'
        Width = 480
        Height = 44
        Resource = 'LabelHeaderTitleStyle'
        Font.Size = 16
        TextAlign = vgTextAlignCenter
        WordWrap = False
      end
      object TopIconsLayout: TvgGridLayout
        Position.Point = '(788,12)'
        Width = 40
        Height = 20
        ItemWidth = 20
        ItemHeight = 20
        Orientation = vgHorizontal
      end
      object HeaderIconsLayout: TvgLayout
        Position.Point = '(788,12)'
        Width = 75
        Height = 20
        object AppUpdateButton: TvgPathButton
          Width = 20
          Height = 20
          Visible = False
          ShowHint = True
          Resource = 'ButtonHeaderStyle'
          PathSize = 20
          StyledPath = True
          Path.Data = 'M 12,3 L 12,15 M 7,10 L 12,15 L 17,10 M 4,20 L 20,20'
        end
        object OnlineIconPanel: TvgPathPanel
          Align = vaRight
          Width = 24
          Height = 20
          ShowHint = True
        end
      end
      object SaveButton: TvgPathButton
        Position.Point = '(756,523)'
        Width = 105
        Height = 30
        Text = 'Save'
      end
      object HintLabel: TvgLabel
        Position.Point = '(390,605)'
        Width = 470
        Height = 20
        TextAlign = vgTextAlignFar
        WordWrap = False
      end
    end
  end
end
)";

// One page under test: the slot its form goes to and the rules it is checked against. The name
// also labels the failure traces.
struct PageRow {
    const char* name;
    TScreenSlot slot;
    // The program's own table, not a copy: RunTable works out what it expects from it, so an
    // edited rule changes the expectation along with the page.
    const TPageTable* table;
};
const PageRow kPages[] = {
    {"module list", TScreenSlot::ModuleList, &kModuleListPageTable},
    {"module sets", TScreenSlot::ModuleSets, &kModuleSetsPageTable},
    {"modules", TScreenSlot::Modules, &kModulesPageTable},
    {"view", TScreenSlot::View, &kViewPageTable},
    {"grid view", TScreenSlot::ViewGrid, &kViewGridPageTable},
    {"alarms", TScreenSlot::Alarms, &kAlarmsPageTable},
    {"link editor", TScreenSlot::LinkConfig, &kLinkConfigPageTable},
    {"links", TScreenSlot::Links, &kLinksPageTable},
};

// Runs the shell with TFrameTestPage in every listed slot. SetUp prepares the forms folder and the
// factories before a test calls Start; the pages are then fetched with Page.
class Frame : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal failure in the base ends just that function, so without this check the setup
        // would go on half prepared.
        if (HasFatalFailure())
            return;
        // The program's forms and the test page's, from a folder of the test's own.
        const fs::path forms = dir + "/forms";
        fs::create_directories(forms);
        for (const auto& f : fs::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/forms"))
            fs::copy_file(f.path(), forms / f.path().filename());
        // The unnamed stream closes at the end of this statement, so the file is whole before a
        // page loads it.
        std::ofstream(forms / "TFrameTestPage.vgform") << kLayout;
        SetFormsFolder(forms.string());
        // A factory for a slot already taken throws, so the slots are emptied before the loop
        // fills them.
        ResetScreenSlots();
        RegisterClass(TFrameTestPage::StaticClassInfo());
        for (const PageRow& p : kPages)
            SetScreenFactory(p.slot, p.name, [table = p.table](TComponent* owner) -> TvgForm* {
                // Held by the unique_ptr so that a layout that throws does not leak the page;
                // after release the caller gets the bare pointer. The layout comes before
                // OnCreate, which then finds the controls in place.
                auto page = std::make_unique<TFrameTestPage>(owner, *table);
                page->LoadLayout();
                TFrameTestPage* made = page.release();
                made->OnCreate(made);
                return made;
            });
        // Hands the registered factories to the shell, so it has to follow the loop.
        InstallScreenSlots();
        ShellPages.ShowSettings = [this] { ++settingsShown; };
    }
    void TearDown() override
    {
        // The base goes first, so the slots are still filled while it runs.
        ShellFixture::TearDown();
        ResetScreenSlots();
    }
    // Null when the slot has no form or one of another class.
    static TFrameTestPage* Page(TScreenSlot slot) { return dynamic_cast<TFrameTestPage*>(ScreenForm(slot)); }
    static void Notify(int64_t w, int64_t l)
    {
        TvgMessage m;
        m.Msg = UM_UPDATE_NOTIFY;
        m.WParam = w;
        m.LParam = l;
        BroadcastToForms(m);
    }
    // One table test runs 32 to 48 cases, four or six for each of the eight pages, and each may
    // wait on the screen.
    int WatchdogSeconds() const override { return 900; }
    void RunTable(THeaderButton button);
    // Not reset between cases: RunTable compares it before and after a click.
    int settingsShown = 0;
};

// Every page's row against one header button; the table of cases for it.
void Frame::RunTable(THeaderButton button)
{
    Start({"-nosplash"});
    WaitForMenu();
    // After the start sequence, which reads the user's preferred port: the loop talks to the bench.
    FieldBench bench("small.json");
    Notify(1, 1);  // the update button shows on every page
    // None is a saved page. Yes and No are unsaved ones and name the reply; on a page that does
    // not ask, Yes just means unsaved.
    enum Answer { None, Yes, No };
    int cases = 0;
    for (const PageRow& p : kPages) {
        TFrameTestPage* page = Page(p.slot);
        ASSERT_NE(page, nullptr) << p.name;
        for (bool online : {false, true})
            for (Answer answer : {None, Yes, No}) {
                // A page that does not ask has no answer to tell apart.
                if (!p.table->ConfirmSection && answer == No)
                    continue;
                const char* buttonName = button == THeaderButton::Back   ? "BackButton"
                                         : button == THeaderButton::Home ? "HomeButton"
                                                                         : "AppUpdateButton";
                SCOPED_TRACE(std::string(p.name) + ", " + buttonName + (online ? ", online" : ", offline") +
                             (answer == None  ? ", saved"
                              : answer == Yes ? ", unsaved, Yes"
                                              : ", unsaved, No"));
                ++cases;
                // The case before may have left the page, so each one shows it again.
                MainForm->ShowPage(page->vgScene);
                page->SetOnline(online);
                page->SaveButton->SetEnabled(answer != None);
                // An earlier case may have stopped the loop; unless it runs now, the check after
                // the click could not tell a stop.
                if (!ModuleSets.LoopRunning())
                    ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = Preferences.ComPort});
                const bool asks = p.table->ConfirmSection && answer != None;
                std::string question;
                // Set up before the click, so the answer is ready when the question opens.
                if (asks)
                    OnDialog([&](TvgMessagePopup* popup) {
                        question = MessageOf(popup);
                        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), answer == Yes ? "YesButton" : "NoButton"));
                    });
                const int settingsBefore = settingsShown;
                ASSERT_TRUE(gui::ClickObject(*page->vgScene, buttonName));
                // Without a question the page leaves at once, also with unsaved changes when its
                // table has no ConfirmSection.
                const bool leaves = !asks || answer == Yes;
                // Stays the page itself after a No, and for Update, which opens the settings
                // through ShowSettings.
                TvgForm* next = page;
                if (leaves && button == THeaderButton::Back)
                    next = ScreenForm(p.table->BackTarget);
                if (leaves && button == THeaderButton::Home)
                    next = MenuForm;
                // After a No the current page is already the expected one, so the next wait would
                // pass before the popup was answered. This wait also keeps the handler from
                // outliving the locals it refers to.
                ASSERT_TRUE(gui::WaitFor([&] { return !asks || !question.empty(); }));
                EXPECT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == next; }));
                EXPECT_EQ(settingsShown - settingsBefore, leaves && button == THeaderButton::Update ? 1 : 0);
                if (asks) {
                    EXPECT_EQ(question, "You have unsaved changes.\n\nAre you sure you want to leave this page?");
                }
                const TLoopStop rule = button == THeaderButton::Back   ? p.table->StopsLoopOnBack
                                       : button == THeaderButton::Home ? p.table->StopsLoopOnHome
                                                                       : p.table->StopsLoopOnUpdate;
                // With WhenOnline, a page left offline keeps the loop running and the same page
                // online stops it. A No keeps it under each rule.
                const bool stops = leaves && (rule == TLoopStop::Always || (rule == TLoopStop::WhenOnline && online));
                EXPECT_EQ(ModuleSets.LoopRunning(), !stops);
                // A No keeps the edits.
                EXPECT_EQ(page->SaveButton->Enabled(), answer != None);
                if (button == THeaderButton::Home && leaves) {
                    EXPECT_TRUE(MenuShowsSheet("MainTabItem"));
                }
            }
    }
    // Every row ran: offline and online, saved and Yes, and No where the page asks.
    int expected = 0;
    // Two online states times three answers where the page asks, else two: 6 or 4 cases.
    for (const PageRow& p : kPages)
        expected += 2 * (p.table->ConfirmSection ? 3 : 2);
    EXPECT_EQ(cases, expected);
    if (button != THeaderButton::Home)
        return;
    // An online page whose Home stops the loop, when another page stopped it already: the stop
    // does nothing and the menu shows.
    for (const PageRow& p : kPages) {
        // Always and WhenOnline both stop the loop here, as the page is set online below.
        if (p.table->StopsLoopOnHome == TLoopStop::Never)
            continue;
        SCOPED_TRACE(std::string(p.name) + ", Home with the loop already stopped");
        TFrameTestPage* page = Page(p.slot);
        MainForm->ShowPage(page->vgScene);
        page->SetOnline(true);
        page->SaveButton->SetEnabled(false);
        // Stopped directly, not through the page, which goes on being marked online.
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ASSERT_FALSE(ModuleSets.LoopRunning());
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, "HomeButton"));
        EXPECT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
        EXPECT_FALSE(ModuleSets.LoopRunning());
    }
}

TEST_F(Frame, BackAsksStopsTheLoopAndLeavesAsEachPageSays)
{
    RunTable(THeaderButton::Back);
}
TEST_F(Frame, HomeAsksStopsTheLoopAndLeavesAsEachPageSays)
{
    RunTable(THeaderButton::Home);
}
TEST_F(Frame, UpdateAsksStopsTheLoopAndLeavesAsEachPageSays)
{
    RunTable(THeaderButton::Update);
}

// Every page is built at the start; one not shown yet holds no copies of its controls' styles.
// Shown, it has them before its first picture, and its texts are in them.
TEST_F(Frame, APageTakesItsLooksWhenFirstShown)
{
    Start({"-nosplash"});
    WaitForMenu();
    TFrameTestPage* sets = Page(TScreenSlot::ModuleSets);
    ASSERT_TRUE(sets);
    EXPECT_EQ(sets->vgScene->PassCount(), 0u);
    auto* home = pageframe::Part<TvgPathButton>(*sets, "HomeButton");
    auto* title = pageframe::Part<TvgLabel>(*sets, "HeaderTitleLabel");
    ASSERT_TRUE(home && title);
    for (TvgControl* c : std::initializer_list<TvgControl*>{sets->SaveButton, home, title})
        EXPECT_EQ(c->ResourceLink(), nullptr) << c->Name();
    MainForm->ShowPage(sets->vgScene);
    ASSERT_TRUE(gui::WaitFor([&] { return sets->vgScene->PassCount() > 0; }));
    for (TvgControl* c : std::initializer_list<TvgControl*>{sets->SaveButton, home, title})
        EXPECT_NE(c->ResourceLink(), nullptr) << c->Name();
    // Reads the text from the object inside the label's style, not the label's own property, to
    // show that it reached the copy.
    auto* titleText = dynamic_cast<TvgText*>(title->FindResource("text"));
    ASSERT_TRUE(titleText);
    EXPECT_EQ(titleText->Text(), "Module groups");
}

TEST_F(Frame, TextsNoticesOnlineIconAndHintLine)
{
    Start({"-nosplash"});
    WaitForMenu();
    TFrameTestPage* sets = Page(TScreenSlot::ModuleSets);
    TFrameTestPage* alarms = Page(TScreenSlot::Alarms);
    ASSERT_TRUE(sets && alarms);
    auto update = [](TFrameTestPage* page) { return pageframe::Part<TvgPathButton>(*page, "AppUpdateButton"); };
    auto online = [](TFrameTestPage* page) { return pageframe::Part<TvgPathPanel>(*page, "OnlineIconPanel"); };
    ASSERT_TRUE(update(sets) && update(alarms) && online(sets));
    // The texts came with the language chosen at start-up.
    EXPECT_EQ(pageframe::Title(*sets), "Module groups");
    EXPECT_EQ(pageframe::Title(*alarms), "Errors");
    EXPECT_EQ(pageframe::Part<TvgPathButton>(*sets, "BackButton")->Text(), "back");
    EXPECT_EQ(pageframe::Part<TvgPathButton>(*sets, "HomeButton")->Text(), "home");
    EXPECT_EQ(update(sets)->Hint(), "A software update is available");
    EXPECT_EQ(online(sets)->Hint(), "Online");
    EXPECT_EQ(pageframe::Part<TvgBackground>(*sets, "Root")->Resource(), "RootSystemConfigStyle");
    // The module-list page writes its own title.
    EXPECT_EQ(pageframe::Title(*Page(TScreenSlot::ModuleList)), "");

    // Update notices: WParam 1 shows and hides the button; WParam 2 changes nothing.
    struct {
        // Each notice with WParam 2 carries the LParam opposite to the current state, so obeying
        // it by mistake would flip the button and fail.
        int64_t w, l;
        bool shown;
    } notices[] = {{1, 1, true}, {2, 0, true}, {1, 0, false}, {2, 1, false}, {1, 1, true}};
    for (const auto& n : notices) {
        Notify(n.w, n.l);
        EXPECT_EQ(update(sets)->Visible(), n.shown) << n.w << "," << n.l;
        EXPECT_EQ(update(alarms)->Visible(), n.shown) << n.w << "," << n.l;
    }

    sets->SetOnline(true);
    EXPECT_TRUE(online(sets)->Visible());
    sets->SetOnline(false);
    EXPECT_FALSE(online(sets)->Visible());

    // The hint line empties 5000 ms after it was armed; a second hint does not restart the time.
    FakeClock clock(DefaultClock().MonotonicMs());
    // Starts at the real clock's present time, so timers already armed see no jump when the clocks
    // are swapped.
    SetDefaultClock(&clock);
    TEventLoop& loop = TEventLoop::Instance();
    sets->ShowHint("Module set saved");
    clock.Advance(3000);
    loop.ProcessPending();
    sets->ShowHint("Module set duplicated");
    EXPECT_EQ(pageframe::Hint(*sets), "Module set duplicated");
    // 3000 + 1999 is 4999 ms since the first hint, one short of the limit. Had the second hint
    // restarted the time, the text would last until 8000.
    clock.Advance(1999);
    loop.ProcessPending();
    EXPECT_EQ(pageframe::Hint(*sets), "Module set duplicated");
    clock.Advance(1);
    loop.ProcessPending();
    EXPECT_EQ(pageframe::Hint(*sets), "");
    // Off after firing once; a timer left on would wipe the unarmed hint below.
    EXPECT_FALSE(sets->HintTimer->Enabled());
    // Not armed: the text stays.
    sets->ShowHint("kept", false);
    clock.Advance(10000);
    loop.ProcessPending();
    EXPECT_EQ(pageframe::Hint(*sets), "kept");
    // The fake clock is a local, so the default one must be back before it goes out of scope.
    SetDefaultClock(nullptr);
}

}  // namespace
