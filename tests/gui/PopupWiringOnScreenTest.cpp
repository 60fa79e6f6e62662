// The controls' popups on a real display, with the controls registered as a program does: the
// popup box's menu and the text box's context menu open and act, a popup button's menu closes on
// Esc, default and cancel buttons take Enter and Esc, and message popups sit over their owner,
// answer Enter and Esc and look as their references do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_buttons.h"
#include "vg_form.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_popup_wiring.h"
#include "vg_popupbox.h"
#include "vg_registration.h"
#include "vg_scene.h"
#include "vg_textbox.h"

using gui::When;

namespace {

// Drives controls whose popups run modally and checks what they answer, where they stand and how
// they look. A click, ShowModal or ShowMessagePopup returns once the popup or form has been dealt
// with, so each test plans its answer beforehand with When: a condition, and a step that runs
// inside the modal loop when it holds. The steps store what they saw in locals, which are checked
// after the call has returned. SetUp and TearDown frame this with display, backend and
// registration, and MakeForm has to come before Add and ShowAndSettle.
class PopupWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ws = TEventLoop::Instance().Windows();
        ASSERT_NE(ws, nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
    }
    void TearDown() override
    {
        // Popups are closed before the form that owns them goes. The loop then works off what is
        // pending before it and the backend are shut down.
        CloseAllPopups();
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    void MakeForm(int Left, int Top, int Width, int Height)
    {
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(Left, Top, Width, Height);
        // Without a border the form's position is also that of its client area, on which the
        // expected coordinates below rely.
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgBackground(form.get());
        scene->AddObject(root);
    }
    // Makes a control of the given class with the form as owner and root as parent. T needs a
    // constructor that takes the owner, and MakeForm must have run.
    template <class T>
    T* Add(const char* Name, float X, float Y, float W, float H)
    {
        auto* c = new T(form.get());
        c->SetName(Name);
        c->SetBounds(X, Y, W, H);
        root->AddObject(c);
        return c;
    }
    void ShowAndSettle()
    {
        form->Show();
        // Waits for a finished first pass with nothing left to redraw. A failed ASSERT ends this
        // helper, not the test that called it.
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
        gui::Settle();
    }
    // Shown and drawn once. A draw asked for in the turn that runs the waiting step would wait
    // behind that step, so the step waits for the first pass first.
    static bool Shown(TvgPopup* P)
    {
        // Takes null, so it can be asked before any popup exists. The terms go from popup to form
        // to window, each guarding the next.
        return P && P->PopupForm() && P->PopupForm()->Window() && P->PopupForm()->Window()->Visible() &&
               P->PopupScene() && P->PopupScene()->PassCount() > 0;
    }
    // The popup opened last is at the back of the list; null when none is open, which Shown
    // answers with false.
    static TvgPopup* NewestMenu() { return OpenPopups().empty() ? nullptr : OpenPopups().back(); }
    // What the screen shows of a window, animations ended.
    static gui::TPicture ShotOf(TWindow& W)
    {
        // Both waits come before the screenshot: first the animations end, then the screen has to
        // stop changing.
        gui::WaitFor(gui::AnimationsAtRest);
        gui::ScreenStill();
        gui::TPicture shot, mine;
        // An EXPECT because this function returns a value, and gtest's ASSERT macros work in void
        // functions only.
        EXPECT_TRUE(gui::XScreenshot(0, shot));
        // The crop is cut from the whole screen, so it shows what a user sees there, including
        // anything that lies over the window.
        const TWinRect r = W.ScreenBounds();
        mine.Width = r.Right - r.Left;
        mine.Height = r.Bottom - r.Top;
        for (int y = 0; y < mine.Height; ++y)
            for (int x = 0; x < mine.Width; ++x)
                mine.Cells.push_back(shot.At(r.Left + x, r.Top + y));
        return mine;
    }
    static void MatchReference(const gui::TPicture& Mine, const std::string& Name)
    {
        // Saved before comparing, so the picture is at hand when the comparison fails.
        gui::SavePng(Mine, gui::ArtefactDir() / Name);
        const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / Name;
        // A value of 1 overwrites the reference with this picture, which the comparison then finds
        // equal to itself.
        if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
            ASSERT_TRUE(gui::SavePng(Mine, reference));
        }
        gui::TPicture expected;
        ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
        // Compared square by square with a tolerance of 8 and no area left out, so one wrong row
        // in a small part of the picture is not averaged away.
        const std::string diff = gui::CompareBySquares(Mine, expected, 8);
        EXPECT_TRUE(diff.empty()) << Name << ": " << diff;
    }

