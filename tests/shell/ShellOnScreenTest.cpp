// The program's windows on a private display: start-up with and without splash, the menu page and
// its sheets, imports and exports, the close question, message dialogs and hints, with pictures
// compared against references made on this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "Folders.h"
#include "FormattedHintWindow.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ProjectFile.h"
#include "QuitSignals.h"
#include "SceneDriver.h"
#include "SettingsStore.h"
#include "ShellApp.h"
#include "ShellControls.h"
#include "ShellFixture.h"
#include "SplashForm.h"
#include "UiTextHandler.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_buttons.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

namespace {

// The shell's own pages on the shared fixture.
class Shell : public ShellFixture {};

// What tests before left: a page tested without windows, on a fake timer queue, made the loop and
// left it with no timer queue once its test ended; a shell started on the product's model table
// left its models in the catalogue.
class ShellAfterOtherTests : public ShellFixture {
protected:
    void SetUp() override
    {
        TEventLoop::Shutdown();
        ASSERT_TRUE(EnsureVirtualDisplay().empty());
        TEventLoop::Instance();
        SetDefaultTimerQueue(nullptr);
        ModuleModels.Load("Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n24;2400;Position;2400;-1;\n");
        ShellFixture::SetUp();
    }
};

// The cells of a menu entry's icon (the square left of its text): those in about the accent
// colour, and those in about the text colour.
std::pair<int, int> IconInk(TvgCustomScene& scene, TvgVisualObject& button)
{
    const gui::TPicture picture = gui::ScenePicture(scene);
    const TvgRect r = button.AbsoluteRect();
    int accent = 0, text = 0;
    for (int y = int(r.Top) + 2; y < int(r.Bottom) - 2; ++y)
        for (int x = int(r.Left) + 4; x < int(r.Left) + 42; ++x) {
            const uint32_t c = picture.At(x, y);
            const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
            if (blue - red > 80 && blue > 150)
                ++accent;
            if (red < 0x50 && green < 0x50 && blue < 0x60)
                ++text;
        }
    return {accent, text};
}

TEST_F(Shell, WithoutSplashTheMenuIsShownAndItsSheetsSwitch)
{
    Start({"-nosplash"});
    WaitForMenu();
    EXPECT_FALSE(SplashForm->Visible());
    EXPECT_TRUE(MainForm->StartupError.empty()) << MainForm->StartupError;
    EXPECT_EQ(MainForm->Caption(), Config.Vendor + " - " + Config.ProductName);
    // The main sheet: no Back, no Home, no title.
    EXPECT_FALSE(gui::IsShown(*MenuControl("BackButton")));
    EXPECT_FALSE(gui::IsShown(*MenuControl("HomeButton")));
    EXPECT_EQ(MenuControl<TvgLabel>("HeaderTitleLabel")->Text(), "");
    EXPECT_EQ(MenuControl<TvgBackground>("Root")->Resource(), "RootMenuStyle");
    gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), "shell-menu-main");
    // The entries' icons take the colour of their texts, not the accent of the default buttons.
    for (const char* entry : {"SoftwareCfgButton", "SystemCfgButton"}) {
        const auto [accent, text] = IconInk(*MenuForm->Scene, *gui::Find<TvgVisualObject>(*MenuForm->Scene, entry));
        EXPECT_EQ(accent, 0) << entry;
        EXPECT_GT(text, 20) << entry;
    }

    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    EXPECT_TRUE(gui::IsShown(*MenuControl("BackButton")));
    EXPECT_TRUE(gui::IsShown(*MenuControl("HomeButton")));
    EXPECT_EQ(MenuControl<TvgLabel>("HeaderTitleLabel")->Text(), "System configuration");
    EXPECT_EQ(MenuControl<TvgBackground>("Root")->Resource(), "RootMenuSystemConfigStyle");
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), "shell-menu-system");

    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "BackButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("MainTabItem"); }));
    // ShowPage with the current page's scene changes nothing.
    TvgForm* page = MainForm->CurrentPage;
    MainForm->ShowPage(MenuForm->Scene);
    EXPECT_EQ(MainForm->CurrentPage, page);
}

TEST_F(ShellAfterOtherTests, TheStartTimerRunsAndTheCatalogueIsTheBundlesOwn)
{
    Start({"-nosplash"});
    WaitForMenu();
    EXPECT_NE(ModuleModels.FindByType(22), nullptr);
    EXPECT_EQ(ModuleModels.FindByType(24), nullptr) << "a model of another test's table";
}

TEST_F(Shell, TheSplashShowsTwoSecondsOnTheClock)
{
    FakeClock clock(1000);
    SetDefaultClock(&clock);
    bool splashSeen = false;
    // The splash is shown inside the start sequence; look at it from the loop meanwhile.
    TEventLoop::Instance().Add(clock.MonotonicMs() + 500, [&] {
        splashSeen = SplashForm && SplashForm->Visible();
        if (!splashSeen)
            return;
        SplashForm->Scene->UpdateBuffer();
        gui::Settle();
        gui::ExpectMatchesReference(gui::Composed(*SplashForm->Window()), "shell-splash");
        EXPECT_EQ(hands::Named<TvgText>(*SplashForm->Scene, "ProductNameText")->Text(), Config.ProductName);
    });
    const int64_t before = clock.MonotonicMs();
    Start({});
    EXPECT_GE(clock.MonotonicMs() - before, TSplashForm::kShowMs);
    EXPECT_TRUE(splashSeen);
    EXPECT_FALSE(SplashForm->Visible());
    SetDefaultClock(nullptr);
}