    TWindowSystem* ws = nullptr;
    std::unique_ptr<TvgForm> form;
    // Made with the form as owner, like root, and handed to ShowMessagePopup as the scene the
    // message belongs to.
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
};

TEST_F(PopupWiring, APopupBoxMenuOpensBesideTheBoxAndAClickedRowBecomesItsIndex)
{
    MakeForm(60, 60, 320, 220);
    auto* box = Add<TvgPopupBox>("Box", 20, 90, 140, 21);
    for (const char* t : {"Low", "Medium", "High"})
        box->Items().Add(t);
    box->SetItemIndex(0);
    ShowAndSettle();

    TWinRect menuRect{};
    // Planned before the click below, since the click does not return until the menu it opens has
    // closed.
    When([] { return Shown(NewestMenu()); },
         [&] {
             TvgPopup* menu = NewestMenu();
             menuRect = menu->PopupForm()->Window()->ScreenBounds();
             MatchReference(ShotOf(*menu->PopupForm()->Window()), "popup-box-menu.png");
             // Rows are 20 high, so y = 2 * 20 + 10 = 50 is the middle of the third row, "High",
             // with index 2.
             gui::Click(*menu->PopupForm()->Window(), 40, 2 * 20 + 10);
         });
    gui::Click(*form->Window(), 60, 100);
    // No waiting is needed: the menu was answered and closed while the click was running.
    EXPECT_EQ(box->ItemIndex(), 2);
    EXPECT_EQ(box->Text(), "High");
    // Three rows of 20 centred on the 21-high box, from its left edge.
    EXPECT_EQ(menuRect.Left, 60 + 20);
    // Half the box is 10.5 and half the menu 30. The difference of -19.5 is cut towards zero to
    // -19, which gives 60 + 90 - 19 = 131.
    EXPECT_EQ(menuRect.Top, 60 + 90 - 19);  // trunc(21 / 2 - 30)
    EXPECT_TRUE(OpenPopups().empty());
}

TEST_F(PopupWiring, TheTextBoxContextMenuOffersItsFiveItemsAndActs)
{
    MakeForm(60, 60, 320, 220);
    auto* box = Add<TvgTextBox>("Edit", 20, 20, 200, 22);
    box->SetText("north plant");
    ShowAndSettle();
    box->SetFocus();
    // The selection starts out empty, so the whole text being selected afterwards can be put down
    // to the menu.
    box->SetSelStart(0);
    box->SetSelLength(0);

    int height = 0;
    When([] { return Shown(NewestMenu()); },
         [&] {
             TvgPopup* menu = NewestMenu();
             const TWinRect r = menu->PopupForm()->Window()->ScreenBounds();
             height = r.Bottom - r.Top;
             MatchReference(ShotOf(*menu->PopupForm()->Window()), "text-box-context-menu.png");
             // y = 90 lies in the fifth and last row.
             gui::Click(*menu->PopupForm()->Window(), 40, 4 * 20 + 10);  // "Select All"
         });
    gui::Click(*form->Window(), 60, 30, TMouseButton::mbRight);
    // Five rows of 20 and 4 more for the menu itself, 104 in all.
    EXPECT_EQ(height, 5 * 20 + 4);
    EXPECT_EQ(box->SelText(), "north plant");

    // A disabled row ends nothing: "Cut" of a read-only box; Esc then closes the menu.
    box->SetReadOnly(true);
    // Starts as false, so the test also fails if the step does not run.
    bool stillOpen = false;
    When([] { return Shown(NewestMenu()); },
         [&] {
             TvgPopup* menu = NewestMenu();
             // y = 10 is the first row, "Cut". The click must neither close the menu nor change
             // the text, which is why Esc has to follow to let the outer click return.
             gui::Click(*menu->PopupForm()->Window(), 40, 10);
             stillOpen = menu->IsOpen();
             gui::PressKey(*menu->PopupForm()->Window(), vk::Escape);
         });
    gui::Click(*form->Window(), 60, 30, TMouseButton::mbRight);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(box->Text(), "north plant");
    EXPECT_TRUE(OpenPopups().empty());
}