TEST_F(Shell, AProjectNamedOnTheCommandLineIsImported)
{
    const std::string project = (Fixtures() / "project-small.xml").string();
    Start({"-nosplash", "-xml", project});
    WaitForMenu();
    EXPECT_TRUE(MainForm->StartupError.empty()) << MainForm->StartupError;
    EXPECT_FALSE(ModuleSets.Sets.empty());
    EXPECT_EQ(ProjectData.ProjectFile, project);
    EXPECT_TRUE(ModuleSets.LoadedFromFile);
}

// A start-up error is shown in the error dialog and ends the program with exit code 1.
TEST_F(Shell, AStartupErrorIsShownAndEndsWithCodeOne)
{
    enum Bundle { Whole, DamagedStyle, NoModelTable };
    struct Case {
        const char* what;
        Bundle bundle;
        const char* xml;
        const char* expected;
    } cases[] = {
        {"broken project", Whole, "<devices><item>", "XML"},
        {"damaged style", DamagedStyle, nullptr, "An error occured reading resource DLL."},
        // The style reads, but the bundle fails before it: the pages keep the default looks.
        {"no model table", NoModelTable, nullptr, "An error occured reading resource DLL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"-nosplash"};
        if (c.xml) {
            testfiles::WriteFile(dir + "/broken.xml", c.xml);
            args.insert(args.end(), {"-xml", dir + "/broken.xml"});
        }
        if (c.bundle == DamagedStyle)
            WriteBundle("object TvgBackground\n  Width = \n");
        if (c.bundle == NoModelTable) {
            const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
            testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                           {"style.txt", testfiles::ReadFile(src + "style.txt")}});
        }
        TEventLoop::Instance().ResetQuit();
        std::string shown;
        OnDialog([&](TvgMessagePopup* popup) {
            shown = MessageOf(popup);
            if (c.bundle != Whole)
                gui::ExpectMatchesReference(WithPopup(popup), c.bundle == DamagedStyle
                                                                  ? "shell-startup-error"
                                                                  : "shell-startup-error-no-model-table");
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
        Start(args);
        ASSERT_TRUE(gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }));
        EXPECT_EQ(TEventLoop::Instance().ExitCode(), 1);
        EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
        DestroyShellForms();
        TEventLoop::Instance().ResetQuit();
    }
}