TEST_F(PopupWiring, APopupButtonOpensItsMenuBelowItAndEscClosesIt)
{
    MakeForm(60, 60, 320, 220);
    auto* button = Add<TvgPopupButton>("More", 20, 20, 100, 24);
    auto* menu = new TvgPopup(form.get());
    menu->SetBounds(0, 0, 160, 80);
    root->AddObject(menu);
    button->SetPopupMenu(menu);
    ShowAndSettle();

    TWinRect r{};
    bool closedByEsc = false;
    // The menu is known here, so the condition asks for it by name instead of taking the newest.
    When([&] { return Shown(menu); },
         [&] {
             r = menu->PopupForm()->Window()->ScreenBounds();
             gui::PressKey(*menu->PopupForm()->Window(), vk::Escape);
             // Read right after the key, inside the step, so it shows that Esc itself closed the
             // menu.
             closedByEsc = !menu->IsOpen();
         });
    gui::Click(*form->Window(), 60, 30);
    EXPECT_TRUE(closedByEsc);
    // Left edges line up at 80, and the menu's top is the button's bottom edge, 60 + 20 + 24 =
    // 104.
    EXPECT_EQ(r.Left, 60 + 20);
    EXPECT_EQ(r.Top, 60 + 20 + 24);
}

// The keys go to the form, not to a button, so it is the Default and Cancel settings that pick the
// button.
TEST_F(PopupWiring, DefaultButtonTakesEnterAndCancelButtonEsc)
{
    MakeForm(80, 80, 300, 140);
    auto* ok = Add<TvgButton>("Ok", 100, 90, 80, 24);
    ok->SetText("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = Add<TvgButton>("Stop", 190, 90, 80, 24);
    cancel->SetText("Stop");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrAbort);  // not the mrCancel Esc gives when nothing takes it
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](TPersistent*) { ++okClicks; };
    cancel->OnClick = [&](TPersistent*) { ++cancelClicks; };

    // Click counts add up over the cases: after Esc the OK count is still 1, which shows that Esc
    // did not click OK as well.
    const struct {
        uint16_t key;
        int result, okClicks, cancelClicks;
    } cases[] = {{vk::Return, mrOk, 1, 0}, {vk::Escape, mrAbort, 1, 1}};
    for (const auto& c : cases) {
        // Clears the result of the case before, so each ShowModal starts without an answer.
        form->SetModalResult(mrNone);
        // The form was not shown earlier; the step waits until ShowModal has made it modal and
        // visible.
        When([&] { return form->Modal() && form->Window() && form->Window()->Visible(); },
             [&] { gui::PressKey(*form->Window(), c.key); });
        EXPECT_EQ(form->ShowModal(), c.result) << c.key;
        EXPECT_EQ(okClicks, c.okClicks);
        EXPECT_EQ(cancelClicks, c.cancelClicks);
    }
}

TEST_F(PopupWiring, AMessagePopupSitsAtTheTopOfAn890WideOwnerAndAnswersEnterAndEsc)
{
    MakeForm(40, 60, 890, 320);
    ShowAndSettle();

    // With Yes and No, Esc answers No. With OK alone, both keys answer OK.
    const struct {
        TvgMessageButtons buttons;
        uint16_t key;
        int result;
    } cases[] = {
        {vgMessageButtons({vgButtonYes, vgButtonNo}), vk::Return, mrYes},
        {vgMessageButtons({vgButtonYes, vgButtonNo}), vk::Escape, mrNo},
        {vgMessageButtons({vgButtonOK}), vk::Return, mrOk},
        {vgMessageButtons({vgButtonOK}), vk::Escape, mrOk},
    };
    for (const auto& c : cases) {
        TWinRect r{};
        bool rootDisabled = false;
        When([] { return Shown(vgRunningMessageCarrier()); },
             [&] {
                 TWindow* w = vgRunningMessageCarrier()->PopupForm()->Window();
                 r = w->ScreenBounds();
                 // While the message runs, the owner's root has to be disabled, and it must be
                 // enabled again once the call returns.
                 rootDisabled = !root->Enabled();
                 gui::PressKey(*w, c.key);
             });
        EXPECT_EQ(ShowMessagePopup("Question", "Save the changes?", vgMessageConfirmation, c.buttons, scene), c.result);
        // The panel 195 right of the client origin: (890 - 500) / 2, at the top of the client area;
        // its window 12 px wider on each side for the panel's shadow.
        EXPECT_EQ(r.Left, 40 + 195 - 12);
        EXPECT_EQ(r.Top, 60);
        EXPECT_EQ(r.Right - r.Left, 500 + 2 * 12);
        EXPECT_TRUE(rootDisabled);
        EXPECT_TRUE(root->Enabled());
        // The carrier exists for the run of one message. A leftover would make the next case's
        // condition true too early.
        EXPECT_EQ(vgRunningMessageCarrier(), nullptr);
    }
}