TEST_F(Shell, EachMessageKindAnswersEnterAndEsc)
{
    Start({"-nosplash"});
    WaitForMenu();
    struct Case {
        int kind;
        uint16_t buttons;
        uint16_t key;
        const char* click;  // a button to click instead of a key
        int expected;
        const char* picture;
    } cases[] = {
        {mdConfirmation, mbYes | mbNo | mbCancel, vk::Escape, nullptr, mrCancel, "shell-message-confirmation"},
        {mdConfirmation, mbYes | mbNo | mbCancel, vk::Return, nullptr, mrYes, nullptr},
        {mdWarning, mbYes | mbNo, vk::Escape, nullptr, mrNo, "shell-message-warning"},
        {mdError, mbOK, vk::Return, nullptr, mrOk, "shell-message-error"},
        {mdInformation, mbOK, vk::Escape, nullptr, mrOk, "shell-message-information"},
        // No default and no cancel button: Enter and Esc end nothing, a click answers.
        {mdWarning, mbAbort | mbIgnore, vk::Escape, "IgnoreButton", mrIgnore, nullptr},
        {mdWarning, mbAbort | mbIgnore, vk::Return, "AbortButton", mrAbort, nullptr},
        {mdConfirmation, mbAll | mbNoToAll | mbYesToAll | mbHelp, 0, "NoToAllButton", 13, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        int result = -1;
        bool keyClosedNothing = true;
        OnDialog([&](TvgMessagePopup* popup) {
            EXPECT_FALSE(MenuControl<TvgBackground>("Root")->Enabled());
            if (c.picture)
                gui::ExpectMatchesReference(WithPopup(popup), c.picture);
            if (c.key)
                gui::PressKey(*PopupWindow(popup), c.key);
            if (c.click) {
                // Give the key its turn, then click the button.
                gui::Settle();
                keyClosedNothing = MainForm->MessagePopup() == popup && PopupWindow(popup)->Visible();
                EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), c.click));
            }
        });
        result = MainForm->MessageDialog(c.kind, c.buttons,
                                         "Do you want to save project to\n/home/user/Documents/plant.xml?");
        EXPECT_TRUE(keyClosedNothing);
        ASSERT_TRUE(gui::WaitFor([&] { return result != -1; }));
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(MenuControl<TvgBackground>("Root")->Enabled());
    }
    // A page whose root was disabled stays disabled.
    MenuControl<TvgBackground>("Root")->SetEnabled(false);
    std::string shown;
    OnDialog([&](TvgMessagePopup* popup) {
        shown = MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    EXPECT_EQ(ShowError(MainForm, "An error occurred importing XML file.\n%s", {"%s%s%n"}), mrOk);
    EXPECT_EQ(shown, "An error occurred importing XML file.\n%s%s%n");
    EXPECT_FALSE(MenuControl<TvgBackground>("Root")->Enabled());
}

// The popup stands centred at the top of the page in the layout's places, its buttons in table
// order with the current language's captions, the default one focused; Help answers nothing.
TEST_F(Shell, AMessageDialogStandsOverThePageInItsLayout)
{
    Start({"-nosplash"});
    WaitForMenu();
    const auto saved = TextHandler.Texts ? *TextHandler.Texts : TUiTextHandler::TTextStore{};
    if (!TextHandler.Texts)
        TextHandler.Texts = std::make_unique<TUiTextHandler::TTextStore>();
    (*TextHandler.Texts)["common"]["buttonyes"] = "S\u00ec";
    (*TextHandler.Texts)["common"]["buttonhelp"] = "Aiuto";
    bool helpClosedNothing = false, pageTimerHeld = false;
    // A page's timer holds while the dialog waits for its answer (its own box would stack on this
    // one), and runs again after it.
    int ticks = 0;
    auto* pageTimer = new TvgTimer(MenuForm);
    pageTimer->SetInterval(50);
    pageTimer->SetOnTimer([&](TPersistent*) { ++ticks; });
    OnDialog([&](TvgMessagePopup* popup) {
        const int before = ticks;
        pageTimerHeld = !gui::WaitFor([&] { return ticks >= before + 2; }, 500) && !pageTimer->Enabled();
        // The panel, in a window with room round it for the panel's shadow.
        const TWinRect w = PopupWindow(popup)->ScreenBounds(), page = MainForm->Window()->ScreenBounds();
        const TvgRect r = popup->AbsoluteRect();
        EXPECT_EQ(w.Left + int(r.Left) - page.Left, (890 - 500) / 2);
        EXPECT_EQ(w.Top + int(r.Top), page.Top);
        EXPECT_EQ(int(r.Right - r.Left), 500);
        EXPECT_EQ(int(r.Bottom - r.Top), 150);
        TvgCustomScene& scene = *PopupScene(popup);
        auto* icon = gui::Find<TvgControl>(scene, "Icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->Resource(), "iconconfirmation");
        EXPECT_EQ(icon->Position()->X(), 30);
        EXPECT_EQ(icon->Position()->Y(), 10);
        EXPECT_EQ(icon->Width(), 64);
        auto* title = gui::Find<TvgLabel>(scene, "Title");
        auto* message = gui::Find<TvgLabel>(scene, "Message");
        EXPECT_EQ(title->Text(), Config.ProductName);
        EXPECT_EQ(title->Position()->X(), 104);
        EXPECT_EQ(title->Position()->Y(), 10);
        EXPECT_EQ(message->Position()->X(), 104);
        EXPECT_GE(message->Position()->Y(), title->Position()->Y() + title->Height());
        const struct {
            const char* name;
            const char* caption;
            bool isDefault, isCancel;
        } buttons[] = {{"YesButton", "S\u00ec", true, false},
                       {"NoButton", "No", false, true},
                       {"HelpButton", "Aiuto", false, false}};
        // The focus goes to the default button once the popup is open.
        gui::WaitFor([&] { return gui::Find<TvgButton>(scene, "YesButton")->IsFocused(); }, 1000);
        float lastX = -1;
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.name);
            auto* button = gui::Find<TvgButton>(scene, b.name);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->Text(), b.caption);
            EXPECT_EQ(button->Default(), b.isDefault);
            EXPECT_EQ(button->Cancel(), b.isCancel);
            EXPECT_EQ(button->IsFocused(), b.isDefault);
            EXPECT_GT(button->Position()->X(), lastX);
            lastX = button->Position()->X();
        }
        // The rightmost button keeps 30 from the popup's right edge.
        auto* help = gui::Find<TvgButton>(scene, "HelpButton");
        EXPECT_NEAR(help->Position()->X() + help->Width(), 500 - 30 - 30, 1);
        // It follows the main window when that moves.
        MainForm->SetBounds(MainForm->Left() + 60, MainForm->Top() + 40, MainForm->ClientWidth(),
                            MainForm->ClientHeight());
        EXPECT_TRUE(gui::WaitFor([&] {
            const TWinRect moved = PopupWindow(popup)->ScreenBounds();
            return moved.Left == w.Left + 60 && moved.Top == w.Top + 40;
        }));
        EXPECT_TRUE(gui::ClickObject(scene, "HelpButton"));
        gui::RunFor(100);  // a box closed by Help would be gone by now
        helpClosedNothing = MainForm->MessagePopup() == popup && PopupWindow(popup)->Visible();
        gui::PressKey(*PopupWindow(popup), vk::Escape);
    });
    EXPECT_EQ(MainForm->MessageDialog(mdConfirmation, mbYes | mbNo | mbHelp, "Replace the module?"), mrNo);
    EXPECT_TRUE(helpClosedNothing);
    EXPECT_TRUE(pageTimerHeld);
    EXPECT_TRUE(pageTimer->Enabled());
    const int after = ticks;
    EXPECT_TRUE(gui::WaitFor([&] { return ticks >= after + 2; }, 2000)) << "the page's timer did not run again";
    delete pageTimer;
    *TextHandler.Texts = saved;
}

// The box grows with its message, title, every line and buttons each in their own band, up to the
// main window; a longer message scrolls inside it, and the wheel reaches its last line. The texts
// are the module list's, as it words them in English and in Italian.
TEST_F(Shell, AMessageBoxGrowsWithItsTextUpToTheWindowAndScrollsBeyond)
{
    Start({"-nosplash"});
    WaitForMenu();
    std::string six = "Unable to read the configuration of 6 modules.";
    for (int i = 1; i <= 6; ++i)
        six += "\n\u2022 JK-22 Input module, 3 inputs (Module ID 100000000000010" + std::to_string(i) + ", address " +
               std::to_string(4 + i) + ")";
    six +=
        "\n\nNothing was imported: the project is as it was.\nPress \u201cContinue\u201d to import the structure "
        "without "
        "these modules.";
    const std::string refusal =
        "1 modulo non ha accettato la configurazione scelta e mantiene la sua:\n\u2022 UN-42S Modulo universale di "
        "stato "
        "(ID modulo 1000000000000110, indirizzo 2): Modulo universale, posizione interr., replica\n\nNon \u00e8 stato "
        "importato nulla. Scegliere un'altra configurazione, oppure premere \u201cContinua\u201d per importare i "
        "moduli "
        "cos\u00ec come sono.";
    std::string long_;
    for (int i = 1; i <= 80; ++i)
        long_ += (i > 1 ? "\n" : "") + std::string("Line ") + std::to_string(i) + " of the log";
    const struct {
        const char* picture;
        std::string text;
        bool grows, scrolls;
    } cases[] = {
        {"message-box-short", "Saved.", false, false},
        {"message-box-six-modules", six, true, false},
        {"message-box-refusal-it", refusal, true, false},
        {"message-box-scrolls", long_, true, true},
    };
    const int window = MainForm->ClientHeight();
    const auto saved = TextHandler.Texts ? *TextHandler.Texts : TUiTextHandler::TTextStore{};
    if (!TextHandler.Texts)
        TextHandler.Texts = std::make_unique<TUiTextHandler::TTextStore>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // A caption longer than the button's width widens it.
        (*TextHandler.Texts)["common"]["buttonok"] = c.text == refusal ? "Ho capito, grazie" : "OK";
        OnDialog([&](TvgMessagePopup* popup) {
            gui::SavePng(WithPopup(popup), gui::ArtefactDir() / (std::string(c.picture) + ".png"));
            const float height = popup->Height();
            EXPECT_EQ(height > 150, c.grows) << height;
            EXPECT_LE(height, float(window) - 10);
            EXPECT_EQ(popup->Width(), 500);
            EXPECT_EQ(MessageBoxStrays(popup), "");
            TvgCustomScene& scene = *PopupScene(popup);
            auto* scroll = gui::Find<TvgScrollBox>(scene, "MessageScrollBox");
            EXPECT_EQ(scroll != nullptr, c.scrolls);
            if (scroll) {
                // As tall as the window lets it; the wheel over the text brings the last line up.
                EXPECT_EQ(height, float(window) - 10);
                auto* message = gui::Find<TvgVisualObject>(scene, "Message");
                int x = 0, y = 0;
                ASSERT_TRUE(gui::CentreOf(scene, *scroll, x, y));
                TWindowSystem& ws = *TEventLoop::Instance().Windows();
                ws.InjectMouseMove(*PopupWindow(popup), x, y);
                for (int notch = 0; notch < 60 && message->AbsoluteRect().Bottom > scroll->AbsoluteRect().Bottom + 0.5f;
                     ++notch) {
                    ws.InjectWheel(*PopupWindow(popup), -1);
                    gui::Settle();
                    gui::WaitFor(gui::AnimationsAtRest);
                }
                EXPECT_LE(message->AbsoluteRect().Bottom, scroll->AbsoluteRect().Bottom + 0.5f)
                    << "the wheel reaches the end";
                gui::WaitFor(gui::AnimationsAtRest);
                gui::SavePng(WithPopup(popup), gui::ArtefactDir() / (std::string(c.picture) + "-end.png"));
                EXPECT_EQ(MessageBoxStrays(popup), "");
                // The keys reach both ends too, the focus staying on OK.
                gui::PressKey(*PopupWindow(popup), vk::Home);
                EXPECT_TRUE(gui::WaitFor(
                    [&] { return message->AbsoluteRect().Top >= scroll->AbsoluteRect().Top - 0.5f; }, 2000))
                    << "Home shows the first line";
                gui::PressKey(*PopupWindow(popup), vk::Down);
                EXPECT_TRUE(
                    gui::WaitFor([&] { return message->AbsoluteRect().Top < scroll->AbsoluteRect().Top - 20; }, 2000))
                    << "Down moves the text up";
                gui::PressKey(*PopupWindow(popup), vk::End);
                EXPECT_TRUE(gui::WaitFor(
                    [&] { return message->AbsoluteRect().Bottom <= scroll->AbsoluteRect().Bottom + 0.5f; }, 2000))
                    << "End shows the last line";
                EXPECT_TRUE(gui::Find<TvgButton>(scene, "OkButton")->IsFocused());
            }
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
        EXPECT_EQ(MainForm->MessageDialog(mdError, mbOK, c.text), mrOk);
    }
    *TextHandler.Texts = saved;
}

// A file name too long for a line of the box breaks after a path separator or not at all: never
// inside a name with a character added, so the name shown is the file's.
TEST_F(Shell, ALongFileNameInAMessageBreaksOnlyAtItsSeparators)
{
    Start({"-nosplash"});
    WaitForMenu();
    const std::string name = "quadro_generale_" + std::string(150, 'q') + "_rev3.xml";  // 180 characters
    const std::string folders =
        "/home/utente/Documenti/impianti_della_sede_centrale_di_milano/"
        "configurazioni_salvate_dal_configuratore_2026/";
    struct Case {
        const char* what;
        std::string text;
        size_t lines;  // at least, as drawn
    } cases[] = {
        {"folders that break", "Errore durante l'importazione del file XML.\n" + folders + "quadro.xml", 3},
        {"a name with nowhere to break", "Errore durante l'importazione del file XML.\n" + folders + name, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string drawn;
        bool wraps = true;
        OnDialog([&](TvgMessagePopup* popup) {
            std::vector<TvgObject*> all;
            gui::Find<TvgLabel>(*PopupScene(popup), "Message")->AddObjectsToList(all);
            for (TvgObject* o : all)
                if (auto* t = dynamic_cast<TvgText*>(o)) {
                    drawn = t->Text();
                    wraps = t->WordWrap();
                }
            gui::SavePng(WithPopup(popup), gui::ArtefactDir() / (std::string("shell-message-long-name-") +
                                                                 (c.lines == 3 ? "folders" : "name") + ".png"));
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
        MainForm->MessageDialog(mdError, mbOK, c.text);
        // The lines are broken before the layout could: it breaks nothing itself.
        EXPECT_FALSE(wraps) << drawn;
        EXPECT_GE(size_t(std::count(drawn.begin(), drawn.end(), '\n')) + 1, c.lines) << drawn;
        // Nothing added or lost but the breaks, and each break inside the path after a separator.
        auto bare = [](std::string t) {
            std::erase(t, '\n');
            std::erase(t, ' ');
            return t;
        };
        EXPECT_EQ(bare(drawn), bare(c.text));
        const size_t path = drawn.find("/home");
        for (size_t at = drawn.find('\n', path); path != std::string::npos && at != std::string::npos;
             at = drawn.find('\n', at + 1))
            EXPECT_EQ(drawn[at - 1], '/') << drawn;
        if (c.lines == 4) {
            EXPECT_NE(drawn.find("\n" + name), std::string::npos) << "the name whole on its own line: " << drawn;
        }
    }
}

TEST_F(Shell, AMessageDialogWorksBeforeAnyPageIsShown)
{
    // The main window alone: its start sequence has no menu to show.
    RegisterShellClasses();
    SetShellArguments({"-nosplash"});
    auto* main = CreateForm<TMainForm>(nullptr);
    main->Show();
    ASSERT_EQ(main->CurrentPage, nullptr);
    OnDialog([](TvgMessagePopup* popup) { gui::PressKey(*PopupWindow(popup), vk::Return); });
    EXPECT_EQ(main->MessageDialog(mdInformation, mbOK, "Nothing shown yet"), mrOk);
    delete main;
}

// Closing a modified project: the question, and what each answer does.
TEST_F(Shell, ClosingAModifiedProjectAsksAndKeepsItUnlessSaved)
{
    struct Case {
        const char* answer;
        bool saveFails;
        bool closes;
        bool written;
    } cases[] = {
        {"CancelButton", false, false, false},
        {"NoButton", false, true, false},
        {"YesButton", false, true, true},
        {"YesButton", true, false, false},  // the failed save is reported and the program stays
    };
    const std::string project = (Fixtures() / "project-small.xml").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.saveFails ? " with a failing save" : ""));
        TEventLoop::Instance().ResetQuit();
        Start({"-nosplash", "-xml", project});
        WaitForMenu();
        ModuleSets.Modified = true;
        const std::string target = dir + (c.saveFails ? "/missing/folder/out.xml" : "/out.xml");
        fs::remove(target);
        FileDialogHook = [&](TFileDialogRequest& r) {
            EXPECT_TRUE(r.Save);
            EXPECT_EQ(r.FileName, "project-small.xml");
            r.Path = target;
            return true;
        };
        std::string question, error;
        OnDialog([&](TvgMessagePopup* popup) {
            question = MessageOf(popup);
            if (c.saveFails)
                OnDialog([&](TvgMessagePopup* errorPopup) {
                    error = MessageOf(errorPopup);
                    EXPECT_TRUE(gui::ClickObject(*PopupScene(errorPopup), "OkButton"));
                });
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), c.answer));
        });
        MainForm->Close();
        // Loaded from a file: the save question names it.
        EXPECT_NE(question.find(project), std::string::npos) << question;
        if (c.saveFails) {
            EXPECT_NE(error.find("An error occurred exporting XML file."), std::string::npos) << error;
        }
        gui::WaitFor([] { return TEventLoop::Instance().Quitting() || MainForm->MessagePopup() == nullptr; });
        gui::RunFor(100);  // a close asked for would have come by now
        EXPECT_EQ(TEventLoop::Instance().Quitting(), c.closes);
        EXPECT_EQ(fs::exists(target), c.written);
        EXPECT_EQ(ModuleSets.Modified, !c.written);
        if (!c.closes) {
            EXPECT_TRUE(MainForm->Visible());
        }
        DestroyShellForms();
        FileDialogHook = nullptr;
    }
    TEventLoop::Instance().ResetQuit();
}