TEST_F(PopupWiring, AMessagePopupFollowsItsOwnerAndEscWithoutCancelButtonEndsNothing)
{
    MakeForm(40, 60, 890, 320);
    ShowAndSettle();
    // Both start at the failing value, so a step that does not run cannot pass.
    bool followed = false, escEnded = true;
    When([] { return Shown(vgRunningMessageCarrier()); },
         [&] {
             TvgPopup* carrier = vgRunningMessageCarrier();
             form->SetBounds(140, 90, 890, 320);
             // Waits inside the step, with the message still open, until the window is at 140 +
             // 195 - 12 = 323 and 90.
             followed = gui::WaitFor([&] {
                 const TWinRect r = carrier->PopupForm()->Window()->ScreenBounds();
                 return r.Left == 140 + 195 - 12 && r.Top == 90;
             });
             // Abort and Ignore: the cancel button would be OK, which is not shown.
             gui::PressKey(*carrier->PopupForm()->Window(), vk::Escape);
             gui::RunFor(100);  // an Escape that ends the box has done so by now
             // Still mrNone if Esc ended nothing. It is read before the next line sets a result
             // itself.
             escEnded = carrier->PopupForm()->ModalResult() != mrNone;
             // Ends the message, which Esc must not have done, and gives ShowMessagePopup its
             // return value.
             carrier->SetModalResult(mrIgnore);
         });
    EXPECT_EQ(ShowMessagePopup("Bus", "A module did not answer.", vgMessageWarning,
                               vgMessageButtons({vgButtonAbort, vgButtonIgnore}), scene),
              mrIgnore);
    EXPECT_TRUE(followed);
    EXPECT_FALSE(escEnded);
}

// Goes through the five kinds with different button sets, each against a picture of its own.
TEST_F(PopupWiring, AMessagePopupOfEachKindLooksAsItsReference)
{
    MakeForm(40, 60, 640, 240);
    ShowAndSettle();
    const struct {
        TvgMessageType type;
        TvgMessageButtons buttons;
        const char* title;
        const char* text;
        const char* file;
    } cases[] = {
        {vgMessageWarning, vgMessageButtons({vgButtonOK, vgButtonCancel}), "Warning",
         "The bus has modules that do not answer.", "message-popup-on-screen-warning.png"},
        {vgMessageError, vgMessageButtons({vgButtonOK}), "Error", "The interface closed the connection.",
         "message-popup-on-screen-error.png"},
        {vgMessageInformation, vgMessageButtons({vgButtonOK}), "Information", "All modules are up to date.",
         "message-popup-on-screen-information.png"},
        {vgMessageConfirmation, vgMessageButtons({vgButtonYes, vgButtonNo, vgButtonCancel}), "Confirmation",
         "Save the changes to the project?", "message-popup-on-screen-confirmation.png"},
        {vgMessageCustom, vgMessageButtons({vgButtonAbort, vgButtonRetry, vgButtonIgnore}), "Custom",
         "No icon: the text keeps its place.", "message-popup-on-screen-custom.png"},
    };
    for (const auto& c : cases) {
        When([] { return Shown(vgRunningMessageCarrier()); },
             [&] {
                 TWindow* w = vgRunningMessageCarrier()->PopupForm()->Window();
                 MatchReference(ShotOf(*w), c.file);
                 // Closes the message without pressing a button. mrIgnore works for all the cases,
                 // though just the last one shows an Ignore button.
                 vgRunningMessageCarrier()->SetModalResult(mrIgnore);
             });
        // The result shows that the message was ended by the step above; the file name tells which
        // case failed.
        EXPECT_EQ(ShowMessagePopup(c.title, c.text, c.type, c.buttons, scene), mrIgnore) << c.file;
    }
}

}  // namespace