// A quit signal on a changed project asks; after Cancel the program works on, and the next signal
// asks again instead of ending the program at once.
TEST_F(Shell, AQuitSignalAfterACancelledCloseAsksAgain)
{
    TEventLoop::Instance().ResetQuit();
    Start({"-nosplash", "-xml", (Fixtures() / "project-small.xml").string()});
    WaitForMenu();
    ModuleSets.Modified = true;
    struct sigaction started {};
    ::sigaction(SIGTERM, nullptr, &started);
    ::signal(SIGTERM, SIG_DFL);
    {
        TQuitSignals signals(TEventLoop::Instance(), [](int) { MainForm->CloseFromOutside(); });
        int asked = 0;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            // Not armed, the signal would end this test program.
            ASSERT_TRUE(TQuitSignals::Armed()) << "the next signal ends the program without asking";
            OnDialog([&](TvgMessagePopup* popup) {
                ++asked;
                EXPECT_EQ(MessageOf(popup), "Do you want to save project to\n" + ProjectData.ProjectFile + "?");
                EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "CancelButton"));
            });
            ::raise(SIGTERM);
            EXPECT_TRUE(gui::WaitFor([&] { return asked == round && MainForm->MessagePopup() == nullptr; }));
            EXPECT_FALSE(TEventLoop::Instance().Quitting());
            EXPECT_TRUE(MainForm->Visible());
        }
    }
    ::sigaction(SIGTERM, &started, nullptr);
    DestroyShellForms();
}

// Once the program is ending (a page going on after its job stopped for the close), a message would
// only flash up on the way out: none is shown, and the answer is Cancel.
TEST_F(Shell, NoMessageIsShownOnceTheProgramIsEnding)
{
    Start({"-nosplash"});
    WaitForMenu();
    const uint64_t made = TEventLoop::Instance().Windows()->NativeWindowsMade();
    TEventLoop::Instance().Quit(0);
    EXPECT_EQ(MainForm->MessageDialog(mdError, mbOK, "Unable to write the configuration to the modules."), mrCancel);
    EXPECT_EQ(TEventLoop::Instance().Windows()->NativeWindowsMade(), made);
    TEventLoop::Instance().ResetQuit();
    DestroyShellForms();
}

// Only a modified project is asked about, unless the command line says not to; a project that did
// not come from a file is offered an export.
TEST_F(Shell, ClosingAsksOnlyAboutAModifiedProject)
{
    struct Case {
        const char* what;
        bool modified, noExitQuestion, fromFile;
        const char* question;  // nullptr: nothing is asked
    } cases[] = {
        {"unmodified", false, false, true, nullptr},
        {"-noexitquestion", true, true, true, nullptr},
        {"read from the field", true, false, false, "Do you want to export project to a file?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEventLoop::Instance().ResetQuit();
        std::vector<std::string> args{"-nosplash", "-xml", (Fixtures() / "project-small.xml").string()};
        if (c.noExitQuestion)
            args.push_back("-noexitquestion");
        Start(args);
        WaitForMenu();
        ModuleSets.Modified = c.modified;
        ModuleSets.LoadedFromFile = c.fromFile;
        std::string question;
        if (c.question)
            OnDialog([&](TvgMessagePopup* popup) {
                question = MessageOf(popup);
                EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
            });
        MainForm->Close();
        gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }, 2000);
        EXPECT_TRUE(TEventLoop::Instance().Quitting());
        EXPECT_EQ(question, c.question ? c.question : "");
        // Closing makes no window: the shown page goes with the main window, not in one of its own.
        const uint64_t made = TEventLoop::Instance().Windows()->NativeWindowsMade();
        DestroyShellForms();
        EXPECT_EQ(TEventLoop::Instance().Windows()->NativeWindowsMade(), made);
    }
    TEventLoop::Instance().ResetQuit();
}

TEST_F(Shell, ExportAddsTheExtensionAndImportKeepsTheProjectOnFailure)
{
    Start({"-nosplash", "-xml", (Fixtures() / "project-small.xml").string()});
    WaitForMenu();
    const size_t sets = ModuleSets.Sets.size();
    std::string chosen = dir + "/plant";
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = chosen;
        return true;
    };
    EXPECT_TRUE(MainForm->ExportXml());
    EXPECT_TRUE(fs::exists(dir + "/plant.xml"));
    EXPECT_EQ(ProjectData.ProjectFile, dir + "/plant.xml");
    chosen = dir + "/plant.v2";
    EXPECT_TRUE(MainForm->ExportXml());
    EXPECT_TRUE(fs::exists(dir + "/plant.v2"));
    // A broken file: the error dialog, and the project and its file name as they were.
    testfiles::WriteFile(dir + "/broken.xml", "<devices><item>");
    chosen = dir + "/broken.xml";
    OnDialog([](TvgMessagePopup* popup) { gui::PressKey(*PopupWindow(popup), vk::Return); });
    EXPECT_TRUE(MainForm->ImportXmlDialog());
    EXPECT_EQ(ModuleSets.Sets.size(), sets);
    EXPECT_EQ(ProjectData.ProjectFile, dir + "/plant.v2");
    // Cancelled: false, nothing changes.
    FileDialogHook = [](TFileDialogRequest&) { return false; };
    EXPECT_FALSE(MainForm->ImportXmlDialog());
    EXPECT_FALSE(MainForm->ExportXml());
}

// Importing another project over unsaved changes asks first, as closing does: Cancel keeps the project
// and opens nothing, No imports, Yes saves and then imports. Through the menu's entry.
TEST_F(Shell, ImportAsksBeforeReplacingAChangedProject)
{
    const std::string small = (Fixtures() / "project-small.xml").string();
    const std::string other = dir + "/other.xml", saved = dir + "/saved.xml";
    testfiles::WriteFile(other,
                         "<devices><item><model>21</model><name>Other</name><modbus_addr>9</modbus_addr></item>"
                         "</devices>");
    Start({"-nosplash", "-xml", small});
    WaitForMenu();
    struct Case {
        const char* answer;
        std::vector<std::string> dialogs;
        size_t sets;
    };
    const Case cases[] = {
        {"CancelButton", {}, 4},
        {"NoButton", {"open"}, 1},
        {"YesButton", {"save", "open"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        MainForm->ImportXml(small);
        ModuleSets.Modified = true;
        fs::remove(saved);
        std::vector<std::string> dialogs;
        FileDialogHook = [&](TFileDialogRequest& r) {
            dialogs.push_back(r.Save ? "save" : "open");
            r.Path = r.Save ? saved : other;
            return true;
        };
        std::string question;
        OnDialog([&](TvgMessagePopup* popup) {
            question = MessageOf(popup);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), c.answer));
        });
        MainForm->ShowMenu();
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "FileImportButton"));
        gui::WaitFor([] { return MainForm->MessagePopup() == nullptr; });
        EXPECT_EQ(question, "Do you want to save project to\n" + small + "?");
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(ModuleSets.Sets.size(), c.sets);
        EXPECT_EQ(fs::exists(saved), c.dialogs.size() == 2);
    }
    FileDialogHook = nullptr;
    ModuleSets.Modified = false;
}

// Two instances on one project file: a save that finds the file changed since this one opened or
// saved it asks before it undoes the other's work. No keeps the file as the other left it, Yes writes
// this project over it; a save after one's own save asks nothing. Through the menu's Export entry,
// each outcome read back from the file.
TEST_F(Shell, SavingOverAProjectFileChangedElsewhereAsksFirst)
{
    const std::string path = dir + "/shared.xml";
    fs::copy_file(Fixtures() / "project-small.xml", path);
    Start({"-nosplash", "-xml", path});
    WaitForMenu();
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = path;
        return true;
    };
    auto firstSetInFile = [&] {
        TModuleSets file;
        LoadProjectFile(file, path);
        return file.Sets.empty() ? std::string("(no set)") : file.Sets[0]->Name;
    };
    auto exportThroughMenu = [] {
        MainForm->ShowMenu();
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "FileExportButton"));
        gui::WaitFor([] { return MainForm->MessagePopup() == nullptr; });
    };
    ModuleSets.Sets[0]->Name = "Mine";
    ModuleSets.Modified = true;
    exportThroughMenu();  // nobody else wrote it: no question
    EXPECT_EQ(firstSetInFile(), "Mine");
    EXPECT_FALSE(ModuleSets.Modified);

    {
        TModuleSets other;  // the other instance opens the file, renames the set and saves
        LoadProjectFile(other, path);
        other.Sets[0]->Name = "Theirs";
        SaveProjectFile(other, path);
    }
    ModuleSets.Modified = true;
    for (const char* answer : {"NoButton", "YesButton"}) {
        SCOPED_TRACE(answer);
        std::string question;
        OnDialog([&](TvgMessagePopup* popup) {
            question = MessageOf(popup);
            if (std::string(answer) == "NoButton")
                gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "shell-save-over-changed-file.png");
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), answer));
        });
        exportThroughMenu();
        EXPECT_EQ(question, "The project file\n" + path +
                                "\nwas changed by another program since it was opened or saved here.\nYes writes this "
                                "project over it; No keeps the file's change and saves nothing.");
        const bool written = std::string(answer) == "YesButton";
        EXPECT_EQ(firstSetInFile(), written ? "Mine" : "Theirs");
        EXPECT_EQ(ModuleSets.Modified, !written) << "a save not made leaves the changes unsaved";
    }
    ModuleSets.Modified = true;
    exportThroughMenu();  // written over by this one last: no question again
    EXPECT_EQ(firstSetInFile(), "Mine");
    FileDialogHook = nullptr;
    ModuleSets.Modified = false;
}

TEST_F(Shell, EntriesAreEnabledByTheProjectAndTheirPages)
{
    int views = 0, settings = 0, sheets = 0;
    ShellPages.ShowView = [&] { ++views; };
    ShellPages.ShowAlarms = [] {};
    ShellPages.ShowSettings = [&] { ++settings; };
    ShellPages.ShowLinks = [](bool) {};
    ShellPages.ShowModuleSets = [](bool) {};
    ShellPages.ReadFieldStructure = [] { return TReadResult::Read; };
    ShellPages.StartModuleList = [](TSessionMode, bool) { return TSessionResult::Shown; };
    ShellPages.ShowModuleList = [] {};
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = (Fixtures() / "project-small.xml").string();
        return true;
    };
    Start({"-nosplash"});
    WaitForMenu();
    struct Entry {
        const char* button;
        bool empty, imported;
    } entries[] = {
        {"SoftwareCfgButton", true, true},   {"SystemCfgButton", true, true},  {"ViewButton", false, true},
        {"AlarmsButton", false, true},       {"UsbImportButton", true, true},  {"EditOnlineButton", false, true},
        {"LinksConfigButton", false, false}, {"FileImportButton", true, true}, {"EditOfflineButton", true, true},
        {"FileExportButton", false, true},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(MenuControl(e.button)->Enabled(), e.empty) << e.button;
    // -start never presses a disabled entry, nor a header button, nor an unknown name.
    MenuForm->OpenStartPage("View");
    MenuForm->OpenStartPage("Home");
    MenuForm->OpenStartPage("");
    EXPECT_EQ(views, 0);
    EXPECT_TRUE(MenuShowsSheet("MainTabItem"));
    auto* sheetTabs = MenuControl<TvgTabControl>("TabControl");
    sheetTabs->OnChange = [&, old = sheetTabs->OnChange](TPersistent* s) {
        ++sheets;
        old(s);
    };
    MenuForm->OpenStartPage("systemcfg");
    EXPECT_TRUE(MenuShowsSheet("SystemCfgTabItem"));
    EXPECT_EQ(sheets, 1);
    MenuForm->OpenStartPage("SoftwareCfg");
    EXPECT_EQ(settings, 1);

    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "FileImportButton"));
    ASSERT_TRUE(gui::WaitFor([] { return !ModuleSets.Sets.empty(); }));
    for (const Entry& e : entries)
        EXPECT_EQ(MenuControl(e.button)->Enabled(), e.imported) << e.button;
    ModuleSets.LinksRead = true;
    MenuForm->UpdateMenuState();
    EXPECT_TRUE(MenuControl("LinksConfigButton")->Enabled());
    MenuForm->OpenStartPage("View");
    EXPECT_EQ(views, 1);
}

TEST_F(Shell, LeftShiftChoosesOnlineEditingWithoutExport)
{
    std::vector<TSessionMode> modes;
    int reads = 0;
    ShellPages.ReadFieldStructure = [&] { return ++reads < 3 ? TReadResult::ReadAgain : TReadResult::Read; };
    ShellPages.StartModuleList = [&](TSessionMode mode, bool autoContinue) {
        EXPECT_TRUE(autoContinue);
        modes.push_back(mode);
        return TSessionResult::WentOn;
    };
    ShellPages.ShowModuleList = [] {};
    Start({"-nosplash", "-xml", (Fixtures() / "project-small.xml").string()});
    WaitForMenu();
    // The system-configuration sheet, opened as a user opens it.
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem"); }));
    ASSERT_TRUE(gui::WaitFor(gui::AnimationsAtRest));
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "EditOnlineButton"));
    ws.InjectKey(*MainForm->Window(), vk::Shift, true, ssShift);
    gui::Settle();
    EXPECT_TRUE(gui::ClickObject(*MenuForm->Scene, "EditOnlineButton"));
    ws.InjectKey(*MainForm->Window(), vk::Shift, false);
    gui::Settle();
    EXPECT_EQ(modes, (std::vector<TSessionMode>{TSessionMode::Export, TSessionMode::Online}));
    // A page that keeps asking for another read is read a bounded number of times.
    reads = -100;
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "UsbImportButton"));
    EXPECT_EQ(reads, -100 + TMenuForm::kMaxFieldReads);
    EXPECT_EQ(modes.size(), 2u);
}

TEST_F(Shell, AMarkedUpHintIsDrawnInItsWindow)
{
    TFormattedHintWindow hint;
    hint.ShowHint(
        "Firmware <b>2.4</b> is ready for <c=red>3 modules</c>.\nPress <i>Upgrade</i> to <u>flash</u> them, <s>not</s> "
        "now.",
        100, 100);
    ASSERT_TRUE(hint.Showing());
    ASSERT_TRUE(gui::WaitFor([&] { return !hint.PaintedWords().empty(); }));
    gui::Settle();
    gui::ExpectMatchesReference(gui::Composed(*hint.Window()), "shell-hint");
    hint.HideHint();
    EXPECT_FALSE(hint.Showing());
}

}  // namespace
